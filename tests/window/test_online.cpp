// The window at a table of a game server: it plays there as it plays the file
// game, beside server computers and beside headless network players; a lost
// connection is said and ridden out with the same hand, trick and sheet; a
// seat left past the grace ends the game for the others; a window opened
// again takes its seat back; a restart of the server is said and ridden out,
// or the table said gone; every failure is said and the window stays usable.

#include "OnlineTestSupport.h"
#include "online/TableLink.h"
#include "player/NetPlayer.h"
#include "window/OnlineDialog.h"
#include "window/TableNotes.h"
#include "window/WindowOptions.h"

#include <QClipboard>
#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QTcpServer>
#include <QTcpSocket>
#include <QWebSocket>
#include <QWebSocketServer>

namespace {

// Puts a headless player on its way to a table that exists already. The caller owns the player and
// has to run the event loop, as PlayWindowUntil does, before it asks for a seat or counts games.
std::unique_ptr<TNetPlayer> NetPlayerAt(const QUrl& server, const QString& code,
                                        const QString& name) {
    auto player = std::make_unique<TNetPlayer>(MakeStrategy(TLevel::Normal, 3), 0);
    player->Start(server, name, code);
    return player;
}

} // namespace

// Each row is parsed, and a good link is then built again from the parsed parts. The rows fix the
// defaults: no port means 7350, a loopback or private address gets ws and a host name wss, and a
// code is brought to capitals with its dash, so "7wmpam31/" gives "7WMP-AM31".
TEST(OnlineLinks, GoodLinksGiveServerAndCodeBadOnesAreRefusedWithAMessage) {
    const struct {
        const char* Link;
        const char* Server; // empty: refused
        const char* Code;
    } cases[] = {
        {"voru://127.0.0.1:7350/7WMP-AM31", "ws://127.0.0.1:7350", "7WMP-AM31"},
        {"  voru://example.org:9000/7wmpam31/ ", "wss://example.org:9000", "7WMP-AM31"},
        {"voru://example.org/7WMP-AM31", "wss://example.org:7350", "7WMP-AM31"},
        {"voru://[::1]:7350/7WMP-AM31", "ws://[::1]:7350", "7WMP-AM31"},
        {"voru://192.168.1.20:7350/ABCD-EFGH", "ws://192.168.1.20:7350", "ABCD-EFGH"},
        {"VORU://10.0.0.7:7350/ABCD-EFGH", "ws://10.0.0.7:7350", "ABCD-EFGH"},
        {"", "", ""},
        {"http://example.org:7350/7WMP-AM31", "", ""},
        {"voru://:7350/7WMP-AM31", "", ""},
        {"voru://example.org:99999/7WMP-AM31", "", ""},
        {"voru://example.org:7350/", "", ""},
        {"voru://example.org:7350/7WMP-AM31-XX", "", ""},
        {"voru://example.org:7350/7W P-AM31", "", ""},
        {"voru://example.org:7350/7WMP-AM31?x=1", "", ""},
        {"voru://ann@example.org:7350/7WMP-AM31", "", ""},
        {"7WMP-AM31", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Link);
        TTableAddress address;
        QString error;
        const bool ok = ParseTableLink(c.Link, address, error);
        // An empty string's first character is its terminating zero, so a row without a server
        // expects a refusal.
        EXPECT_EQ(ok, *c.Server != 0);
        if (ok) {
            EXPECT_EQ(address.Server, QUrl(c.Server));
            EXPECT_EQ(address.Code, c.Code);
            EXPECT_EQ(TableLink(address.Server, address.Code),
                      QString("voru://%1:%2/%3")
                          .arg(address.Server.host().contains(':')
                                   ? "[" + address.Server.host() + "]"
                                   : address.Server.host())
                          .arg(address.Server.port())
                          .arg(c.Code));
            // The page of the table: on the same address, TLS where the game has it.
            const QUrl page(BrowserTableLink(address.Server, address.Code));
            EXPECT_EQ(page.scheme(), address.Server.scheme() == "wss" ? "https" : "http");
            EXPECT_EQ(page.host(), address.Server.host());
            EXPECT_EQ(page.port(), address.Server.port());
            EXPECT_EQ(page.path(), "/t/" + address.Code);
        } else {
            EXPECT_TRUE(error.contains("is no table link")) << error.toStdString();
        }
    }
}

