// The cost of the poll on a real file in a temporary folder: a tick that
// finds nothing pending (a shared lock, close, open, one read), a tick that
// acknowledges an action (another read under the exclusive lock and a write),
// and an idle tick that also looks at the other players' presence locks.
// A joined copy runs ten ticks a second, nearly all idle, and looks at the
// presence locks about once a second, so ten idle ticks plus one presence
// check (the difference of the last and the first case) are its share of a
// core.

#include "GameRecord.h"
#include "Voru.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <cstddef>
#include <fcntl.h>
#include <unistd.h>

namespace {

// One joined copy, its first action taken up, and the poll timer at rest so
// that only the ticks the benchmark calls run.
struct TJoinedCopy {
    QTemporaryDir Dir;
    TVoru Voru;
    int RawFd = -1;

    TJoinedCopy() {
        Voru.GameDir = Dir.path();
        Voru.Join("Bench");
        Voru.TimerTick(); // takes actJoined up
        Voru.Timer->stop();
        RawFd = ::open(Dir.filePath("Voru.rec").toLocal8Bit().constData(), O_RDWR | O_CLOEXEC);
    }
    ~TJoinedCopy() { ::close(RawFd); }

    // Sets the copy's own entry as another copy's posting would.
    void Post(TAction action) const {
        const auto byte = uint8_t(action);
        if (::pwrite(RawFd, &byte, 1, offsetof(TGameRecord, Actions)) != 1) std::abort();
    }
};

void IdleTick(benchmark::State& state) {
    TJoinedCopy copy;
    for (auto _ : state)
        copy.Voru.TimerTick();
    if (copy.Voru.Rec.Actions[1] != actIdle) state.SkipWithError("the entry was not idle");
}
BENCHMARK(IdleTick);

void AcknowledgingTick(benchmark::State& state) {
    TJoinedCopy copy;
    int heard = 0;
    copy.Voru.OnAction = [&](QObject*, TAction) { ++heard; };
    for (auto _ : state) {
        state.PauseTiming();
        copy.Post(actTurn);
        state.ResumeTiming();
        copy.Voru.TimerTick();
    }
    if (heard != int(state.iterations())) state.SkipWithError("an action was not heard");
}
BENCHMARK(AcknowledgingTick);

// Three joined copies in one folder, every action taken up and their timers
// at rest. The first copy is set to look at the others' presence at every
// tick, so a tick costs the idle read plus one whole presence check: three
// lock tests (its own byte and the two others').
struct TThreeCopies {
    QTemporaryDir Dir;
    TVoru Copies[3];

    TThreeCopies() {
        for (TVoru& v : Copies) {
            v.GameDir = Dir.path();
            v.PollInterval = 1;
        }
        Copies[0].Join("Ann");
        Copies[1].Join("Bob");
        Copies[2].Join("Cid"); // returns once all three took actJoined up
        for (int round = 0; round < 3; ++round)
            for (TVoru& v : Copies)
                v.TimerTick(); // takes actNewDeal up
        for (TVoru& v : Copies)
            v.Timer->stop();
        Copies[0].PresenceInterval = 0;
    }
};

void IdleTickWithPresenceCheck(benchmark::State& state) {
    TThreeCopies table;
    TVoru& ann = table.Copies[0];
    const unsigned long before = ann.PresenceChecks;
    for (auto _ : state)
        ann.TimerTick();
    if (ann.Rec.Actions[1] != actIdle || !ann.Connected)
        state.SkipWithError("the copy heard an action");
    if (ann.PresenceChecks - before != static_cast<unsigned long>(state.iterations()))
        state.SkipWithError("a tick did not check presence");
}
BENCHMARK(IdleTickWithPresenceCheck);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
