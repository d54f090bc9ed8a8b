// voru-server-load: the game server under load, on loopback only. It starts
// voru-server as a process of its own and W generator processes (copies of
// itself, server_load_worker.h), each seating three network players (random
// computer players) at its share of N tables; they play for a bounded time
// at the pace asked for, and everything stops by itself. On a machine of two
// or more cores the server runs on one core and the generators on the
// others, so the server's figures are its own and the generators' cost is
// reported beside them. It reports the server's CPU per table, its memory
// per table and per connection, and the time from a move to the other two
// seats seeing it (p50, p99), as measured by the clients: sent frame to
// received frame, server and loopback between (server_load_epoll.h).
// Tables of strong server computers can run beside the measured ones, and
// --beside-strong compares the measured tables without and with them.
//
//   voru-server-load --tables 100 --seconds 20 --move-ms 2000   a person's pace
//   voru-server-load --tables 50 --seconds 10 --move-ms 0        full speed
//   voru-server-load --tables 500 --beside-strong 40            beside strong computers

#include "server/EpollDispatcher.h"
#include "server_load_epoll.h"
#include "server_load_worker.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <arpa/inet.h>
#include <cstdio>
#include <memory>
#include <netinet/in.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace {

// User and system CPU seconds of a process so far.
// CPU seconds of a process so far, or of one of its threads (tid).
double CpuSeconds(qint64 pid, qint64 tid = 0) {
    QFile f(tid ? QString("/proc/%1/task/%2/stat").arg(pid).arg(tid)
                : QString("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    const QByteArray stat = f.readAll();
    // The fields after the command's name in parentheses.
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    return (fields[11].toDouble() + fields[12].toDouble()) / double(sysconf(_SC_CLK_TCK));
}

// CPU seconds of a process and of its children (the PostgreSQL server's
// postmaster and the backends it forked), so far.
double TreeCpuSeconds(qint64 root) {
    double seconds = CpuSeconds(root);
    for (const QString& entry : QDir("/proc").entryList(QDir::Dirs)) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (!number || pid == root) continue;
        QFile f(QString("/proc/%1/stat").arg(pid));
        if (!f.open(QIODevice::ReadOnly)) continue;
        const QByteArray stat = f.readAll();
        const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1 && fields[1].toLongLong() == root) seconds += CpuSeconds(pid);
    }
    return seconds;
}

// CPU seconds every core of the machine has been busy so far, all processes.
double MachineBusySeconds() {
    QFile f("/proc/stat");
    if (!f.open(QIODevice::ReadOnly)) return 0;
    const QList<QByteArray> fields = f.readLine().simplified().split(' ');
    double busy = 0;
    // user nice system idle iowait irq softirq steal
    for (int i = 1; i < fields.size() && i <= 8; ++i)
        if (i != 4 && i != 5) busy += fields[i].toDouble();
    return busy / double(sysconf(_SC_CLK_TCK));
}

// The connections the system dropped so far because a listener's queue
// was full (each such client tries again only after a second).
double ListenOverflows() {
    QFile f("/proc/net/netstat");
    if (!f.open(QIODevice::ReadOnly)) return 0;
    const QList<QByteArray> lines = f.readAll().split('\n');
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        if (!lines[i].startsWith("TcpExt:")) continue;
        const QList<QByteArray> names = lines[i].simplified().split(' ');
        const QList<QByteArray> values = lines[i + 1].simplified().split(' ');
        for (qsizetype k = 0; k < names.size() && k < values.size(); ++k)
            if (names[k] == "ListenOverflows") return values[k].toDouble();
    }
    return 0;
}