TEST(OnlineLinks, ServerAddressesAsTyped) {
    const struct {
        const char* Typed;
        const char* Server; // empty: refused
    } cases[] = {
        {"example.org", "wss://example.org:7350"},
        {" example.org:9000 ", "wss://example.org:9000"},
        {"127.0.0.1:7350", "ws://127.0.0.1:7350"},
        {"192.168.0.9", "ws://192.168.0.9:7350"},
        {"ws://example.org:80", "ws://example.org:80"},
        {"wss://cards.example.org/voru/", "wss://cards.example.org:443/voru/"},
        {"", ""},
        {"example.org:0", ""},
        {"example.org/voru", ""},
        {"ann@example.org", ""},
        {"http://example.org", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Typed);
        QUrl server;
        QString error;
        const bool ok = ParseServerAddress(c.Typed, server, error);
        EXPECT_EQ(ok, *c.Server != 0);
        if (ok)
            EXPECT_EQ(server, QUrl(c.Server));
        else
            EXPECT_TRUE(error.contains("is no server address")) << error.toStdString();
    }
}

// A table is named either by one link or by --server and --table together, and both ways must end
// in the same two fields. The code is normalised here too, so "abcd-efgh" is stored as
// "ABCD-EFGH".
TEST(OnlineLinks, TheCommandLineOpensATableByLinkOrByServerAndCode) {
    // The program's name goes first, as in argv, so the arguments under test start at the second
    // place.
    const auto parse = [](QStringList args) {
        return ParseWindowOptions(QStringList{"voru"} + args);
    };
    auto link = parse({"voru://127.0.0.1:7350/7WMP-AM31"});
    ASSERT_TRUE(link.Options);
    EXPECT_EQ(link.Options->Table.Server, QUrl("ws://127.0.0.1:7350"));
    EXPECT_EQ(link.Options->Table.Code, "7WMP-AM31");
    auto both = parse({"--server", "ws://127.0.0.1:7351", "--table", "abcd-efgh"});
    ASSERT_TRUE(both.Options);
    EXPECT_EQ(both.Options->Table.Server, QUrl("ws://127.0.0.1:7351"));
    EXPECT_EQ(both.Options->Table.Code, "ABCD-EFGH");
    // A link without a code, a code without a server and a code of the wrong form: each must leave
    // Options empty, so that no window is opened on half an address.
    for (const QStringList& bad :
         {QStringList{"voru://example.org:7350/"}, QStringList{"--table", "ABCD-EFGH"},
          QStringList{"--server", "ws://127.0.0.1:7351", "--table", "no"}}) {
        const auto parsed = parse(bad);
        EXPECT_FALSE(parsed.Options) << bad.join(' ').toStdString();
        EXPECT_EQ(parsed.ExitCode, 64);
    }
}

// Plays two whole deals and compares what the window shows with the state it got from the server,
// then plays into the third deal to try the hint. The computers must be seated first, as no deal
// starts before the table is full.
TEST(OnlineWindow, PlaysScoredDealsBesideTwoServerComputers) {
    TTestServer server;
    QTemporaryDir dir;
    // Collects the errors the window reports while this object lives, so the end of the test can
    // demand that there were none.
    CapturedErrors errors;
    auto w = OnlineWindow(dir);
    const QString code = SeatAtNewTable(*w, server.Url);
    ASSERT_FALSE(code.isEmpty());
    EXPECT_EQ(w->windowTitle(), "VORU Ann at " + code);
    AddServerComputers(*w, 2);
    ASSERT_TRUE(PlayWindowUntil(*w, [&] { return w->Sheet.Games() >= 2; }));
    // The sheet is the server's: the same totals, and the result of the deal.
    const TOnlineState& state = w->Online->State();
    for (int p = 1; p <= 3; ++p)
        EXPECT_EQ(w->Sheet.Total(p), state.Players[std::size_t(p)].Total);
    EXPECT_EQ(w->LastDeal.Game, 2);
    EXPECT_TRUE(w->LastDeal.Journal.Scored);
    // Hand must hold the eight cards as dealt with, not what is left of them: a card goes to every
    // trick, so after eight tricks nothing would be left to show.
    EXPECT_EQ(w->LastDeal.Journal.Hand.size(), 8u);
    EXPECT_EQ(w->LastDeal.Journal.Tricks.size(), 8u);
    EXPECT_TRUE(w->Notes->Notice->text().startsWith("Deal 2:"))
        << w->Notes->Notice->text().toStdString();
    // Label1 names the player after this one, counting round the table: seat 1 gives 1 % 3 + 1 =
    // 2, and seat 3 gives 3 % 3 + 1 = 1.
    EXPECT_EQ(w->Label1->text(), state.Players[std::size_t(w->Online->Me() % 3 + 1)].Name);
    // The review and the hint work from the server's view as from the file's.
    QTest::keyClick(w.get(), Qt::Key_R);
    ASSERT_TRUE(w->Review);
    EXPECT_EQ(w->Review->Game(), 2);
    w->Review->close();
    // A hint needs a decision to advise on, so the game is played on until this player has to play
    // a card or choose.
    ASSERT_TRUE(PlayWindowUntil(*w, [&] {
        return w->Playing->Step() == TStep::PlayCard || w->Playing->Step() == TStep::Choose;
    }));
    QTest::keyClick(w.get(), Qt::Key_H);
    // The hint does not come with the key press itself, so the label is waited for, with plenty of
    // time for a slow machine.
    EXPECT_TRUE(WaitFor([&] { return w->Label5->text().startsWith("Hint: "); }, 30000))
        << w->Label5->text().toStdString();
    EXPECT_TRUE(errors.Messages.isEmpty()) << errors.Messages.join('\n').toStdString();
}

