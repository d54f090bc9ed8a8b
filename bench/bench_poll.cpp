// The cost of the poll on a real file in a temporary folder: a tick that
// finds nothing pending (a shared lock, close, open, one read), a tick that
// acknowledges an action (another read under the exclusive lock and a write),
// and an idle tick that also looks at the other players' presence locks.
// A joined copy runs ten ticks a second, nearly all idle, and looks at the
// presence locks about once a second, so ten idle ticks plus one presence
// check (the difference of the last and the first case) are its share of a
// core.
//
// IdlePlayerAgainstBareLoop measures whole processes instead: a voru-player
// joined and idle (it waits for two more players), against a bare loop that
// opens, locks, reads and closes the same file ten times a second. It reports
// the CPU time each takes per second, their ratio, and how often each wakes.

#include "game/GameRecord.h"
#include "game/Voru.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <chrono>
#include <csignal>
#include <cstddef>
#include <fcntl.h>
#include <sys/wait.h>
#include <thread>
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
        Voru.Timer()->stop();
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
    if (copy.Voru.Record().Actions[1] != actIdle) state.SkipWithError("the entry was not idle");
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
            v.Timer()->stop();
        Copies[0].PresenceInterval = 0;
    }
};

void IdleTickWithPresenceCheck(benchmark::State& state) {
    TThreeCopies table;
    TVoru& ann = table.Copies[0];
    const unsigned long before = ann.PresenceChecks();
    for (auto _ : state)
        ann.TimerTick();
    if (ann.Record().Actions[1] != actIdle || !ann.Connected())
        state.SkipWithError("the copy heard an action");
    if (ann.PresenceChecks() - before != static_cast<unsigned long>(state.iterations()))
        state.SkipWithError("a tick did not check presence");
}
BENCHMARK(IdleTickWithPresenceCheck);

// CPU time (ns, from the scheduler) and voluntary context switches (each a
// sleep the process woke from) of all threads of a process so far.
struct TProcessUse {
    double CpuNs = 0;
    double Wakes = 0;
};

TProcessUse UseOf(pid_t pid) {
    TProcessUse use;
    const QDir tasks(QString("/proc/%1/task").arg(pid));
    for (const QString& tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile sched(tasks.filePath(tid + "/schedstat"));
        if (sched.open(QIODevice::ReadOnly))
            use.CpuNs += sched.readAll().split(' ').value(0).toDouble();
        QFile status(tasks.filePath(tid + "/status"));
        if (!status.open(QIODevice::ReadOnly)) continue;
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("voluntary_ctxt_switches:"))
                use.Wakes += line.mid(line.indexOf(':') + 1).trimmed().toDouble();
    }
    return use;
}

// What each of two processes costs per second over the same `seconds`, after
// they have settled: measured side by side, so that the load of the machine
// weighs on both alike.
std::pair<TProcessUse, TProcessUse> PerSecond(pid_t first, pid_t second, double seconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const TProcessUse a1 = UseOf(first), a2 = UseOf(second);
    const auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    const TProcessUse b1 = UseOf(first), b2 = UseOf(second);
    const double elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return {{(b1.CpuNs - a1.CpuNs) / elapsed, (b1.Wakes - a1.Wakes) / elapsed},
            {(b2.CpuNs - a2.CpuNs) / elapsed, (b2.Wakes - a2.Wakes) / elapsed}};
}

// The least a poller of the file can do: ten times a second open it, take
// the shared lock on the record, read it and close it.
[[noreturn]] void BareLoop(const QByteArray& path) {
    char record[GameRecordSize];
    for (;;) {
        const int fd = ::open(path.constData(), O_RDWR | O_CLOEXEC);
        if (fd >= 0) {
            struct flock fl {};
            fl.l_type = F_RDLCK;
            fl.l_whence = SEEK_SET;
            fl.l_len = off_t(GameRecordSize);
            ::fcntl(fd, F_OFD_SETLK, &fl);
            if (::pread(fd, record, sizeof record, 0) < 0) ::_exit(1);
            ::close(fd);
        }
        ::usleep(100000);
    }
}

const char* const CardSet = "[CARDS]\n"
                            "47=\n45=\n48=\n46=\n43=\n41=\n44=\n42=\n2=\n38=\n50=\n34=\n30=\n"
                            "26=\n1=\n37=\n49=\n33=\n3=\n39=\n51=\n35=\n4=\n40=\n52=\n36=\n";

void IdlePlayerAgainstBareLoop(benchmark::State& state) {
    const double seconds = 5;
    QTemporaryDir dir;
    {
        QFile ini(dir.filePath("Voru.Ini"));
        ini.open(QIODevice::WriteOnly);
        ini.write(CardSet);
    }
    const QString program = QCoreApplication::applicationDirPath() + "/../bin/voru-player";
    for (auto _ : state) {
        QProcess player;
        player.start(program, {"--dir", dir.path(), "--name", "Idle"});
        if (!player.waitForStarted()) {
            state.SkipWithError("voru-player did not start (build it first)");
            return;
        }
        const pid_t bare = ::fork();
        if (bare == 0) BareLoop(QFile::encodeName(dir.filePath("Voru.rec")));
        const auto [joined, loop] = PerSecond(pid_t(player.processId()), bare, seconds);
        ::kill(bare, SIGKILL);
        ::waitpid(bare, nullptr, 0);
        player.terminate();
        player.waitForFinished();

        state.counters["player_cpu_us_per_s"] = joined.CpuNs / 1000;
        state.counters["bare_cpu_us_per_s"] = loop.CpuNs / 1000;
        state.counters["ratio"] = loop.CpuNs > 0 ? joined.CpuNs / loop.CpuNs : 0;
        state.counters["player_wakes_per_s"] = joined.Wakes;
        state.counters["bare_wakes_per_s"] = loop.Wakes;
    }
}
// Several runs show how far the machine's load moves the ratio.
BENCHMARK(IdlePlayerAgainstBareLoop)->Iterations(1)->Repetitions(3)->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
