// The headless player, run as separate processes on one game folder.

#include "PlayerProgram.h"
#include "TestSupport.h"
#include "game/GameRecord.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <iostream>
#include <memory>

namespace {

struct Result {
    int exitCode = -1;
    QString out, err;
};

// Waits for a process that has been started; kills it when it does not end.
Result Finish(QProcess& process, int timeoutMs) {
    Result r;
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
        r.err = "(did not end in time) ";
    }
    r.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    r.out = QString::fromLocal8Bit(process.readAllStandardOutput());
    r.err += QString::fromLocal8Bit(process.readAllStandardError());
    return r;
}

Result RunAlone(const QStringList& args, bool withCardSet = true) {
    TPlayerFolder folder(withCardSet);
    auto process = folder.Start(args);
    return Finish(*process, 30000);
}

QString LastLine(const QString& text) {
    return text.trimmed().split('\n').last();
}
} // namespace

TEST(Player, HelpExplainsEveryOption) {
    const Result r = RunAlone({"--help"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    for (const char* option : {"--name", "--games", "--seed", "--dir", "--level", "--think-ms",
                               "--poll-ms", "--stats", "--check-dir"})
        EXPECT_TRUE(r.out.contains(option)) << option;
}

TEST(Player, BadArgumentsGiveUsageAndCode64) {
    const QStringList cases[] = {
        {},                                    // no name
        {"--name", "Ann", "--games", "x"},     // not a number
        {"--name", "Ann", "--games", "-1"},    // fewer than none
        {"--name", "Ann", "--level", "hard"},  // no such level
        {"--name", "Ann", "--think-ms", "-5"}, // a pause before the move
        {"--name", "Ann", "--poll-ms", "0"},   // no pause
        {"--name", "Ann", "--seed", "-1"},     // outside the seeds
        {"--name", "Ann", "--colour", "red"},  // unknown option
        {"--name", "Ann", "extra"},            // stray argument
    };
    for (const QStringList& args : cases) {
        const Result r = RunAlone(args);
        EXPECT_EQ(r.exitCode, 64) << args.join(' ').toStdString();
        EXPECT_TRUE(r.err.contains("--name")) << "usage shown for " << args.join(' ').toStdString();
    }
}

// Without a card set of its own, the folder would be dealt from the one beside
// the program: a set in the folder that cannot be dealt is refused.
TEST(Player, RefusesACardSetThatCannotBeDealt) {
    TPlayerFolder folder(false);
    QFile f(folder.Dir.filePath("Voru.Ini"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[CARDS]\n1=\n2=\n");
    f.close();
    auto process = folder.Start({"--name", "Ann", "--games", "1"});
    const Result r = Finish(*process, 30000);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_TRUE(r.err.contains("Voru.Ini")) << r.err.toStdString();
}

// A folder, or a link to another file, in place of the game file: the player
// refuses with a message that names the file, and writes nothing.
TEST(Player, AGameFileThatIsNoRegularFileEndsWithItsMessage) {
    QTemporaryDir outside;
    const QString notes = outside.filePath("notes.txt");
    QFile f(notes);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(560, 'n'));
    f.close();
    for (const bool link : {false, true}) {
        TPlayerFolder folder;
        const QString game = folder.Dir.filePath("Voru.rec");
        ASSERT_TRUE(link ? QFile::link(notes, game) : QDir().mkdir(game));
        auto process = folder.Start({"--name", "Ann", "--games", "1"});
        const Result r = Finish(*process, 30000);
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_TRUE(r.err.contains("The game file " + game + " is " +
                                   (link ? "a symbolic link" : "a folder")))
            << r.err.toStdString();
        EXPECT_TRUE(r.err.contains("--dir")) << r.err.toStdString();
        EXPECT_EQ(QFile(notes).size(), 560);
    }
}

TEST(Player, CheckDirTellsWhetherTheFolderGivesTheLocks) {
    TPlayerFolder good;
    auto process = std::make_unique<QProcess>();
    process->start(PlayerPath(), {"--check-dir", good.Dir.path()});
    Result r = Finish(*process, 30000);
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("gives the locks the game needs")) << r.out.toStdString();

    TPlayerFolder bad;
    ASSERT_TRUE(QDir(bad.Dir.path()).mkdir("Voru.rec"));
    process = std::make_unique<QProcess>();
    process->start(PlayerPath(), {"--check-dir", bad.Dir.path()});
    r = Finish(*process, 30000);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_TRUE(r.err.contains("is a folder, not a regular file")) << r.err.toStdString();
}

// Nobody makes the file again: every player keeps its seat for the time
// given (telling so on stderr), then gives up, naming the file and the cause.
// Two players wait for a third, so no move of theirs meets the loss first.
TEST(Player, AGameFileLostForGoodEndsEveryPlayer) {
    TPlayerFolder folder;
    std::unique_ptr<QProcess> players[2];
    for (int i = 0; i < 2; ++i) {
        players[i] = folder.Start(
            {"--name", QString("P%1").arg(i + 1), "--poll-ms", "2", "--outage-ms", "500"});
        ASSERT_TRUE(WaitFor([&] { return folder.Record().Players == i + 1; }, 30000));
    }
    ASSERT_TRUE(WaitFor([&] {
        const TGameRecord rec = folder.Record();
        return rec.Actions[1] == actIdle && rec.Actions[2] == actIdle;
    }));
    const QString file = folder.Dir.filePath("Voru.rec");
    ASSERT_TRUE(QFile::remove(file));
    for (auto& player : players) {
        const Result r = Finish(*player, 30000);
        EXPECT_EQ(r.exitCode, 2) << r.err.toStdString();
        EXPECT_TRUE(r.err.startsWith("The game file does not answer; retrying...\n"))
            << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QString("The game file %1 did not answer for 0.5 seconds: it "
                                           "was not there (File not found). This copy has left "
                                           "the game.\n")
                                       .arg(file)))
            << r.err.toStdString();
    }
}