// Three sheets, each kept by its own client, must agree after a deal, and neither headless player
// may have counted a violation.
TEST(OnlineWindow, PlaysBesideTwoNetworkPlayers) {
    TTestServer server;
    QTemporaryDir dir;
    CapturedErrors errors;
    auto w = OnlineWindow(dir);
    const QString code = SeatAtNewTable(*w, server.Url);
    auto bob = NetPlayerAt(server.Url, code, "Bob");
    auto cid = NetPlayerAt(server.Url, code, "Cid");
    // The end of a deal reaches each seat over its own connection, so all three are waited for.
    // Stopping when the window alone had it could compare its sheet with one that is still a deal
    // behind.
    ASSERT_TRUE(PlayWindowUntil(
        *w, [&] { return w->Sheet.Games() >= 1 && bob->Games() >= 1 && cid->Games() >= 1; }));
    EXPECT_EQ(w->Sheet.Scores, bob->ScoreSheet().Scores);
    EXPECT_EQ(w->Sheet.Scores, cid->ScoreSheet().Scores);
    EXPECT_EQ(bob->Violations() + cid->Violations(), 0);
    EXPECT_TRUE(errors.Messages.isEmpty()) << errors.Messages.join('\n').toStdString();
}

// Notes what the window shows at a moment when the game waits for this player, cuts the
// connection, and demands exactly the same after the reconnection.
TEST(OnlineWindow, ACutConnectionIsSaidAndTheSameHandTrickAndSheetComeBack) {
    TTestServer server;
    QTemporaryDir dir;
    CapturedErrors errors;
    auto w = OnlineWindow(dir);
    SeatAtNewTable(*w, server.Url);
    AddServerComputers(*w, 2);
    // Into the second deal, to a trick with a card on the table and this
    // player to move.
    ASSERT_TRUE(PlayWindowUntil(*w, [&] {
        const TOnlineState& s = w->Online->State();
        // A zero in CurrentTrick means that the seat has not played to the trick. With this player
        // still to move, the count asked for can only be 1 or 2.
        int onTable = 0;
        for (int p = 1; p <= 3; ++p)
            onTable += s.View.CurrentTrick[std::size_t(p)] != 0;
        return w->Sheet.Games() >= 1 && s.Phase == "play" && onTable > 0 &&
               w->Playing->Step() == TStep::PlayCard;
    }));
    // It is this player's move, so the others cannot carry the trick on during the break. That is
    // why the values noted here can be compared for equality afterwards.
    const auto hand = ShownHand(*w);
    const auto trick = ShownTrick(*w);
    const QStringList sheet = w->Sheet.Scores;
    const QString status = w->Label5->text();
    const int seat = w->Online->Me();
    w->Online->Connection->Drop();
    // The loss has to be seen before the old status is waited for. Right after the cut the label
    // may still show that old status, and waiting for it alone could succeed before anything was
    // reconnected.
    ASSERT_TRUE(WaitFor([&] { return w->Label5->text() == "Connection lost; reconnecting..."; }));
    ASSERT_TRUE(WaitFor([&] { return w->Label5->text() == status; }, 10000));
    EXPECT_EQ(w->Online->Me(), seat);
    EXPECT_EQ(ShownHand(*w), hand);
    EXPECT_EQ(ShownTrick(*w), trick);
    EXPECT_EQ(w->Sheet.Scores, sheet);
    // And the game goes on from there.
    const int games = w->Sheet.Games();
    ASSERT_TRUE(PlayWindowUntil(*w, [&] { return w->Sheet.Games() > games; }));
    EXPECT_TRUE(errors.Messages.isEmpty()) << errors.Messages.join('\n').toStdString();
}

