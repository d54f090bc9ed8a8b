// The SQLite table store alone, without a server or a network: N tables
// take steps at a steady rate (each step to a table drawn at random, as a
// person's pace spreads them), queued from this thread as the server queues
// them, and the store commits them on its writer thread. It reports the CPU
// the store took (the whole process, and its writer thread apart), per
// second and per write, and how many writes each commit carried. Bounded in
// time; the database is a temporary one unless --folder names one.
//
//   voru-store-writes [--tables N] [--rate STEPS_PER_S] [--seconds S] [--folder DIR]

#include "server/SqliteTableStore.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <random>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

namespace {

double ProcessCpuSeconds() {
    rusage r{};
    getrusage(RUSAGE_SELF, &r);
    return double(r.ru_utime.tv_sec + r.ru_stime.tv_sec) +
           double(r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e6;
}

// CPU of every thread but this one (the store's writer), in seconds.
double OtherThreadsCpuSeconds() {
    const long tick = sysconf(_SC_CLK_TCK);
    double total = 0;
    const QString self = QString::number(gettid());
    for (const QString& task :
         QDir("/proc/self/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (task == self) continue;
        QFile stat("/proc/self/task/" + task + "/stat");
        if (!stat.open(QIODevice::ReadOnly)) continue;
        const QByteArray line = stat.readAll();
        // The fields after the command's closing parenthesis; utime and
        // stime are the 14th and 15th of the line.
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 12) total += double(fields[11].toLongLong() + fields[12].toLongLong());
    }
    return total / double(tick);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption tablesOption("tables", "Tables (default 2000).", "N", "2000");
    const QCommandLineOption rateOption("rate", "Steps a second (default 1750).", "R", "1750");
    const QCommandLineOption secondsOption("seconds", "Measured seconds (default 10).", "S", "10");
    const QCommandLineOption folderOption("folder", "The state folder (default: a new one).",
                                          "DIR");
    parser.addOptions({tablesOption, rateOption, secondsOption, folderOption});
    parser.process(app);
    const int tables = std::max(1, parser.value(tablesOption).toInt());
    const int rate = std::max(1, parser.value(rateOption).toInt());
    const int seconds = std::clamp(parser.value(secondsOption).toInt(), 1, 600);
    QTemporaryDir temporary;
    const QString folder =
        parser.isSet(folderOption) ? parser.value(folderOption) : temporary.path();

    QString error;
    std::unique_ptr<TSqliteTableStore> store = TSqliteTableStore::Open(folder, error);
    if (!store) {
        std::fprintf(stderr, "voru-store-writes: %s\n", qPrintable(error));
        return 1;
    }
    uint64_t commits = 0, failed = 0;
    store->SetReceiver(
        &app, [&](const TStoreCommit& report) { ++(report.Ok ? commits : failed); },
        [](const QString& why) { std::fprintf(stderr, "lost: %s\n", qPrintable(why)); });

    std::mt19937_64 random(7);
    std::vector<int64_t> steps(std::size_t(tables), 0);
    const auto code = [](int t) { return QString("T%1").arg(t, 8, 10, QChar('0')); };
    for (int t = 0; t < tables; ++t) {
        TStoreWrite made;
        made.Kind = TStoreWrite::TableMade;
        made.Code = code(t);
        made.Ordinal = t + 1;
        store->Queue(std::move(made));
        for (int seat = 1; seat <= 3; ++seat) {
            TStoreWrite join;
            join.Kind = TStoreWrite::TableStep;
            join.Code = code(t);
            join.Step.Kind = TStoredStep::Join;
            join.Step.Sequence = ++steps[std::size_t(t)];
            join.Step.Seat = seat;
            join.Step.Name = "Player " + std::to_string(seat);
            join.Step.TokenHash = QByteArray(32, char(seat));
            store->Queue(std::move(join));
        }
    }
    store->Flush();
    QCoreApplication::processEvents();

    // A step a table: a move, and a deal with its deck every 35 steps.
    const auto step = [&] {
        const int t = int(random() % uint64_t(tables));
        TStoreWrite w;
        w.Kind = TStoreWrite::TableStep;
        w.Code = code(t);
        w.Step.Kind = TStoredStep::Move;
        w.Step.Sequence = ++steps[std::size_t(t)];
        w.Step.Seat = 1 + int(w.Step.Sequence % 3);
        if (w.Step.Sequence % 35 == 0) {
            w.Step.Command.Kind = TCommand::Deal;
            for (std::size_t i = 0; i < w.Step.Deck.size(); ++i)
                w.Step.Deck[i] = uint16_t(i);
        }
        store->Queue(std::move(w));
    };
    using TClock = std::chrono::steady_clock;
    const auto run = [&](int forSeconds) {
        const TClock::time_point start = TClock::now();
        const auto end = start + std::chrono::seconds(forSeconds);
        int64_t queued = 0;
        for (TClock::time_point now = start; now < end; now = TClock::now()) {
            const int64_t due = int64_t(std::chrono::duration<double>(now - start).count() * rate);
            for (; queued < due; ++queued)
                step();
            QCoreApplication::processEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return queued;
    };
    run(1);
    const uint64_t commitsBefore = commits;
    const TStoreCounters before = store->Counters();
    const double cpuBefore = ProcessCpuSeconds();
    const double writerBefore = OtherThreadsCpuSeconds();
    const int64_t writes = run(seconds);
    const double cpu = ProcessCpuSeconds() - cpuBefore;
    const double writer = OtherThreadsCpuSeconds() - writerBefore;
    const TStoreCounters after = store->Counters();
    store->Flush();
    QCoreApplication::processEvents();
    const double c = double(after.Commits - before.Commits);
    std::printf("tables=%d rate=%d seconds=%d writes=%lld commits=%.0f writes_per_commit=%.2f "
                "reports=%llu failed=%llu\n",
                tables, rate, seconds, static_cast<long long>(writes), c,
                c > 0 ? double(after.Writes - before.Writes) / c : 0.0,
                static_cast<unsigned long long>(commits - commitsBefore),
                static_cast<unsigned long long>(failed));
    std::printf("process_core_share=%.2f%% writer_core_share=%.2f%% writer_us_per_write=%.1f "
                "process_us_per_write=%.1f\n",
                100 * cpu / seconds, 100 * writer / seconds,
                writes ? 1e6 * writer / double(writes) : 0.0,
                writes ? 1e6 * cpu / double(writes) : 0.0);
    return failed ? 1 : 0;
}
