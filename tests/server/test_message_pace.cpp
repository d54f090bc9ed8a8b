// The network player at a server that caps how fast a connection may send:
// at full speed it must keep to the server's pace and go on after a
// refusal, and give up with exit code 2 when the server refuses it still,
// never wait for ever for a move the server did not take.

#include "NetTable.h"
#include "ServerFixture.h"
#include "online/TableConnection.h"
#include "platform/ExitCodes.h"
#include "player/NetPlayer.h"

#include <QProcess>

namespace {

class MessagePace : public ::testing::Test {
  protected:
    // A server whose message cap is the only thing unlike the usual test server's.
    static TServerConfig Capped(double perSecond, double burst) {
        TServerConfig config = TestConfig();
        config.MessagesPerSecond = perSecond;
        config.MessageBurst = burst;
        return config;
    }
    void MakePlayers(int games) {
        for (int p = 1; p <= 3; ++p) {
            Players[p] = std::make_unique<TNetPlayer>(MakeStrategy(TLevel::Random, 40 + p), games);
            Players[p]->OnDone = [this, p](int code) { Done[p] = code; };
        }
    }
    std::unique_ptr<TNetPlayer> Players[4];
    int Done[4] = {-1, -1, -1, -1};
};

} // namespace

TEST_F(MessagePace, PlayersAtFullSpeedKeepToAStrictServersPace) {
    // A small burst and rate: at full speed every player outruns it within
    // the first deal.
    TLocalServer local(Capped(10, 5));
    MakePlayers(1);
    ASSERT_NO_FATAL_FAILURE(PlayAtOneTable(Players, local.Url, Done));
    for (int p = 1; p <= 3; ++p) {
        SCOPED_TRACE(p);
        EXPECT_EQ(Done[p], 0) << Players[p]->LastError().toStdString();
        EXPECT_EQ(Players[p]->Games(), 1);
        EXPECT_EQ(Players[p]->Violations(), 0) << Players[p]->Problems().join("; ").toStdString();
    }
}

TEST_F(MessagePace, APlayerTheServerKeepsRefusingGivesUpWithTheRefusal) {
    // Enough for the greeting and the seat, and never one more message.
    TLocalServer local(Capped(0, 4));
    MakePlayers(1);
    QString code;
    Players[1]->OnTableCreated = [&code](const QString& c, const QString&) { code = c; };
    Players[1]->Start(local.Url, "P1", QString());
    ASSERT_TRUE(WaitForFrames([&] { return Players[1]->Seat() == 1; }));
    for (int p = 2; p <= 3; ++p) {
        Players[p]->Start(local.Url, QString("P%1").arg(p), code);
        ASSERT_TRUE(WaitForFrames([&] { return Players[p]->Seat() == p; }));
    }
    int gaveUp = 0;
    ASSERT_TRUE(WaitForFrames(
        [&] {
            for (int p = 1; p <= 3; ++p)
                if (Done[p] >= 0) gaveUp = p;
            return gaveUp != 0;
        },
        30000));
    EXPECT_EQ(Done[gaveUp], ExitFailure);
    EXPECT_EQ(Players[gaveUp]->LastError(), QString(SlowDownText));
}

TEST_F(MessagePace, PlayerProgramAtADefaultServerPlaysItsGames) {
    // The server's default cap, and voru-player at full speed against two
    // computers that answer at once.
    TServerProcess server({"--max-messages-per-second", "20"});
    QProcess player;
    player.start(QCoreApplication::applicationDirPath() + "/voru-player",
                 {"--server", server.Url.toString(), "--name", "Fast", "--new-table",
                  "--add-computer", "normal", "--add-computer", "normal", "--games", "3",
                  "--think-ms", "0", "--seed", "3"});
    ASSERT_TRUE(player.waitForStarted());
    const bool ended = WaitForFrames([&] { return player.state() == QProcess::NotRunning; }, 90000);
    if (!ended) {
        player.kill();
        player.waitForFinished(10000);
    }
    ASSERT_TRUE(ended) << "the player still runs: "
                       << QString::fromUtf8(player.readAllStandardError()).toStdString();
    const QString err = QString::fromUtf8(player.readAllStandardError());
    const QString out = QString::fromUtf8(player.readAllStandardOutput());
    EXPECT_EQ(player.exitCode(), 0) << err.toStdString();
    EXPECT_TRUE(out.contains("games=3")) << out.toStdString();
    EXPECT_FALSE(err.contains("violation")) << err.toStdString();
}