// Restarts the server twice on one port. The first time the same server object opens again and
// still knows the table; the second time a small substitute answers that knows no table, and the
// window must give the online game up.
TEST(OnlineWindow, AServerRestartIsSaidAndTheSeatComesBackOrTheTableIsSaidGone) {
    TTestServer server;
    // The port is noted while the server is up, because the window will look for it again at the
    // address it already has.
    const quint16 port = server.Server->Port();
    QTemporaryDir dir;
    CapturedErrors errors;
    auto w = OnlineWindow(dir);
    SeatAtNewTable(*w, server.Url);
    AddServerComputers(*w, 2);
    ASSERT_TRUE(PlayWindowUntil(*w, [&] {
        const TOnlineState& s = w->Online->State();
        return s.Phase == "play" && w->Playing->Step() == TStep::PlayCard;
    }));
    const auto hand = ShownHand(*w);
    const QString status = w->Label5->text();
    bool stopped = false;
    // Shutdown reports its end through the callback, which needs a running event loop; the WaitFor
    // calls below provide it.
    server.Server->Shutdown([&] { stopped = true; });
    ASSERT_TRUE(WaitFor([&] { return w->Label5->text() == ServerRestartingText; }))
        << w->Label5->text().toStdString();
    // Only after this may the port be opened again, since until then the old listener may still
    // hold it.
    ASSERT_TRUE(WaitFor([&] { return stopped; }));
    QString error;
    ASSERT_TRUE(server.Server->Reopen(QHostAddress::LocalHost, port, error)) << error.toStdString();
    ASSERT_TRUE(WaitFor([&] { return w->Label5->text() == status; }, 10000));
    EXPECT_EQ(ShownHand(*w), hand);
    EXPECT_TRUE(errors.Messages.isEmpty()) << errors.Messages.join('\n').toStdString();

    // Once more; what comes up on the port this time no longer has the table.
    stopped = false;
    // The flag is cleared first, as it is still true from the first shutdown. Otherwise the wait
    // below would end at once and the substitute could find the port still taken.
    server.Server->Shutdown([&] { stopped = true; });
    ASSERT_TRUE(WaitFor([&] { return stopped; }));
    // Speaks just enough of the protocol to get past the greeting: "hello" is answered with a
    // welcome of version 1, and any other message with an error that refuses the resume.
    QWebSocketServer restarted("restarted", QWebSocketServer::NonSecureMode);
    QObject::connect(&restarted, &QWebSocketServer::newConnection, [&] {
        QWebSocket* socket = restarted.nextPendingConnection();
        // QWebSocketServer does not own the sockets it hands out, so the parent set here is what
        // deletes them.
        socket->setParent(&restarted);
        QObject::connect(socket, &QWebSocket::textMessageReceived, [socket](const QString& text) {
            if (text.contains("\"hello\""))
                socket->sendTextMessage(R"({"type":"welcome","version":1,"grace":20000})");
            else
                socket->sendTextMessage(
                    QString(R"({"type":"error","request":"resume","reason":"%1"})")
                        .arg(TableGoneText));
        });
    });
    ASSERT_TRUE(restarted.listen(QHostAddress::LocalHost, port));
    // The refusal comes only after the window has tried again, connected and been greeted, hence
    // the long wait.
    ASSERT_TRUE(WaitFor([&] { return !errors.Messages.isEmpty(); }, 10000));
    EXPECT_EQ(errors.Messages.first(), TableGoneText);
    EXPECT_EQ(w->Label5->text(), TableGoneText);
    EXPECT_FALSE(w->Online);
    EXPECT_TRUE(w->OnlineBtn->isVisible());
}

// Follows a lost player through both stages as another seat sees them: first away, with the seat
// kept, then gone, which ends the game for the two who remain.
TEST(OnlineWindow, OthersSeeTheSeatAwayThenLeftPastTheGrace) {
    // The grace of this configuration must stay below the ten seconds allowed for the leave
    // further down, or that wait would fail.
    TTestServer server(OnlineTestConfig(1500));
    QTemporaryDir dir;
    CapturedErrors errors;
    auto w = OnlineWindow(dir);
    const QString code = SeatAtNewTable(*w, server.Url);
    auto bob = NetPlayerAt(server.Url, code, "Bob");
    auto cid = NetPlayerAt(server.Url, code, "Cid");
    // The table must be full and a deal begun, so that Bob is lost from a running game and not
    // from a table still waiting.
    ASSERT_TRUE(PlayWindowUntil(*w, [&] { return w->Online->State().DealNumber >= 1; }));
    // Bob's connection is lost and he does not come back: the window shows
    // him away with the time kept, then the leave.
    const int bobSeat = bob->Seat();
    bob->Stop(0);
    bob->DropConnection();
    QLabel* label = w->PlayerLabels[bobSeat];
    ASSERT_TRUE(label);
    ASSERT_TRUE(WaitFor([&] { return label->text() == "Bob (away)"; }))
        << label->text().toStdString();
    EXPECT_TRUE(w->Label5->text().contains(" - Bob is away; the seat is kept "))
        << w->Label5->text().toStdString();
    // The window lets go of its online game by itself when the leave is heard. From here on Online
    // is empty and must not be used.
    ASSERT_TRUE(WaitFor([&] { return !w->Online; }, 10000));
    EXPECT_EQ(w->Label5->text(), "Player Bob has left the game");
    EXPECT_TRUE(w->SpeedButton1->isEnabled());
    // Cid hears of the end over his own connection, perhaps later than the window, so his last
    // state is waited for.
    EXPECT_TRUE(WaitFor([&] { return cid->LastState()["stage"].toString() == "over"; }));
    EXPECT_TRUE(errors.Messages.isEmpty()) << errors.Messages.join('\n').toStdString();
}

