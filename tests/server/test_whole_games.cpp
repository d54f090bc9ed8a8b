// Whole games at a local server: three network players play, and the same
// seeded deals played through the deal model by the same seeded strategies
// give the same score rows; so the server runs the game exactly as the model
// (and so the file, tests/player/test_model_and_file.cpp) does.

#include "ModelRows.h"
#include "NetTable.h"
#include "ServerFixture.h"
#include "ai/PlayDeal.h"
#include "player/NetPlayer.h"
#include "player/NetPlayerRun.h"

#include <QProcess>

namespace {

const TLevel Levels[4] = {TLevel::Random, TLevel::Strong, TLevel::Normal, TLevel::Easy};

} // namespace

TEST(ServerGames, ThreeNetworkPlayersPlayTheRowsOfTheModel) {
    TServerProcess local;
    constexpr int Games = 5;
    std::unique_ptr<TNetPlayer> players[4];
    int done[4] = {-1, -1, -1, -1};
    for (int p = 1; p <= 3; ++p) {
        players[p] = std::make_unique<TNetPlayer>(MakeStrategy(Levels[p], 100 + p), Games);
        players[p]->OnDone = [&done, p](int code) { done[p] = code; };
    }
    ASSERT_NO_FATAL_FAILURE(PlayAtOneTable(players, local.Url, done));

    std::unique_ptr<TStrategy> strategies[4];
    for (int p = 1; p <= 3; ++p)
        strategies[p] = MakeStrategy(Levels[p], 100 + p);
    const std::vector<TModelRow> expected =
        ModelRows(ServerSeed,
                  {nullptr, strategies[1].get(), strategies[2].get(), strategies[3].get()}, Games);
    for (int p = 1; p <= 3; ++p) {
        SCOPED_TRACE(p);
        EXPECT_EQ(done[p], 0);
        EXPECT_EQ(players[p]->Violations(), 0) << players[p]->Problems().join("; ").toStdString();
        EXPECT_EQ(SheetRows(players[p]->ScoreSheet()), expected);
    }
}

TEST(ServerGames, ThreeStrongPlayerProgramsPlayTheTotalsOfTheModel) {
    TServerProcess server;
    constexpr int Games = 3;
    constexpr uint32_t Seed = 5;
    const QString program = QCoreApplication::applicationDirPath() + "/voru-player";
    auto start = [&](const QString& name, const QStringList& where) {
        auto process = std::make_unique<QProcess>();
        process->start(program, QStringList{"--server", server.Url.toString(), "--name", name,
                                            "--level", "strong", "--games", QString::number(Games),
                                            "--seed", QString::number(Seed)} +
                                    where);
        return process;
    };
    // Each player joins once the one before sits, so P1, P2 and P3 take
    // seats 1, 2 and 3.
    std::unique_ptr<QProcess> players[4];
    QString out[4];
    QString code;
    for (int p = 1; p <= 3; ++p) {
        players[p] = start(QString("P%1").arg(p),
                           p == 1 ? QStringList{"--new-table"} : QStringList{"--table", code});
        ASSERT_TRUE(WaitForFrames([&] {
            out[p] += QString::fromUtf8(players[p]->readAllStandardOutput());
            return out[p].contains(QString("seat %1 at table ").arg(p));
        })) << out[p].toStdString();
        if (p == 1) code = out[1].section(' ', 1, 1);
    }
    for (int p = 1; p <= 3; ++p) {
        ASSERT_TRUE(players[p]->waitForFinished(120000));
        EXPECT_EQ(players[p]->exitCode(), 0) << players[p]->readAllStandardError().toStdString();
        out[p] += QString::fromUtf8(players[p]->readAllStandardOutput());
    }

    std::unique_ptr<TStrategy> strategies[4];
    for (int p = 1; p <= 3; ++p)
        strategies[p] = MakeStrategy(TLevel::Strong, NetStrategySeed(Seed, QString("P%1").arg(p)));
    const std::vector<TModelRow> rows =
        ModelRows(ServerSeed,
                  {nullptr, strategies[1].get(), strategies[2].get(), strategies[3].get()}, Games);
    int totals[4] = {};
    for (const TModelRow& r : rows)
        for (int p = 1; p <= 3; ++p)
            totals[p] += p == r.Taker ? r.TakerDelta : r.DefenderDelta;
    const QString expected = QString("games=%1 scores=%2,%3,%4 violations=0")
                                 .arg(Games)
                                 .arg(totals[1])
                                 .arg(totals[2])
                                 .arg(totals[3]);
    for (int p = 1; p <= 3; ++p)
        EXPECT_TRUE(out[p].contains(expected))
            << out[p].toStdString() << " expected " << expected.toStdString();
}

// The server's own computers decide on its workers, as many as there are
// cores but one; with the server's seed their moves are the same whatever
// the threads' timing, and the rows those of the model.
TEST(ServerGames, SeededServerComputersOnWorkersPlayTheRowsOfTheModel) {
    TServerConfig config = TestConfig();
    config.Workers = 4;
    TLocalServer local(config);
    constexpr int Games = 3;
    TNetPlayer person(MakeStrategy(TLevel::Normal, 100), Games);
    int done = -1;
    person.OnDone = [&done](int code) { done = code; };
    // Seated in seats 2 and 3 of the server's first table, seeded with the
    // server's seed plus their seat numbers.
    person.SetComputers({"strong", "easy"});
    person.Start(local.Url, "P1", QString());
    ASSERT_TRUE(WaitForFrames([&] { return done >= 0; }, 100000));
    EXPECT_EQ(done, 0);
    EXPECT_EQ(person.Violations(), 0) << person.Problems().join("; ").toStdString();

    const auto normal = MakeStrategy(TLevel::Normal, 100);
    const auto strong = MakeStrategy(TLevel::Strong, ServerSeed + 2);
    const auto easy = MakeStrategy(TLevel::Easy, ServerSeed + 3);
    EXPECT_EQ(SheetRows(person.ScoreSheet()),
              ModelRows(ServerSeed, {nullptr, normal.get(), strong.get(), easy.get()}, Games));
}
