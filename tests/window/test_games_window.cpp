// The window's list of the games a server keeps: this machine's own, found
// by the seat tokens the window keeps in its settings file, and the
// server's recent ones, each with its players and result, and the address of
// its replay in a browser; logged in, the account's games wherever they
// were played.

#include "OnlineTestSupport.h"
#include "ai/Strategy.h"
#include "player/NetPlayer.h"
#include "window/AccountPanel.h"
#include "window/GamesWindow.h"

#include <QComboBox>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QTreeWidget>
#include <QWebSocket>

namespace {

// Plays whole games against a server running in the test's own process, then compares the list
// window's rows with what was played. A network player driven by a strategy takes seat 1,
// computers fill the other seats, and the test waits for the game to end before it opens the
// window. What links the two is a settings file in a temporary directory: it holds a seat token in
// the first test and an account session in the second. The address is built from the port the
// server reports, so listening has to come first.
TEST(GamesWindow, ListsThisMachinesGamesAndTheServersAndOpensAReplay) {
    QTemporaryDir dir;
    auto server = std::make_unique<TGameServer>(OnlineTestConfig(), false);
    QString error;
    server->SetStore(OpenTableStore(dir.filePath("state"), QString(), error));
    ASSERT_TRUE(server->Store()) << error.toStdString();
    ASSERT_TRUE(server->Restore(error)) << error.toStdString();
    ASSERT_TRUE(server->Listen(QHostAddress::LocalHost, 0, error)) << error.toStdString();
    const QUrl url(QString("ws://127.0.0.1:%1").arg(server->Port()));

    TNetPlayer ann(MakeStrategy(TLevel::Normal, 5), 1);
    // OnDone replaces the -1, so a value of 0 or more means the game has ended, whatever its code.
    int done = -1;
    ann.OnDone = [&](int code) { done = code; };
    ann.SetComputers({"normal", "strong"});
    ann.Start(url, "Ann", QString());
    ASSERT_TRUE(WaitFor([&] { return ann.Seat() == 1; }));
    const QString id = server->GameIdOf(ann.Table());
    ASSERT_TRUE(WaitFor([&] { return done >= 0; }, 60000));

    // The seat as the window keeps it.
    const QString settingsFile = dir.filePath("online.ini");
    {
        // The inner block destroys the QSettings, which writes the entries to the file before the
        // window reads it.
        QSettings settings(settingsFile, QSettings::IniFormat);
        settings.setValue("seats/" +
                              QString(QUrl::toPercentEncoding(
                                  QString("127.0.0.1:%1:%2").arg(url.port()).arg(ann.Table()))),
                          ann.Token());
        // This seat has another port, so the single row expected below also shows that it was left
        // out.
        settings.setValue("seats/" + QString(QUrl::toPercentEncoding("127.0.0.1:1:ZZZZ-ZZZZ")),
                          "a token of another server");
    }
    TGamesWindow games(url, settingsFile);
    QUrl opened;
    // Recording the address keeps a browser from starting; it is compared straight after the
    // click, so the callback has to run within it.
    games.OpenUrl = [&](const QUrl& u) { opened = u; };
    games.show();
    ASSERT_TRUE(WaitFor([&] { return games.List->topLevelItemCount() == 1; }))
        << games.MessageLabel->text().toStdString();
    const QString players = games.List->topLevelItem(0)->text(1);
    // The space after the name rules out a longer one such as Anna.
    EXPECT_TRUE(players.startsWith("Ann ")) << players.toStdString();
    EXPECT_TRUE(players.contains("strong")) << players.toStdString();
    SaveShot(games, "window-games");
    games.ReplayBtn->click();
    EXPECT_EQ(opened, QUrl(QString("http://127.0.0.1:%1/g/%2").arg(url.port()).arg(id)));

    games.Which->setCurrentIndex(1);
    ASSERT_TRUE(WaitFor([&] { return games.List->topLevelItemCount() == 1; }));
    EXPECT_EQ(games.List->topLevelItem(0)->text(1), players);

    // A machine that played nowhere here is told so, and asks nothing.
    TGamesWindow none(url, dir.filePath("empty.ini"));
    // Checked without waiting: the empty list and its message must be there once the constructor
    // returns.
    EXPECT_EQ(none.List->topLevelItemCount(), 0);
    EXPECT_TRUE(none.MessageLabel->text().contains("no game"));
    server->FlushStore();
}

TEST(GamesWindow, LoggedInItListsTheAccountsGamesPlayedElsewhere) {
    QTemporaryDir dir;
    auto server = std::make_unique<TGameServer>(OnlineTestConfig(), false);
    QString error;
    server->SetStore(OpenTableStore(dir.filePath("state"), QString(), error));
    ASSERT_TRUE(server->Store()) << error.toStdString();
    ASSERT_TRUE(server->Listen(QHostAddress::LocalHost, 0, error)) << error.toStdString();
    const QUrl url(QString("ws://127.0.0.1:%1").arg(server->Port()));

    // The account, made at another client (as the page would).
    QWebSocket maker;
    QString session;
    // Messages can be sent only over an open connection, so both go out from this handler, set
    // before open is called.
    QObject::connect(&maker, &QWebSocket::connected, [&] {
        maker.sendTextMessage(R"({"type":"hello","version":1})");
        maker.sendTextMessage(
            R"({"type":"makeAccount","name":"Ann","password":"a long password"})");
    });
    QObject::connect(&maker, &QWebSocket::textMessageReceived, [&](const QString& text) {
        const QJsonObject f = QJsonDocument::fromJson(text.toUtf8()).object();
        if (f["type"] == "loggedIn") session = f["session"].toString();
    });
    maker.open(url);
    ASSERT_TRUE(WaitFor([&] { return !session.isEmpty(); }));

    // It plays with another connection's login; this machine keeps only the session.
    TNetPlayer ann(MakeStrategy(TLevel::Normal, 5), 1);
    int done = -1;
    ann.OnDone = [&](int code) { done = code; };
    // The login is written "ann" and the player starts as "Someone", yet the row must begin with
    // "Ann ", the name the account was made with.
    ann.SetLogin({{"type", "logIn"}, {"name", "ann"}, {"password", "a long password"}},
                 [](const QString&, const QString&) {});
    ann.SetComputers({"normal", "easy"});
    ann.Start(url, "Someone", QString());
    ASSERT_TRUE(WaitFor([&] { return ann.Seat() == 1; }));
    ASSERT_TRUE(WaitFor([&] { return done >= 0; }, 60000));
    // No seat token is written to this file, so the row has to come through the account's session.
    const QString settingsFile = dir.filePath("online.ini");
    TAccountPanel::KeepSession(settingsFile, url, "Ann", session);

    TGamesWindow games(url, settingsFile);
    ASSERT_TRUE(WaitFor([&] {
        // An empty list is asked for again at a later poll, but not while the message still begins
        // with "Ask".
        if (games.List->topLevelItemCount() == 0 && !games.MessageLabel->text().startsWith("Ask"))
            games.Refresh();
        return games.List->topLevelItemCount() == 1;
    })) << games.MessageLabel->text().toStdString();
    EXPECT_TRUE(games.List->topLevelItem(0)->text(1).startsWith("Ann "))
        << games.List->topLevelItem(0)->text(1).toStdString();
    server->FlushStore();
}

} // namespace