// The way back goes through the settings file: the first window left its token there, and a second
// window on the same folder uses it to get the same seat and hand.
TEST(OnlineWindow, AWindowOpenedAgainTakesItsSeatBack) {
    TTestServer server;
    QTemporaryDir dir;
    CapturedErrors errors;
    auto w = OnlineWindow(dir);
    const QString code = SeatAtNewTable(*w, server.Url);
    auto bob = NetPlayerAt(server.Url, code, "Bob");
    auto cid = NetPlayerAt(server.Url, code, "Cid");
    ASSERT_TRUE(PlayWindowUntil(*w, [&] {
        return w->Online->State().Phase == "play" && w->Playing->Step() == TStep::PlayCard;
    }));
    const int seat = w->Online->Me();
    const auto hand = ShownHand(*w);
    // The token is the user's alone.
    EXPECT_EQ(QFileInfo(w->OnlineSettingsFile).permissions() & 0x0077, 0);
    // The window is destroyed without a leave being asked for, so the seat stays kept. The new
    // window is given the same folder, which is where it finds the token.
    w.reset();
    w = OnlineWindow(dir, "Someone else");
    w->PlayOnline({server.Url, code});
    // Having a seat number does not yet mean having the cards, so the wait is for both; the hand
    // is compared below.
    ASSERT_TRUE(WaitFor([&] { return w->Online && w->Online->Me() != 0 && !ShownHand(*w).empty(); },
                        10000));
    EXPECT_EQ(w->Online->Me(), seat);
    // The new window was opened under another name, yet the seat keeps the one it was taken with.
    EXPECT_EQ(w->Playing->NameOf(seat), "Ann");
    EXPECT_EQ(ShownHand(*w), hand);
    EXPECT_TRUE(w->Label5->text() == "Your turn") << w->Label5->text().toStdString();
    EXPECT_TRUE(errors.Messages.isEmpty()) << errors.Messages.join('\n').toStdString();
}