// Resident memory of a process in KiB.
qint64 RssKiB(qint64 pid) {
    QFile f(QString("/proc/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').first().toLongLong();
    return 0;
}

int64_t WallNs() {
    timespec t{};
    clock_gettime(CLOCK_REALTIME, &t);
    return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// One counter of the server's GET /metrics on loopback; -1 when it does not answer.
double MetricsValue(int port, const QByteArray& name) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    timeval timeout{5, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(quint16(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    QByteArray answer;
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        const QByteArray request =
            "GET /metrics HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
        if (write(fd, request.constData(), std::size_t(request.size())) == request.size()) {
            char buffer[4096];
            ssize_t n;
            while ((n = read(fd, buffer, sizeof buffer)) > 0)
                answer.append(buffer, qsizetype(n));
        }
    }
    close(fd);
    for (const QByteArray& line : answer.split('\n'))
        if (line.startsWith(name + ' ')) return line.mid(name.size() + 1).trimmed().toDouble();
    return -1;
}

// Bytes of the files in a folder (the SQLite database and its journal).
qint64 FolderBytes(const QString& path) {
    qint64 bytes = 0;
    for (const QFileInfo& f : QDir(path).entryInfoList(QDir::Files | QDir::Hidden))
        bytes += f.size();
    return bytes;
}

double Percentile(std::vector<float>& values, double p) {
    if (values.empty()) return 0;
    const std::size_t at = std::min(values.size() - 1, std::size_t(p * double(values.size())));
    std::nth_element(values.begin(), values.begin() + std::ptrdiff_t(at), values.end());
    return double(values[at]);
}

void PinTo(int firstCpu, int lastCpu) {
    cpu_set_t set;
    CPU_ZERO(&set);
    for (int c = firstCpu; c <= lastCpu; ++c)
        CPU_SET(c, &set);
    sched_setaffinity(0, sizeof set, &set);
}

// One generator process and what it has said.
struct TWorker {
    std::unique_ptr<QProcess> Process;
    QByteArray Output;
    int Seated = -1;
    bool Done = false;
    long Moves = 0;
    double Cpu = 0;
    bool Armed = false;   // ready to come back after a restart
    int64_t ServedNs = 0; // every table of it served again after the restart
};

// Reads the lines a worker has written so far.
void ReadWorker(TWorker& w, std::vector<float>& latenciesMs) {
    w.Output.append(w.Process->readAllStandardOutput());
    int end;
    while ((end = w.Output.indexOf('\n')) >= 0) {
        const QByteArray line = w.Output.left(end);
        w.Output.remove(0, end + 1);
        if (line == "armed") {
            w.Armed = true;
        } else if (line.startsWith("served ")) {
            w.ServedNs = line.split(' ').value(2).toLongLong();
        } else if (line.startsWith("seated ")) {
            w.Seated = line.mid(7).toInt();
        } else if (line.startsWith("result ")) {
            w.Done = true;
            for (const QByteArray& field : line.mid(7).split(' ')) {
                if (field.startsWith("moves=")) w.Moves = field.mid(6).toLong();
                if (field.startsWith("cpu=")) w.Cpu = field.mid(4).toDouble();
            }
        } else if (!line.isEmpty()) {
            latenciesMs.push_back(line.toFloat());
        }
    }
}

// Handles events until the condition holds or the time is up.
bool Await(const std::function<bool()>& condition, int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    QTimer tick;
    tick.start(50);
    while (!condition()) {
        if (clock.elapsed() > timeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// One run of the bench: a server, its generators, and what they measured.
struct TRunSettings {
    int Tables = 0;
    int StrongTables = 0; // beside the quick ones: one client and two strong computers each
    int Seconds = 0;
    int MoveMs = 0;
    int ComputerPaceMs = 0;
    int Generators = 0;    // 0: one per 250 tables
    int ServerWorkers = 0; // the server's --workers; 0: its default
    bool Tls = false;
    bool Qt = false; // the Qt generators (TNetPlayer) instead of the epoll one
    bool Pin = false;
    int ServerCores = 1; // pinned: the first ones; the generators get the others
    QString ServerProgram;
    QString State; // the server keeps its tables in an SQLite database here; empty: no store
    QString Store; // or in this PostgreSQL database (postgresql://...)
    // After the measured time the server gets SIGTERM and is started again
    // on the same store and port; the clients come back to their seats.
    bool Restart = false;
    int RestartCores = 1; // pinned: the restarted server's, the first ones
    qint64 StorePid = 0;  // the database server's process, whose CPU counts with the server's
};

struct TRunResult {
    bool Ok = false;
    double SeenP50 = 0;
    double SeenP99 = 0;
    double CoreShare = 0;
    qint64 RssIdle = 0;
    qint64 RssPlaying = 0;
    qint64 RssAfter = 0;
};

TRunResult RunLoad(const TRunSettings& run, const QString& label) {
    TRunResult result;
    const int cpus = int(sysconf(_SC_NPROCESSORS_ONLN));
    const int tables = run.Tables;
    const int moveMs = run.MoveMs;
    const int seconds = run.Seconds;
    const int workerCount = std::clamp(run.Generators > 0 ? run.Generators : (tables + 249) / 250,
                                       1, std::max(1, tables));

    QStringList serverArgs{"--listen",
                           "127.0.0.1",
                           "--port",
                           "0",
                           "--quiet",
                           "--max-messages-per-second",
                           "100000",
                           "--max-new-tables-per-minute",
                           "1000000",
                           "--max-connections",
                           "100000",
                           "--max-connections-per-address",
                           "100000",
                           "--max-tables",
                           "100000",
                           "--computer-pace-ms",
                           QString::number(run.ComputerPaceMs),
                           "--stats"};
    if (run.ServerWorkers > 0) serverArgs << "--workers" << QString::number(run.ServerWorkers);
    if (!run.Store.isEmpty())
        serverArgs << "--store" << run.Store;
    else if (!run.State.isEmpty())
        serverArgs << "--state" << run.State;
    else
        serverArgs << "--no-store";
    // A certificate for this run only: an EC key, whose handshakes cost less than RSA's.
    QTemporaryDir certDir;
    const QString cert = certDir.filePath("cert.pem");
    if (run.Tls) {
        QProcess openssl;
        openssl.start("openssl",
                      {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                       "-nodes", "-keyout", certDir.filePath("key.pem"), "-out", cert, "-days", "1",
                       "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"});
        if (!openssl.waitForFinished(60000) || openssl.exitCode() != 0) {
            std::fprintf(stderr, "openssl could not make a certificate\n");
            return result;
        }
        serverArgs << "--tls-cert" << cert << "--tls-key" << certDir.filePath("key.pem");
    }

    // The server inherits this process's cores; the generators then get the others.
    const int serverCores = run.ServerCores;
    const bool pin = run.Pin && cpus > serverCores;
    // The generators keep off the cores the restarted server gets as well.
    const int restartCores = run.Restart ? std::min(run.RestartCores, cpus - 1) : serverCores;
    const int generatorsFrom = std::max(serverCores, restartCores);
    if (pin) PinTo(0, serverCores - 1);
    auto server = std::make_unique<QProcess>();
    server->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    server->start(run.ServerProgram, serverArgs);
    if (pin) PinTo(generatorsFrom, cpus - 1);
    if (!server->waitForReadyRead(30000)) {
        std::fprintf(stderr, "voru-server did not start\n");
        return result;
    }
    const QString line = QString::fromUtf8(server->readLine()).trimmed();
    const QString url = line.mid(QString("listening on ").size());
    const int port = QUrl(url).port();
    qint64 pid = server->processId();
    const qint64 rssIdle = RssKiB(pid);

    QElapsedTimer clock;
    clock.start();
    std::vector<float> latenciesMs;
    std::vector<TWorker> workers(static_cast<std::size_t>(workerCount + (run.StrongTables > 0)));
    const int bound = seconds + std::max(moveMs, 500) / 1000 + 180;
    const QString program = QCoreApplication::applicationFilePath();
    for (std::size_t i = 0; i < workers.size(); ++i) {
        const bool strong = int(i) == workerCount;
        const int first = strong ? tables : tables * int(i) / workerCount;
        const int count = strong ? run.StrongTables : tables * int(i + 1) / workerCount - first;
        TWorker& w = workers[i];
        w.Process = std::make_unique<QProcess>();
        w.Process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QObject::connect(w.Process.get(), &QProcess::readyReadStandardOutput,
                         [&w, &latenciesMs] { ReadWorker(w, latenciesMs); });
        QStringList args{"--worker",
                         "--url",
                         url,
                         "--tables",
                         QString::number(count),
                         "--first-table",
                         QString::number(first),
                         "--all-tables",
                         QString::number(tables + run.StrongTables),
                         "--move-ms",
                         QString::number(moveMs),
                         "--bound-s",
                         QString::number(bound),
                         "--ca-cert",
                         run.Tls ? cert : QString()};
        if (run.Qt && !strong) args << "--qt-client";
        if (strong) args << "--strong";
        w.Process->start(program, args);
    }
    const auto all = [&](const std::function<bool(const TWorker&)>& test) {
        return std::all_of(workers.begin(), workers.end(), test);
    };
    Await([&] { return all([](const TWorker& w) { return w.Seated >= 0; }); }, 90000);
    int seated = 0;
    for (const TWorker& w : workers)
        seated += std::max(0, w.Seated);
    const qint64 rssConnected = RssKiB(pid);
    const double connectSeconds = double(clock.elapsed()) / 1000;

    // Warm up one pause, then measure.
    QElapsedTimer warmUp;
    warmUp.start();
    Await([&] { return warmUp.elapsed() >= std::max(moveMs, 500); }, 600000);
    for (TWorker& w : workers)
        w.Process->write("measure\n");
    const double cpuStart = CpuSeconds(pid);
    const double busyStart = MachineBusySeconds();
    const double storeCpuStart = run.StorePid > 0 ? TreeCpuSeconds(run.StorePid) : 0;
    const double commitsStart = MetricsValue(port, "voru_store_commits_total");
    const double commitSecondsStart = MetricsValue(port, "voru_store_commit_seconds_total");
    QElapsedTimer measured;
    measured.start();
    Await([&] { return measured.elapsed() >= seconds * 1000; }, 600000);
    const double cpu = CpuSeconds(pid) - cpuStart;
    const double busy = MachineBusySeconds() - busyStart;
    const double measuredSeconds = double(measured.elapsed()) / 1000;
    const double storeCpu = run.StorePid > 0 ? TreeCpuSeconds(run.StorePid) - storeCpuStart : 0;
    const double commits = MetricsValue(port, "voru_store_commits_total") - commitsStart;
    const double commitSeconds =
        MetricsValue(port, "voru_store_commit_seconds_total") - commitSecondsStart;
    const qint64 rssPlaying = RssKiB(pid);
    if (run.Restart) {
        // SIGTERM in mid-game, then the same server again on the same store
        // and port: the time until every table is served again, that is
        // until each of its three seats has resumed and has its state.
        for (TWorker& w : workers)
            w.Process->write("restart\n");
        Await([&] { return all([](const TWorker& w) { return w.Armed; }); }, 10000);
        const int64_t termNs = WallNs();
        server->terminate();
        server->waitForFinished(60000);
        const int64_t exitNs = WallNs();
        QStringList again = serverArgs;
        again[again.indexOf("--port") + 1] = QString::number(port);
        server = std::make_unique<QProcess>();
        server->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        if (pin) PinTo(0, restartCores - 1);
        server->start(run.ServerProgram, again);
        if (pin) PinTo(generatorsFrom, cpus - 1);
        const bool listening = server->waitForReadyRead(60000);
        const int64_t listenNs = WallNs();
        pid = server->processId();
        // The server's CPU while its clients come back: all of it, and its
        // event loop's (the main thread's) apart.
        const double cpuAtListen = CpuSeconds(pid), loopCpuAtListen = CpuSeconds(pid, pid);
        const double overflowsAtListen = ListenOverflows();
        const bool served =
            listening &&
            Await([&] { return all([](const TWorker& w) { return w.ServedNs > 0; }); }, 60000);
        const double returnCpu = CpuSeconds(pid) - cpuAtListen;
        const double returnLoopCpu = CpuSeconds(pid, pid) - loopCpuAtListen;
        const double overflows = ListenOverflows() - overflowsAtListen;
        int64_t servedNs = 0;
        for (const TWorker& w : workers)
            servedNs = std::max(servedNs, w.ServedNs);
        const auto ms = [](int64_t from, int64_t to) { return double(to - from) / 1e6; };
        std::printf("%srestart tables=%d cores=%d all_served=%s stop_ms=%.0f "
                    "start_to_listening_ms=%.0f "
                    "listening_to_all_served_ms=%.0f sigterm_to_all_served_ms=%.0f "
                    "start_to_all_served_ms=%.0f return_cpu_ms=%.0f return_loop_cpu_ms=%.0f "
                    "listen_overflows=%.0f\n",
                    label.isEmpty() ? "" : (label + " ").toUtf8().constData(), tables,
                    pin ? restartCores : cpus, served ? "yes" : "no", ms(termNs, exitNs),
                    ms(exitNs, listenNs), served ? ms(listenNs, servedNs) : -1.0,
                    served ? ms(termNs, servedNs) : -1.0, served ? ms(exitNs, servedNs) : -1.0,
                    returnCpu * 1000, returnLoopCpu * 1000, overflows);
        std::fflush(stdout);
    }
    for (TWorker& w : workers)
        w.Process->write("stop\n");
    Await([&] { return all([](const TWorker& w) { return w.Done; }); }, 60000);
    for (TWorker& w : workers) {
        w.Process->closeWriteChannel();
        if (!w.Process->waitForFinished(10000)) w.Process->kill();
    }
    // The server after the run, its clients gone: what it keeps of the play
    // (the decisions that ran as the clients left end first).
    QElapsedTimer settle;
    settle.start();
    Await([&] { return settle.elapsed() >= 3000; }, 10000);
    const qint64 rssAfter = RssKiB(pid);
    server->terminate();
    server->waitForFinished(60000);

    long moves = 0;
    double generatorCpu = 0;
    for (const TWorker& w : workers) {
        moves += w.Moves;
        generatorCpu += w.Cpu;
    }
    const QByteArray prefix = label.isEmpty() ? QByteArray() : (label + " ").toUtf8();
    std::printf("%stables=%d strong_tables=%d connections=%d seated=%d move_ms=%d "
                "computer_pace_ms=%d tls=%s client=%s generators=%d pinned=%s connect_s=%.1f "
                "measured_s=%.1f\n",
                prefix.constData(), tables, run.StrongTables, 3 * tables + run.StrongTables, seated,
                moveMs, run.ComputerPaceMs, run.Tls ? "yes" : "no", run.Qt ? "qt" : "epoll",
                int(workers.size()), pin ? "yes" : "no", connectSeconds, measuredSeconds);
    std::printf("%sserver_cpu_s=%.2f cpu_per_table_ms_per_s=%.3f core_share=%.1f%%\n",
                prefix.constData(), cpu, 1000 * cpu / measuredSeconds / tables,
                100 * cpu / measuredSeconds);
    std::printf("%sgenerators_core_share=%.1f%% others_on_machine_core_share=%.1f%% of %d cores\n",
                prefix.constData(), 100 * generatorCpu / measuredSeconds,
                100 * std::max(0.0, busy - cpu - generatorCpu) / measuredSeconds, cpus);
    std::printf("%sserver_rss_kib idle=%lld connected=%lld playing=%lld after=%lld "
                "per_connection_kib=%.1f per_table_kib=%.1f\n",
                prefix.constData(), rssIdle, rssConnected, rssPlaying, rssAfter,
                double(rssConnected - rssIdle) / (3.0 * tables),
                double(rssPlaying - rssIdle) / tables);
    std::printf("%smoves=%ld moves_per_s=%.0f moves_per_cpu_s=%.0f\n", prefix.constData(), moves,
                double(moves) / measuredSeconds, cpu > 0 ? double(moves) / cpu : 0.0);
    const std::size_t samples = latenciesMs.size();
    result.SeenP50 = Percentile(latenciesMs, 0.5);
    result.SeenP99 = Percentile(latenciesMs, 0.99);
    const double max = latenciesMs.empty()
                           ? 0.0
                           : double(*std::max_element(latenciesMs.begin(), latenciesMs.end()));
    std::printf("%sseen_by_others_ms p50=%.3f p99=%.3f max=%.3f samples=%zu\n", prefix.constData(),
                result.SeenP50, result.SeenP99, max, samples);
    if (commitsStart >= 0)
        std::printf("%sstore commits=%.0f commits_per_s=%.1f commit_ms_mean=%.3f "
                    "commit_core_share=%.1f%% sqlite_folder_bytes=%lld\n",
                    prefix.constData(), commits, commits / measuredSeconds,
                    commits > 0 ? 1000 * commitSeconds / commits : 0.0,
                    100 * commitSeconds / measuredSeconds,
                    run.State.isEmpty() ? -1LL : static_cast<long long>(FolderBytes(run.State)));
    if (run.StorePid > 0)
        std::printf(
            "%sdatabase_server_cpu_s=%.2f core_share=%.1f%% with_server core_share=%.1f%%\n",
            prefix.constData(), storeCpu, 100 * storeCpu / measuredSeconds,
            100 * (cpu + storeCpu) / measuredSeconds);
    std::fflush(stdout);
    result.CoreShare = 100 * cpu / measuredSeconds;
    result.RssIdle = rssIdle;
    result.RssPlaying = rssPlaying;
    result.RssAfter = rssAfter;
    result.Ok = seated > 0 && samples > 0;
    return result;
}

} // namespace

int main(int argc, char** argv) {
    // A generator holds hundreds of sockets, as the server does.
    QCoreApplication::setEventDispatcher(new TEpollDispatcher);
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
    const QCommandLineOption workersOption(
        "workers", "Generator processes (default: one per 250 tables).", "W", "0");
    const QCommandLineOption strongOption(
        "strong-tables",
        "Tables of one client and two strong computers of the server beside the N quick tables "
        "(default 0).",
        "S", "0");
    const QCommandLineOption besideOption(
        "beside-strong",
        "Runs twice, without and then with S tables of strong computers beside the N quick "
        "tables, and compares the quick tables' latency.",
        "S");
    const QCommandLineOption paceOption(
        "computer-pace-ms", "The server computers' pause before each move (default 100).", "MS",
        "100");
    const QCommandLineOption serverWorkersOption(
        "server-workers", "The server's threads for the computers (default: the server's).", "N",
        "0");
    const QCommandLineOption qtOption(
        "qt-client", "Plays the quick tables with the Qt network player (TNetPlayer) instead of "
                     "the epoll generator; always so with --tls.");
    const QCommandLineOption tlsOption(
        "tls", "The server speaks TLS (wss://) with a certificate made for the run by openssl.");
    const QCommandLineOption noPinOption(
        "no-pin", "Leaves the server and the generators on any core the system picks.");
    const QCommandLineOption stateOption(
        "state", "The server keeps its tables in an SQLite database in DIR (default: no store).",
        "DIR");
    const QCommandLineOption storeOption(
        "store", "The server keeps its tables in this PostgreSQL database (postgresql://...).",
        "URL");
    const QCommandLineOption restartOption(
        "restart", "After the measured time, stops the server with SIGTERM, starts it again on "
                   "the same store, and measures the time until every table is served again.");
    const QCommandLineOption restartCoresOption(
        "restart-cores",
        "The cores the server started again after the restart may use (default 1, as the "
        "server of the measured load): its connection intake uses the ones beside its event "
        "loop's. The generators keep off them from the start.",
        "N", "1");
    const QCommandLineOption storePidOption(
        "store-pid",
        "The database server's process (PostgreSQL's postmaster): its CPU and its children's "
        "is reported beside the server's.",
        "PID", "0");
    const QCommandLineOption serverOption("server-program", "The voru-server program.", "PATH",
                                          QCoreApplication::applicationDirPath() +
                                              "/../bin/voru-server");
    // The generators' side, started by the process above.
    const QCommandLineOption workerOption("worker", "Runs as one generator process.");
    const QCommandLineOption urlOption("url", "The server (worker).", "URL");
    const QCommandLineOption firstOption("first-table", "The worker's first table.", "T", "0");
    const QCommandLineOption allOption("all-tables", "Tables of all workers.", "N", "0");
    const QCommandLineOption boundOption("bound-s", "The worker's time bound.", "S", "600");
    const QCommandLineOption caOption("ca-cert", "The certificate to trust (worker).", "PEM");
    const QCommandLineOption strongWorkerOption("strong", "Seats strong computers (worker).");
    parser.addOptions({storeOption, restartOption, restartCoresOption, storePidOption});
    parser.addOptions({stateOption,         tablesOption, secondsOption, moveOption,
                       workersOption,       strongOption, besideOption,  paceOption,
                       serverWorkersOption, qtOption,     noPinOption,   serverOption,
                       tlsOption,           workerOption, urlOption,     firstOption,
                       allOption,           boundOption,  caOption,      strongWorkerOption});
    parser.process(app);

    // Three connections a table in the generators, as many in the server.
    rlimit files{};
    getrlimit(RLIMIT_NOFILE, &files);
    files.rlim_cur = files.rlim_max;
    setrlimit(RLIMIT_NOFILE, &files);

    if (parser.isSet(workerOption)) {
        TWorkerOptions options;
        options.Server = QUrl(parser.value(urlOption));
        options.FirstTable = parser.value(firstOption).toInt();
        options.Tables = parser.value(tablesOption).toInt();
        options.AllTables = parser.value(allOption).toInt();
        options.MoveMs = parser.value(moveOption).toInt();
        options.BoundSeconds = parser.value(boundOption).toInt();
        options.CaCert = parser.value(caOption);
        options.Strong = parser.isSet(strongWorkerOption);
        if (parser.isSet(qtOption) || !options.CaCert.isEmpty()) return RunLoadWorker(options);
        return RunEpollLoadWorker(options);
    }

    TRunSettings run;
    run.Tables = parser.value(tablesOption).toInt();
    run.StrongTables = parser.value(strongOption).toInt();
    run.Seconds = parser.value(secondsOption).toInt();
    run.MoveMs = parser.value(moveOption).toInt();
    run.ComputerPaceMs = parser.value(paceOption).toInt();
    run.Generators = parser.value(workersOption).toInt();
    run.ServerWorkers = parser.value(serverWorkersOption).toInt();
    run.Tls = parser.isSet(tlsOption);
    run.Qt = parser.isSet(qtOption) || run.Tls;
    run.Pin = int(sysconf(_SC_NPROCESSORS_ONLN)) >= 2 && !parser.isSet(noPinOption);
    run.ServerProgram = parser.value(serverOption);
    run.State = parser.value(stateOption);
    run.Store = parser.value(storeOption);
    run.Restart = parser.isSet(restartOption);
    run.RestartCores = std::max(1, parser.value(restartCoresOption).toInt());
    run.StorePid = parser.value(storePidOption).toLongLong();
    // Beside strong computers the server's workers get every core but the
    // generators' one, in both runs of a comparison alike.
    if (run.StrongTables > 0 || parser.isSet(besideOption))
        run.ServerCores = std::max(1, int(sysconf(_SC_NPROCESSORS_ONLN)) - 1);
    if (!parser.isSet(besideOption)) return RunLoad(run, QString()).Ok ? 0 : 1;

    // Side by side: the quick tables alone, then beside the strong ones.
    run.StrongTables = 0;
    const TRunResult alone = RunLoad(run, "alone");
    run.StrongTables = parser.value(besideOption).toInt();
    const TRunResult beside = RunLoad(run, "beside_strong");
    std::printf("quick_tables_seen_ms p50 alone=%.3f beside_strong=%.3f p99 alone=%.3f "
                "beside_strong=%.3f p99_difference=%.3f\n",
                alone.SeenP50, beside.SeenP50, alone.SeenP99, beside.SeenP99,
                beside.SeenP99 - alone.SeenP99);
    std::printf("server_rss_mib beside_strong idle=%.1f playing=%.1f after=%.1f\n",
                double(beside.RssIdle) / 1024, double(beside.RssPlaying) / 1024,
                double(beside.RssAfter) / 1024);
    return alone.Ok && beside.Ok ? 0 : 1;
}
