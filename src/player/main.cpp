// voru-player: a headless player of Voru. It joins the game in the game
// folder, plays the games asked for (or until the game ends) with the moves of
// a computer player of the level asked for, leaves, and prints its score
// totals.

#include "ai/Strategy.h"
#include "game/CardSet.h"
#include "game/DirCheck.h"
#include "game/GameLocation.h"
#include "platform/ErrorReport.h"
#include "platform/ExitCodes.h"
#include "platform/Random.h"
#include "player/HeadlessPlayer.h"
#include "player/NetPlayerRun.h"
#include "player/PlayerOptions.h"
#include "player/ReplayCheck.h"
#include "player/RunOutput.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

// SIGINT and SIGTERM reach the event loop through a pipe: the handler writes
// one byte, and a socket notifier wakes the loop only then. (A timer that
// looked at a flag woke an idle player twice per poll.)
int StopPipe[2] = {-1, -1};
extern "C" void OnStopSignal(int) {
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(StopPipe[1], &byte, 1);
    errno = saved;
}

std::mt19937_64 Generator(uint32_t base, uint32_t nameHash, uint32_t purpose) {
    std::seed_seq seq{base, nameHash, purpose};
    return std::mt19937_64(seq);
}
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const TParsedOptions parsed =
        ParsePlayerOptions(app.arguments(), QCoreApplication::applicationDirPath());
    if (!parsed.Options) {
        PrintLine(parsed.ExitCode == 0 ? stdout : stderr, parsed.Text);
        return parsed.ExitCode;
    }
    const TPlayerOptions options = *parsed.Options;
    if (!options.Replay.isEmpty()) return RunReplayCheck(options.Replay);
    if (!options.CheckDir.isEmpty()) {
        const TDirCheck check = CheckGameDir(options.CheckDir);
        PrintLine(check.Ok ? stdout : stderr, check.Lines.join('\n'));
        return check.Ok ? 0 : ExitFailure;
    }
    // At a game server: no game file and no card set of its own.
    if (!options.Server.isEmpty()) return RunNetPlayer(options);

    // A set that cannot be dealt is refused before joining, as the window does.
    const QString iniPath = FindCardSetFile(options.Dir, QCoreApplication::applicationDirPath());
    const TCardSetFile cardSet = ReadCardSet(iniPath);
    const QString problem = !cardSet.FileProblem.isEmpty() ? cardSet.FileProblem
                            : cardSet.Error.isEmpty()      ? CardSetProblem(cardSet.Codes)
                                                           : cardSet.Error;
    if (!problem.isEmpty()) {
        PrintLine(stderr, QString("The card set %1 cannot be dealt: %2").arg(iniPath, problem));
        return ExitFailure;
    }

    const uint32_t base = options.Seed ? *options.Seed : uint32_t(ClockSeededGenerator()());
    const uint32_t nameHash = NameHash(options.Name);
    auto voru = std::make_unique<TVoru>();
    voru->GameDir = options.Dir;
    voru->PollInterval = options.PollMs;
    voru->OutageLimit = options.OutageMs;
    const uint64_t seed = Generator(base, nameHash, 2)();
    THeadlessPlayer player(std::move(voru), MakeStrategy(options.Level, seed),
                           CardCodes(cardSet.Codes), Generator(base, nameHash, 1), options.Games);
    player.SetThinkMs(options.ThinkMs);

    int exitCode = 0;
    bool done = false;
    player.OnDone = [&exitCode, &done](int code) {
        exitCode = code;
        done = true;
        // The run ends after the poll that decided it.
        ExitLoopWith(code);
    };
    StopOnReportedError(player);

    // Outages of the game file are told on stderr as they begin and end. A
    // game that is stopped says why through the error report, once.
    TVoru* game = player.Game();
    game->OnStatus = [game](const QString& status) {
        if (!game->Connected()) return;
        PrintLine(stderr, status.isEmpty() ? QString("The game file answers again.") : status);
    };

    if (::pipe2(StopPipe, O_CLOEXEC | O_NONBLOCK) < 0) {
        PrintLine(stderr, "Cannot set up the stop signals");
        return ExitFailure;
    }
    QSocketNotifier stopNotifier(StopPipe[0], QSocketNotifier::Read);
    QObject::connect(&stopNotifier, &QSocketNotifier::activated, [&] {
        char drained[16];
        while (::read(StopPipe[0], drained, sizeof drained) > 0) {
        }
        player.Stop(options.Games > 0 ? ExitStopped : 0);
    });
    std::signal(SIGINT, OnStopSignal);
    std::signal(SIGTERM, OnStopSignal);

    QElapsedTimer clock;
    clock.start();
    try {
        player.Join(options.Name);
    } catch (const std::exception& e) {
        PrintLine(stderr, ReportText(QString::fromStdString(e.what())));
        return ExitFailure;
    }
    // The third player's Join lets events flow while it waits for the others;
    // a run that ended in there (a player left at once) asked an event loop
    // that was not running yet to end, so it does not start one.
    if (!done) app.exec();
    const qint64 elapsedMs = clock.elapsed();
    const unsigned long ticks = player.Game() ? player.Game()->Ticks() : 0;

    Guarded([&player] { player.Leave(); });
    PrintProblems(player.Problems(), exitCode);
    if (options.Stats)
        PrintLine(stderr, QString("ticks=%1 elapsed_ms=%2").arg(ticks).arg(elapsedMs));
    PrintLine(stdout, player.Summary());
    return exitCode;
}