// One window goes through all the failures in turn, so each must leave it fit for the next
// attempt. After that it sits down at a real table and has a move refused, which must not end the
// game.
TEST(OnlineWindow, EveryFailureIsSaidAndTheWindowStaysUsable) {
    TTestServer server;
    // A server of another protocol version.
    QWebSocketServer other("other", QWebSocketServer::NonSecureMode);
    ASSERT_TRUE(other.listen(QHostAddress::LocalHost, 0));
    QObject::connect(&other, &QWebSocketServer::newConnection, [&] {
        QWebSocket* socket = other.nextPendingConnection();
        socket->setParent(&other); // ends with the server
        // Whatever is sent, the answer is a refusal, so the window never gets as far as asking for
        // a table.
        QObject::connect(socket, &QWebSocket::textMessageReceived, [socket](const QString&) {
            socket->sendTextMessage(
                R"({"type":"refused","reason":"this server speaks protocol version 2, not 1","version":2})");
        });
    });
    // A port nobody listens on: one that was just given up.
    quint16 closedPort = 0;
    {
        QTcpServer probe;
        // Port 0 lets the system pick a free port. The probe is destroyed at the end of the block,
        // which closes the port before the number is used.
        probe.listen(QHostAddress::LocalHost, 0);
        closedPort = probe.serverPort();
    }
    // Says is a fragment that must turn up both in the reported error and in the status line. An
    // empty code asks for a new table.
    const struct {
        QUrl Server;
        QString Code;
        QString Says;
    } cases[] = {
        {QUrl(QString("ws://127.0.0.1:%1").arg(closedPort)), "", "cannot be reached"},
        {server.Url, "ZZZZ-ZZZZ", "There is no table ZZZZ-ZZZZ on this server"},
        {QUrl(QString("ws://127.0.0.1:%1").arg(other.serverPort())), "", "speaks version 2"},
    };
    QTemporaryDir dir;
    auto w = OnlineWindow(dir);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Says.toStdString());
        // Made anew for every row: with one collector for all, the message of the row before would
        // end the wait at once.
        CapturedErrors errors;
        w->PlayOnline({c.Server, c.Code});
        ASSERT_TRUE(WaitFor([&] { return !errors.Messages.isEmpty(); }, 10000));
        EXPECT_TRUE(errors.Messages.first().contains(c.Says))
            << errors.Messages.first().toStdString();
        EXPECT_TRUE(w->Label5->text().contains(c.Says));
        EXPECT_FALSE(w->Online);
        // Playing is what gets asked for the step and the names in either kind of game, so after a
        // failure it must point at the file game's seat again.
        EXPECT_EQ(w->Playing, &w->FileSeat);
        EXPECT_TRUE(w->SpeedButton1->isEnabled());
        EXPECT_TRUE(w->OnlineBtn->isVisible());
    }
    // Seated and waiting for the first deal, the window offers no second table.
    SeatAtNewTable(*w, server.Url);
    EXPECT_FALSE(w->OnlineBtn->isVisible());
    // A refused move is said in the status line, and the window plays on.
    w->Online->Connection->Send({{"type", "play"}, {"card", 1}});
    ASSERT_TRUE(WaitFor([&] { return w->Label5->text().startsWith("The server refused: "); }));
    // Unlike a failure to join, a refused move keeps the online game, and the table can still be
    // filled with computers.
    EXPECT_TRUE(w->Online);
    EXPECT_TRUE(w->AddComputerBtn->isVisible());
}

// Works the dialog as a user would: a new table, both links copied, the dialog opened again, and a
// second window that joins with the pasted link.
TEST(OnlineWindow, TheDialogMakesATableShowsItsLinkAndJoinsByCode) {
    TTestServer server;
    QTemporaryDir dir;
    CapturedErrors errors;
    auto w = OnlineWindow(dir);
    ASSERT_TRUE(w->OnlineBtn->isVisible());
    QTest::keyClick(w.get(), Qt::Key_O);
    ASSERT_TRUE(w->OnlineDialog);
    TOnlineDialog& d = *w->OnlineDialog;
    // Typed without a scheme, so this also goes through the rule that a loopback address gets ws,
    // which the test server needs.
    d.ServerEdit->setText(QString("127.0.0.1:%1").arg(server.Url.port()));
    Click(d.NewTableBtn);
    ASSERT_TRUE(WaitFor([&] { return w->Online && w->Online->Me() != 0; }));
    const QString code = w->Online->Connection->Table();
    EXPECT_EQ(d.LinkEdit->text(),
              QString("voru://127.0.0.1:%1/%2").arg(server.Url.port()).arg(code));
    EXPECT_TRUE(d.CodeLabel->text().contains(code));
    EXPECT_EQ(d.PageLinkEdit->text(),
              QString("http://127.0.0.1:%1/t/%2").arg(server.Url.port()).arg(code));
    // The two buttons copy different texts one after the other, so neither check can pass on what
    // the other button left in the clipboard.
    Click(d.CopyPageBtn);
    EXPECT_EQ(QApplication::clipboard()->text(), d.PageLinkEdit->text());
    Click(d.CopyBtn);
    EXPECT_EQ(QApplication::clipboard()->text(), d.LinkEdit->text());
    // The address is remembered for the next dialog.
    d.close();
    QTest::keyClick(w.get(), Qt::Key_O);
    ASSERT_TRUE(WaitFor([&] { return bool(w->OnlineDialog); }));
    // The address comes back in the short form it was typed in, without a scheme.
    EXPECT_EQ(w->OnlineDialog->ServerEdit->text(), QString("127.0.0.1:%1").arg(server.Url.port()));
    // A second window joins by the pasted link.
    QTemporaryDir dir2;
    auto w2 = OnlineWindow(dir2, "Bob");
    QTest::keyClick(w2.get(), Qt::Key_O);
    ASSERT_TRUE(w2->OnlineDialog);
    w2->OnlineDialog->JoinEdit->setText(d.LinkEdit->text());
    Click(w2->OnlineDialog->JoinBtn);
    // The first window has seat 1, so the next to join gets seat 2. That is also the seat Label1
    // of the first window names, since 1 % 3 + 1 = 2.
    ASSERT_TRUE(WaitFor([&] { return w2->Online && w2->Online->Me() == 2; }));
    EXPECT_EQ(w->Label1->text(), "Bob");
    EXPECT_TRUE(errors.Messages.isEmpty()) << errors.Messages.join('\n').toStdString();
}