TEST(Player, ThreePlayersPlayFiftyGamesAndLeave) {
    TPlayerFolder folder;
    std::unique_ptr<QProcess> players[3];
    for (int i = 0; i < 3; ++i)
        players[i] = folder.Start({"--name", QString("P%1").arg(i + 1), "--games", "50", "--seed",
                                   QString::number(11 + i), "--poll-ms", "1", "--stats"});
    Result results[3];
    for (int i = 0; i < 3; ++i)
        results[i] = Finish(*players[i], 300000);

    const QRegularExpression summary("^games=50 scores=(-?\\d+),(-?\\d+),(-?\\d+) violations=0$");
    for (const Result& r : results) {
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_TRUE(summary.match(LastLine(r.out)).hasMatch()) << r.out.toStdString();
        EXPECT_EQ(LastLine(r.out), LastLine(results[0].out));
        // The measurements of the run, for the log: polls and time taken.
        std::cout << r.err.trimmed().toStdString() << "\n";
    }
    const auto m = summary.match(LastLine(results[0].out));
    if (m.hasMatch()) {
        EXPECT_EQ(m.captured(1).toInt() + m.captured(2).toInt() + m.captured(3).toInt(), 0);
    }
    EXPECT_EQ(folder.RecordFileSize(), qint64(GameRecordSize));
    EXPECT_EQ(folder.Record().Players, 0);
}

TEST(Player, APlayerStoppedEarlyEndsTheGameForTheOthers) {
    TPlayerFolder folder;
    std::unique_ptr<QProcess> players[3];
    for (int i = 0; i < 3; ++i)
        players[i] = folder.Start({"--name", QString("P%1").arg(i + 1), "--poll-ms", "2"});
    ASSERT_TRUE(WaitFor([&] { return folder.Record().Players == 3; }, 30000));

    // A fourth player is refused while the three play.
    auto fourth = folder.Start({"--name", "Dan", "--games", "1", "--poll-ms", "2"});
    const Result refused = Finish(*fourth, 30000);
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_TRUE(refused.err.contains("To many player.")) << refused.err.toStdString();

    // Stopped without --games, a player leaves and ends normally.
    players[0]->terminate();
    const Result stopped = Finish(*players[0], 30000);
    EXPECT_EQ(stopped.exitCode, 0) << stopped.err.toStdString();
    EXPECT_TRUE(LastLine(stopped.out).startsWith("games=")) << stopped.out.toStdString();
    for (int i = 1; i < 3; ++i) {
        const Result r = Finish(*players[i], 30000);
        EXPECT_EQ(r.exitCode, 3);
        EXPECT_TRUE(r.err.contains("left: the game ended because a player left"))
            << r.err.toStdString();
    }
    EXPECT_EQ(folder.Record().Players, 0);
}

TEST(Player, PacedPlayersOfEachLevelPlayTheirGames) {
    TPlayerFolder folder;
    const char* const levels[] = {"easy", "normal", "strong"};
    std::unique_ptr<QProcess> players[3];
    for (int i = 0; i < 3; ++i)
        players[i] = folder.Start({"--name", QString("P%1").arg(i + 1), "--games", "2", "--seed",
                                   QString::number(21 + i), "--level", levels[i], "--think-ms", "5",
                                   "--poll-ms", "5"});
    Result results[3];
    for (int i = 0; i < 3; ++i)
        results[i] = Finish(*players[i], 120000);
    const QRegularExpression summary("^games=2 scores=(-?\\d+),(-?\\d+),(-?\\d+) violations=0$");
    for (const Result& r : results) {
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_TRUE(summary.match(LastLine(r.out)).hasMatch()) << r.out.toStdString();
        EXPECT_EQ(LastLine(r.out), LastLine(results[0].out));
    }
}

// The pause before a move runs on the event loop: a player in a long pause
// still polls, hears the leave and ends at once.
TEST(Player, APlayerPausingBeforeItsMoveHearsALeave) {
    TPlayerFolder folder;
    // The pausing player joins first, so it is player 1.
    auto pausing =
        folder.Start({"--name", "Slow", "--games", "0", "--poll-ms", "5", "--think-ms", "600000"});
    ASSERT_TRUE(WaitFor([&] { return folder.Record().Players == 1; }, 30000));
    std::unique_ptr<QProcess> others[2];
    for (int i = 0; i < 2; ++i)
        others[i] =
            folder.Start({"--name", QString("P%1").arg(i + 2), "--games", "0", "--poll-ms", "5"});
    // Everyone else moves at once: the deal soon waits for player 1.
    ASSERT_TRUE(WaitFor(
        [&] {
            const TGameRecord rec = folder.Record();
            return rec.Players == 3 && rec.Deck[1] != 0 && rec.Active == 1;
        },
        30000));
    others[0]->terminate();
    EXPECT_EQ(Finish(*others[0], 30000).exitCode, 0);
    const Result r = Finish(*pausing, 30000);
    EXPECT_EQ(r.exitCode, 3) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("left: the game ended because a player left"))
        << r.err.toStdString();
    EXPECT_EQ(Finish(*others[1], 30000).exitCode, 3);
}
