// voru-server-load: the game server under load, on loopback only. It starts
// voru-server as a process of its own, seats three network players (random
// computer players) at each of N tables, lets them play for a bounded time
// at the pace asked for, and stops everything by itself. It reports the
// server's CPU per table, its memory per table and per connection, and the
// time from a move to the other two seats seeing it (p50, p99), as measured
// by the clients: sent frame to received frame, server and loopback between.
//
//   voru-server-load --tables 100 --seconds 20 --move-ms 2000   a person's pace
//   voru-server-load --tables 50 --seconds 10 --move-ms 0        full speed

#include "NetPlayer.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {

// User and system CPU seconds of a process so far.
double CpuSeconds(qint64 pid) {
    QFile f(QString("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    const QByteArray stat = f.readAll();
    // The fields after the command's name in parentheses.
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    return (fields[11].toDouble() + fields[12].toDouble()) / double(sysconf(_SC_CLK_TCK));
}

// Resident memory of a process in KiB.
qint64 RssKiB(qint64 pid) {
    QFile f(QString("/proc/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').first().toLongLong();
    return 0;
}

double Percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, std::size_t(p * double(values.size())))];
}

struct TBenchTable {
    std::unique_ptr<TNetPlayer> Players[4];
    // The last move sent at this table, and which other seats have seen a state since.
    qint64 MoveSentNs = -1;
    int Mover = 0;
    bool Seen[4] = {};
};

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        "Loads a voru-server on loopback with N tables of three network players.");
    parser.addHelpOption();
    const QCommandLineOption tablesOption("tables", "Tables (default 100).", "N", "100");
    const QCommandLineOption secondsOption("seconds", "Measured seconds of play (default 20).", "S",
                                           "20");
    const QCommandLineOption moveOption(
        "move-ms", "Pause before each move: 0 plays at full speed (default 2000).", "MS", "2000");
    const QCommandLineOption serverOption("server-program", "The voru-server program.", "PATH",
                                          QCoreApplication::applicationDirPath() +
                                              "/../bin/voru-server");
    parser.addOptions({tablesOption, secondsOption, moveOption, serverOption});
    parser.process(app);
    const int tables = parser.value(tablesOption).toInt();
    const int seconds = parser.value(secondsOption).toInt();
    const int moveMs = parser.value(moveOption).toInt();

    // Three connections a table in this process, as many in the server.
    rlimit files{};
    getrlimit(RLIMIT_NOFILE, &files);
    files.rlim_cur = files.rlim_max;
    setrlimit(RLIMIT_NOFILE, &files);

    QProcess server;
    server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    server.start(parser.value(serverOption),
                 {"--listen", "127.0.0.1", "--port", "0", "--quiet", "--max-messages-per-second",
                  "100000", "--max-new-tables-per-minute", "1000000", "--max-connections", "100000",
                  "--max-tables", "100000", "--stats"});
    if (!server.waitForReadyRead(10000)) {
        std::fprintf(stderr, "voru-server did not start\n");
        return 2;
    }
    const QString line = QString::fromUtf8(server.readLine()).trimmed();
    const QUrl url(line.mid(QString("listening on ").size()));
    const qint64 pid = server.processId();
    QThread::msleep(200);
    const qint64 rssIdle = RssKiB(pid);

    QElapsedTimer clock;
    clock.start();
    std::vector<std::unique_ptr<TBenchTable>> all;
    std::vector<double> latenciesMs;
    long moves = 0;
    bool measuring = false;
    int seated = 0;
    for (int t = 0; t < tables; ++t) {
        auto table = std::make_unique<TBenchTable>();
        TBenchTable* tb = table.get();
        for (int p = 1; p <= 3; ++p) {
            auto player =
                std::make_unique<TNetPlayer>(MakeStrategy(TLevel::Random, uint64_t(t * 3 + p)), 0);
            player->SetThinkMs(moveMs);
            player->SetReconnect(0, 0);
            player->OnMoveSent = [&, tb, p](const QJsonObject&) {
                if (!measuring) return;
                ++moves;
                tb->MoveSentNs = clock.nsecsElapsed();
                tb->Mover = p;
                for (bool& s : tb->Seen)
                    s = false;
            };
            player->OnFrame = [&, tb, p](const QByteArray& frame) {
                if (tb->MoveSentNs < 0 || p == tb->Mover || tb->Seen[p] ||
                    !frame.contains("\"state\""))
                    return;
                tb->Seen[p] = true;
                latenciesMs.push_back(double(clock.nsecsElapsed() - tb->MoveSentNs) / 1e6);
            };
            tb->Players[p] = std::move(player);
        }
        tb->Players[1]->OnTableCreated = [tb, url](const QString& code, const QString&) {
            tb->Players[2]->Start(url, "B", code);
            tb->Players[3]->Start(url, "C", code);
        };
        // The tables start spread over one pause, as the games of many
        // people would be: not all in step.
        QTimer::singleShot(moveMs > 0 ? int(qint64(t) * moveMs / tables) : 0, Qt::PreciseTimer,
                           [tb, url] { tb->Players[1]->Start(url, "A", QString()); });
        all.push_back(std::move(table));
    }
    // Until every seat is taken.
    QElapsedTimer wait;
    wait.start();
    while (wait.elapsed() < 60000) {
        seated = 0;
        for (const auto& tb : all)
            for (int p = 1; p <= 3; ++p)
                seated += tb->Players[p]->Seat() != 0;
        if (seated == 3 * tables) break;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    const qint64 rssConnected = RssKiB(pid);
    const double connectSeconds = double(clock.elapsed()) / 1000;

    // Warm up one pause, then measure.
    QTimer::singleShot(std::max(moveMs, 500), [&] { measuring = true; });
    double cpuStart = 0;
    qint64 measureStartMs = 0;
    QTimer::singleShot(std::max(moveMs, 500), [&] {
        cpuStart = CpuSeconds(pid);
        measureStartMs = clock.elapsed();
    });
    QTimer::singleShot(std::max(moveMs, 500) + seconds * 1000, &app, &QCoreApplication::quit);
    app.exec();
    const double cpu = CpuSeconds(pid) - cpuStart;
    const double measuredSeconds = double(clock.elapsed() - measureStartMs) / 1000;
    const qint64 rssPlaying = RssKiB(pid);
    measuring = false;
    all.clear();
    server.terminate();
    server.waitForFinished(10000);

    std::printf("tables=%d connections=%d seated=%d move_ms=%d connect_s=%.1f measured_s=%.1f\n",
                tables, 3 * tables, seated, moveMs, connectSeconds, measuredSeconds);
    std::printf("server_cpu_s=%.2f cpu_per_table_ms_per_s=%.3f core_share=%.1f%%\n", cpu,
                1000 * cpu / measuredSeconds / tables, 100 * cpu / measuredSeconds);
    std::printf("server_rss_kib idle=%lld connected=%lld playing=%lld per_connection_kib=%.1f "
                "per_table_kib=%.1f\n",
                rssIdle, rssConnected, rssPlaying, double(rssConnected - rssIdle) / (3.0 * tables),
                double(rssPlaying - rssIdle) / tables);
    std::printf("moves=%ld moves_per_s=%.0f moves_per_cpu_s=%.0f\n", moves,
                double(moves) / measuredSeconds, cpu > 0 ? double(moves) / cpu : 0.0);
    std::printf("seen_by_others_ms p50=%.3f p99=%.3f samples=%zu\n", Percentile(latenciesMs, 0.5),
                Percentile(latenciesMs, 0.99), latenciesMs.size());
    return 0;
}