// The hosted server is a process of its own whose life is tied to the window: it must serve a
// table while the window is open and be gone once the window is destroyed.
TEST(OnlineWindow, HostsAServerOnThisMachineAndStopsItWhenClosed) {
    QTemporaryDir dir;
    CapturedErrors errors;
    auto w = OnlineWindow(dir);
    QString error;
    const QUrl url = w->HostServer(error, "127.0.0.1");
    ASSERT_FALSE(url.isEmpty()) << error.toStdString();
    // The process is found as a child object of the window, which is what ties the two together.
    QProcess* process = w->findChild<QProcess*>();
    ASSERT_TRUE(process);
    // Only the port is taken from the address returned; the window connects over loopback.
    w->PlayOnline({QUrl(QString("ws://127.0.0.1:%1").arg(url.port())), QString()});
    ASSERT_TRUE(WaitFor([&] { return w->Online && w->Online->Me() == 1; }));
    // Destroying the window must also see the server's end through, because the probe follows at
    // once and allows no time for a late exit.
    w.reset();
    // The server went with the window: nothing listens there any more.
    QTcpSocket probe;
    probe.connectToHost(QHostAddress::LocalHost, quint16(url.port()));
    EXPECT_FALSE(probe.waitForConnected(2000));
    EXPECT_TRUE(errors.Messages.isEmpty()) << errors.Messages.join('\n').toStdString();
}

// Both windows use one folder, so the second finds the first one's token. It must leave that seat
// alone and sit down as a new player.
TEST(OnlineWindow, ASeatAnotherWindowOfThisMachinePlaysIsNotTakenFromIt) {
    TTestServer server;
    QTemporaryDir dir;
    CapturedErrors errors;
    auto first = OnlineWindow(dir);
    const QString code = SeatAtNewTable(*first, server.Url);
    // The first window's seat, as if another program of this machine (one
    // that runs: process 1) played it.
    {
        // QSettings writes its changes at the latest when it is destroyed, so the block ends
        // before the second window reads the file.
        QSettings settings(first->OnlineSettingsFile, QSettings::IniFormat);
        for (const QString& key : settings.allKeys())
            if (key.endsWith("-window")) settings.setValue(key, 1);
    }
    auto second = OnlineWindow(dir, "Bob");
    second->PlayOnline({server.Url, code});
    ASSERT_TRUE(WaitFor([&] { return second->Online && second->Online->Me() != 0; }));
    // Seat 2 shows a fresh join; a resume with the stored token would have given seat 1.
    EXPECT_EQ(second->Online->Me(), 2);
    EXPECT_EQ(first->Online->Me(), 1);
    EXPECT_TRUE(errors.Messages.isEmpty()) << errors.Messages.join('\n').toStdString();
}

// The number and the level are set before the window sits down, since the computers are asked for
// on joining. Two of them and this player fill the three seats, so the table leaves the waiting
// stage without a click and no more can be added.
TEST(OnlineWindow, ComputersAskedForOnTheCommandLineFillTheTable) {
    TTestServer server;
    QTemporaryDir dir;
    CapturedErrors errors;
    auto w = OnlineWindow(dir);
    w->ComputersOnJoin = 2;
    w->SetComputerLevel(TLevel::Strong);
    SeatAtNewTable(*w, server.Url);
    ASSERT_TRUE(WaitFor([&] { return w->Online->State().Stage != TTableStageSeen::Waiting; }));
    // A computer's name is made of its level and its seat number.
    EXPECT_EQ(w->Playing->NameOf(2), "Strong 2");
    EXPECT_EQ(w->Playing->NameOf(3), "Strong 3");
    EXPECT_FALSE(w->AddComputerBtn->isVisible());
    EXPECT_TRUE(errors.Messages.isEmpty()) << errors.Messages.join('\n').toStdString();
}

