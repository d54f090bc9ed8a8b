// The window's Online dialog lists a server's open tables live and seats the
// window at one by a click, or by Play now: two browser pages and a window
// find each other that way and play a scored deal; Play now with computers
// starts a game in the window within the wait asked for.

#include "OnlineTestSupport.h"
#include "player/NetPlayer.h"
#include "window/OnlineDialog.h"
#include "window/OpenTablesBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>

namespace {

// The dialog of window w, following the open tables of server.
TOnlineDialog& DialogAt(TForm1& w, const QUrl& server) {
    QTest::keyClick(&w, Qt::Key_O);
    EXPECT_TRUE(w.OnlineDialog);
    TOnlineDialog& d = *w.OnlineDialog;
    d.ServerEdit->setText(QString("127.0.0.1:%1").arg(server.port()));
    emit d.ServerEdit->editingFinished();
    return d;
}

// The row of the list whose players' cell holds every one of names; -1 when none.
int RowWith(const TOpenTablesBox& box, const QStringList& names) {
    for (int r = 0; r < box.TablesList->rowCount(); ++r) {
        const QString players = box.TablesList->item(r, 0)->text();
        if (std::all_of(names.begin(), names.end(),
                        [&](const QString& n) { return players.contains(n); }))
            return r;
    }
    return -1;
}

} // namespace

TEST(OpenTablesWindow, TheDialogListsOpenTablesLiveAndPlayNowWithComputersStartsTheGame) {
    TTestServer server;
    QTemporaryDir dir;
    CapturedErrors errors;
    // Someone else's open table, with a seat free, waits in the lobby.
    TNetPlayer other(MakeStrategy(TLevel::Random, 3), 0);
    other.SetTableOptions({{"open", true}, {"level", "strong"}});
    other.Start(server.Url, "Zoe", QString());
    ASSERT_TRUE(WaitFor([&] { return other.Seat() == 1; }));
    auto w = OnlineWindow(dir);
    TOnlineDialog& d = DialogAt(*w, server.Url);
    TOpenTablesBox& box = *d.OpenTables;
    ASSERT_TRUE(WaitFor([&] { return RowWith(box, {"Zoe"}) >= 0; }));
    const int row = RowWith(box, {"Zoe"});
    EXPECT_EQ(box.TablesList->item(row, 1)->text(), "2");
    EXPECT_EQ(box.TablesList->item(row, 2)->text(), "none");
    EXPECT_EQ(box.Codes().value(row), other.Table());
    SaveShot(d, "lobby-window");
    // Play now with easy computers after 5 s: not Zoe's table (of strong
    // computers), but a new one, where the game begins within the wait.
    box.ComputersBox->setChecked(true);
    box.WaitBox->setCurrentIndex(box.WaitBox->findData(5));
    box.LevelBox->setCurrentIndex(box.LevelBox->findData("easy"));
    Click(box.PlayNowBtn);
    ASSERT_TRUE(WaitFor([&] { return w->Online && w->Online->Me() == 1; }));
    EXPECT_NE(w->Online->Connection->Table(), other.Table());
    ASSERT_TRUE(
        WaitFor([&] { return w->Online->State().Stage != TTableStageSeen::Waiting; }, 5000 + 3000));
    EXPECT_EQ(w->Online->State().Players[2].Name, "Computer (easy)");
    EXPECT_EQ(w->Online->State().Players[3].Name, "Computer (easy)");
    EXPECT_TRUE(errors.Messages.isEmpty()) << errors.Messages.join('\n').toStdString();
}

TEST(OpenTablesWindow, TwoPagesAndAWindowFindEachOtherThroughTheLobbyAndPlayAScoredDeal) {
#ifndef VORU_LOBBY_PAGES
    GTEST_SKIP() << "node or the page's npm packages are missing; run scripts/setup";
#else
    if (!QFileInfo::exists("/usr/bin/chromium") && qEnvironmentVariableIsEmpty("VORU_CHROMIUM"))
        GTEST_SKIP() << "no chromium (scripts/setup installs it)";
    const QString bin = QCoreApplication::applicationDirPath();
    QProcess server;
    server.start(bin + "/voru-server",
                 {"--port", "0", "--computer-pace-ms", "0", "--grace", "60", "--no-store"});
    ASSERT_TRUE(server.waitForStarted());
    QString listening;
    ASSERT_TRUE(WaitFor(
        [&] {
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
    auto w = OnlineWindow(dir, "Win");
    TOnlineDialog& d = DialogAt(*w, url);
    QProcess pages;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("VORU_BIN_DIR", bin);
    pages.setProcessEnvironment(env);
    pages.start(VORU_NODE,
                {VORU_LOBBY_PAGES, QString("http://127.0.0.1:%1").arg(port.captured(1)), "1"});
    ASSERT_TRUE(pages.waitForStarted());
    QString out;
    const auto read = [&] {
        out += QString::fromUtf8(pages.readAllStandardOutput());
        return out;
    };
    // The two pages sit at Ann's table; the window's list shows them both.
    ASSERT_TRUE(WaitFor([&] { return read().contains("seated "); }, 60000))
        << out.toStdString() << pages.readAllStandardError().toStdString();
    const QString code = QRegularExpression("seated (\\S+)").match(out).captured(1);
    TOpenTablesBox& box = *d.OpenTables;
    ASSERT_TRUE(WaitFor([&] { return RowWith(box, {"Ann", "Bea"}) >= 0; }, 10000));
    const int row = RowWith(box, {"Ann", "Bea"});
    EXPECT_EQ(box.Codes().value(row), code);
    box.TablesList->selectRow(row);
    Click(box.JoinTableBtn);
    ASSERT_TRUE(WaitFor([&] { return w->Online && w->Online->Me() == 3; }));
    EXPECT_EQ(w->Online->Connection->Table(), code);
    ASSERT_TRUE(PlayWindowUntil(
        *w,
        [&] {
            read();
            return w->Sheet.Games() >= 1 && pages.state() == QProcess::NotRunning;
        },
        120000))
        << pages.readAllStandardError().toStdString();
    read();
    EXPECT_EQ(pages.exitCode(), 0) << pages.readAllStandardError().toStdString();
    const QJsonObject sheets =
        QJsonDocument::fromJson(out.trimmed().split('\n').last().toUtf8()).object();
    ASSERT_EQ(w->Sheet.Games(), 1);
    for (const char* page : {"ann", "bea"}) {
        const QJsonArray totals = sheets[page].toObject()["totals"].toArray();
        ASSERT_EQ(totals.size(), 3) << page << ": " << out.toStdString();
        for (int p = 1; p <= 3; ++p)
            EXPECT_EQ(totals[p - 1].toString(), QString::number(w->Sheet.Total(p)))
                << page << ", player " << p;
    }
    EXPECT_TRUE(errors.Messages.isEmpty()) << errors.Messages.join('\n').toStdString();
    server.terminate();
    server.waitForFinished();
#endif
}
