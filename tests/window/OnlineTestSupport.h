#pragma once
// What the window tests at a game server share: a server in the test
// process on a loopback port, a window that plays there with its settings in
// a temporary folder, and a player that answers whatever the window asks of
// it, by the window's own buttons and cards.

#include "WindowTestSupport.h"
#include "online/OnlineSeat.h"
#include "server/GameServer.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QTemporaryDir>
#include <memory>

inline TServerConfig OnlineTestConfig(int graceMs = 20000) {
    TServerConfig config;
    config.Log = false;
    config.ComputerPaceMs = 0;
    config.GraceMs = graceMs;
    config.Seed = 11;
    config.MessagesPerSecond = 10000;
    config.MessageBurst = 10000;
    return config;
}

struct TTestServer {
    explicit TTestServer(TServerConfig config = OnlineTestConfig())
        : Server(std::make_unique<TGameServer>(config, false)) {
        QString error;
        EXPECT_TRUE(Server->Listen(QHostAddress::LocalHost, 0, error)) << error.toStdString();
        Url = QUrl(QString("ws://127.0.0.1:%1").arg(Server->Port()));
    }
    std::unique_ptr<TGameServer> Server;
    QUrl Url;
};

// A window whose online settings live in dir, whose player is called name.
// The card set is the built one; the game folder is never used.
inline std::unique_ptr<TForm1> OnlineWindow(const QTemporaryDir& dir, const QString& name = "Ann") {
    auto form = std::make_unique<TForm1>(nullptr, dir.path(), BuiltCardSetFile());
    form->OnlineSettingsFile = dir.filePath("online.ini");
    form->WindowSettingsFile = dir.filePath("window.ini");
    form->NameQuery = [name](QString& n) {
        n = name;
        return true;
    };
    form->show();
    return form;
}

inline uint16_t CodeOfCard(const TCard* card) {
    return TCardsPanel::CardCode(card->Value(), card->Suit());
}

// The codes of the hand as the window shows it.
inline std::vector<uint16_t> ShownHand(const TForm1& w) {
    std::vector<uint16_t> codes;
    for (TCard* card : w.RokaCards->Cards.Objects)
        if (!card->isHidden()) codes.push_back(CodeOfCard(card));
    std::sort(codes.begin(), codes.end());
    return codes;
}

// The trick as the window shows it: a code by place, 0 for a back.
inline std::array<uint16_t, 3> ShownTrick(const TForm1& w) {
    std::array<uint16_t, 3> shown{};
    const TCard* cards[] = {w.GCard1, w.GCard2, w.GCard3};
    for (int i = 0; i < 3; ++i)
        shown[std::size_t(i)] = cards[i]->ShowDeck() ? 0 : CodeOfCard(cards[i]);
    return shown;
}

// A window at a new table of server, seated; the table's code.
inline QString SeatAtNewTable(TForm1& w, const QUrl& server) {
    w.PlayOnline({server, QString()});
    EXPECT_TRUE(WaitFor([&] { return w.Online && w.Online->Me() != 0; }, 10000));
    return w.Online ? w.Online->Connection->Table() : QString();
}

// Seats count server computers beside the window's player.
inline void AddServerComputers(TForm1& w, int count) {
    for (int i = 0; i < count; ++i) {
        ASSERT_TRUE(WaitFor([&] { return w.AddComputerBtn->isVisible(); }, 5000));
        Click(w.AddComputerBtn);
    }
    ASSERT_TRUE(WaitFor([&] { return w.Online->State().Stage != TTableStageSeen::Waiting; }));
    EXPECT_FALSE(w.AddComputerBtn->isVisible());
}

// With VORU_SHOT_DIR set, a picture of this moment for people to look at:
// the whole screen on a real display (a test run under Xvfb), the window
// itself offscreen. It checks nothing.
inline void SaveShot(QWidget& w, const QString& name) {
    const QByteArray dir = qgetenv("VORU_SHOT_DIR");
    if (dir.isEmpty()) return;
    // On a real display the picture is read back from the X server: the
    // window is painted and handed over first.
    w.window()->repaint();
    QTest::qWait(150);
    const QPixmap shot =
        QGuiApplication::platformName() == "xcb" ? w.screen()->grabWindow(0) : w.grab();
    shot.save(QString::fromLocal8Bit(dir) + "/" + name + ".png");
}

// Makes the move the window asks of its player, through its buttons and
// cards (Take whenever it may: deals get scored); false when none is due.
inline bool AnswerWindow(TForm1& w) {
    auto ready = [](QToolButton* b) { return b->isVisible() && b->isEnabled(); };
    if (w.OkBtn->isVisible()) return Click(w.OkBtn), true;
    if (ready(w.DialBtn)) return Click(w.DialBtn), true;
    if (ready(w.TakeBtn)) return Click(w.TakeBtn), true;
    if (ready(w.PlayBtn)) return Click(w.PlayBtn), true;
    if (w.Playing->Step() != TStep::PlayCard) return false;
    const std::vector<uint16_t> playable = w.Playing->PlayableCards();
    for (TCard* card : w.RokaCards->Cards.Objects)
        if (!card->isHidden() && card->OnDblClick &&
            std::find(playable.begin(), playable.end(), CodeOfCard(card)) != playable.end()) {
            DoubleClick(card);
            return true;
        }
    return false;
}

// Plays at the window until done() holds; false on time-out.
inline bool PlayWindowUntil(TForm1& w, const std::function<bool()>& done, int timeoutMs = 60000) {
    return WaitFor(
        [&] {
            if (done()) return true;
            AnswerWindow(w);
            return done();
        },
        timeoutMs);
}