// A window, the browser page and a headless player (the programs, not this
// process) at one table of the program voru-server: after a deal all three
// have the same sheet.
TEST(OnlineWindow, PlaysOneTableWithABrowserPageAndAHeadlessPlayer) {
#ifndef VORU_PAGE_SEAT
    GTEST_SKIP() << "node or the page's npm packages are missing; run scripts/setup";
#else
    // Chromium may be at its usual path or be named by VORU_CHROMIUM. With neither, the test is
    // skipped, as a missing browser says nothing about the game.
    if (!QFileInfo::exists("/usr/bin/chromium") && qEnvironmentVariableIsEmpty("VORU_CHROMIUM"))
        GTEST_SKIP() << "no chromium (scripts/setup installs it)";
    const QString bin = QCoreApplication::applicationDirPath();
    QProcess server;
    // With port 0 the system picks a free port, so the real number has to be read from what the
    // server prints.
    server.start(bin + "/voru-server",
                 {"--port", "0", "--computer-pace-ms", "0", "--grace", "60", "--no-store"});
    ASSERT_TRUE(server.waitForStarted());
    QString listening;
    ASSERT_TRUE(WaitFor(
        [&] {
            // Each read returns only what is new, and the line may come in pieces, so the text is
            // collected until it has a line end. Matching earlier could cut the port short, taking
            // 43 for 43210.
            listening += QString::fromUtf8(server.readAllStandardOutput());
            return listening.contains('\n');
        },
        20000))
        << "the server did not start";
    const QRegularExpressionMatch port =
        QRegularExpression("listening on ws://127\\.0\\.0\\.1:(\\d+)").match(listening);
    ASSERT_TRUE(port.hasMatch()) << listening.toStdString();
    const QUrl url(QString("ws://127.0.0.1:%1").arg(port.captured(1)));

    QTemporaryDir dir;
    CapturedErrors errors;
    auto w = OnlineWindow(dir);
    const QString code = SeatAtNewTable(*w, url);
    ASSERT_FALSE(code.isEmpty());
    QProcess page;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("VORU_BIN_DIR", bin);
    page.setProcessEnvironment(env);
    page.start(VORU_NODE, {VORU_PAGE_SEAT, QString("http://127.0.0.1:%1").arg(port.captured(1)),
                           code, "Page", "1"});
    ASSERT_TRUE(page.waitForStarted());
    // The page must be seated before the last player is started. It may have seat 2 or 3, so both
    // are looked at.
    ASSERT_TRUE(WaitFor(
        [&] {
            return w->Online->State().Players[2].Name == "Page" ||
                   w->Online->State().Players[3].Name == "Page";
        },
        60000))
        << "the page did not sit down: " << page.readAllStandardError().toStdString();
    QProcess player;
    player.start(bin + "/voru-player",
                 {"--server", url.toString(), "--table", code, "--name", "Bob", "--games", "1"});
    ASSERT_TRUE(player.waitForStarted());
    // The window has to go on playing until the deal is scored and both programs have ended by
    // themselves; only then are their exit codes and their whole output there to be read.
    ASSERT_TRUE(PlayWindowUntil(
        *w,
        [&] {
            return w->Sheet.Games() >= 1 && player.state() == QProcess::NotRunning &&
                   page.state() == QProcess::NotRunning;
        },
        120000))
        << page.readAllStandardError().toStdString();
    EXPECT_EQ(page.exitCode(), 0) << page.readAllStandardError().toStdString();
    EXPECT_EQ(player.exitCode(), 0);
    const QString playerOut = QString::fromUtf8(player.readAllStandardOutput());
    // The three scores stand in seat order, and group 0 is the whole match, so captured(p) is the
    // total of player p. A line ending in "scores=12,-4,0" gives -4 for player 2.
    const QRegularExpressionMatch summary =
        QRegularExpression("games=1 scores=(-?\\d+),(-?\\d+),(-?\\d+)").match(playerOut);
    ASSERT_TRUE(summary.hasMatch()) << playerOut.toStdString();
    // The sheet is the last line the page prints. Trimming drops the final line end, without which
    // the last piece of the split would be empty.
    const QJsonObject pageSheet =
        QJsonDocument::fromJson(page.readAllStandardOutput().trimmed().split('\n').last()).object();
    const QJsonArray pageTotals = pageSheet["totals"].toArray();
    ASSERT_EQ(pageTotals.size(), 3);
    // The programs stop after one deal, so the window must have exactly one too; a second one
    // would make the totals incomparable.
    ASSERT_EQ(w->Sheet.Games(), 1);
    for (int p = 1; p <= 3; ++p) {
        EXPECT_EQ(QString::number(w->Sheet.Total(p)), summary.captured(p)) << "player " << p;
        // The page's array counts from 0 and the seats from 1. Its totals must be JSON strings, as
        // toString() on a number gives an empty string.
        EXPECT_EQ(pageTotals[p - 1].toString(), summary.captured(p)) << "player " << p;
    }
    EXPECT_TRUE(errors.Messages.isEmpty()) << errors.Messages.join('\n').toStdString();
    // Asks the server to end and waits for it. If an assertion returns before this point, the
    // destructor of QProcess kills the process instead.
    server.terminate();
    server.waitForFinished();
#endif
}
