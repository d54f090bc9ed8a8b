/*
 * Runs a whole generator process on one Qt event loop: the tables are built first, and nothing
 * plays until the loop starts. Player callbacks then record moves and delays into locals of the
 * worker function, while a notifier on stdin switches the measuring on and off. The result is
 * printed after the loop has ended, and only when it ended through "stop".
 */
#include "server_load_worker.h"

#include "player/NetPlayer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSocketNotifier>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTimer>
#include <cstdio>
#include <memory>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {

// User and system time of the whole process, all threads together, so only the difference of two
// calls tells the cost of a span.
double OwnCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return double(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Callbacks keep a raw pointer to a table, so each lives on the heap and stays put as the vector
// grows. Players is indexed by seat, 1 to 3; entry 0 stays empty.
struct TBenchTable {
    std::unique_ptr<TNetPlayer> Players[4];
    // The last move sent at this table, and which other seats have seen a state since.
    qint64 MoveSentNs = -1;
    int Mover = 0;
    bool Seen[4] = {};
};

} // namespace

int RunLoadWorker(const TWorkerOptions& options) {
    QElapsedTimer clock;
    clock.start();
    std::vector<std::unique_ptr<TBenchTable>> all;
    std::vector<float> latenciesMs;
    long moves = 0;
    bool measuring = false;
    double cpuStart = 0;
    double cpu = 0;
    const QUrl url = options.Server;
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    if (!options.CaCert.isEmpty()) ssl.addCaCertificates(QSslCertificate::fromPath(options.CaCert));
    for (int t = options.FirstTable; t < options.FirstTable + options.Tables; ++t) {
        auto table = std::make_unique<TBenchTable>();
        TBenchTable* tb = table.get();
        for (int p = 1; p <= 3; ++p) {
            // The seed differs for every seat of every table: table 0 gives 1 to 3, table 1 gives
            // 4 to 6.
            auto player =
                std::make_unique<TNetPlayer>(MakeStrategy(TLevel::Random, uint64_t(t * 3 + p)), 0);
            player->SetThinkMs(options.MoveMs);
            player->SetReconnect(0, 0);
            player->SetSslConfiguration(ssl);
            player->OnMoveSent = [&, tb, p](const QJsonObject&) {
                if (!measuring) return;
                ++moves;
                tb->MoveSentNs = clock.nsecsElapsed();
                tb->Mover = p;
                for (bool& s : tb->Seen)
                    s = false;
            };
            player->OnFrame = [&, tb, p](const QByteArray& frame) {
                // Only the first matching frame at each seat other than the mover's counts, so a
                // move yields at most two samples. Before the first measured move MoveSentNs is -1
                // and every frame is passed over.
                if (tb->MoveSentNs < 0 || p == tb->Mover || tb->Seen[p] ||
                    // a state, or a change (no type)
                    (!frame.contains("\"state\"") && frame.contains("\"type\"")))
                    return;
                tb->Seen[p] = true;
                if (measuring)
                    latenciesMs.push_back(
                        float(double(clock.nsecsElapsed() - tb->MoveSentNs) / 1e6));
            };
            tb->Players[p] = std::move(player);
        }
        // The other two can join only once the server has given the table its code.
        tb->Players[1]->OnTableCreated = [tb, url](const QString& code, const QString&) {
            tb->Players[2]->Start(url, "B", code);
            tb->Players[3]->Start(url, "C", code);
        };
        // The tables start spread over one pause, as the games of many
        // people would be: not all in step.
        const int startMs =
            options.MoveMs > 0 ? int(qint64(t) * options.MoveMs / options.AllTables) : 0;
        // With MoveMs 1000 and AllTables 200, table 50 starts after 250 ms. With MoveMs 0 all
        // start at once.
        QTimer::singleShot(startMs, Qt::PreciseTimer,
                           [tb, url] { tb->Players[1]->Start(url, "A", QString()); });
        all.push_back(std::move(table));
    }

    // Tells the starter once every seat is taken, or after a minute with
    // as many as are.
    bool toldSeated = false;
    QTimer seatCheck;
    const auto tellSeated = [&](bool anyway) {
        int seated = 0;
        for (const auto& tb : all)
            for (int p = 1; p <= 3; ++p)
                seated += tb->Players[p]->Seat() != 0;
        if (toldSeated || (seated < 3 * options.Tables && !anyway)) return;
        toldSeated = true;
        seatCheck.stop();
        std::printf("seated %d\n", seated);
        std::fflush(stdout);
    };
    QObject::connect(&seatCheck, &QTimer::timeout, [&] { tellSeated(clock.elapsed() > 60000); });
    seatCheck.start(20);

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QByteArray pending;
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[256];
        const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
        // End of input and a read error both end the loop with code 1, so no result is printed.
        if (n <= 0) {
            QCoreApplication::exit(1);
            return;
        }
        pending.append(buffer, n);
        int end;
        // One read may bring several lines or part of one: "measure\nst" handles the first and
        // keeps "st" for the next read.
        while ((end = pending.indexOf('\n')) >= 0) {
            const QByteArray line = pending.left(end).trimmed();
            pending.remove(0, end + 1);
            if (line == "measure") {
                measuring = true;
                cpuStart = OwnCpuSeconds();
            } else if (line == "stop") {
                measuring = false;
                cpu = OwnCpuSeconds() - cpuStart;
                QCoreApplication::exit(0);
            }
        }
    });
    // The bound covers seating as well as measuring.
    QTimer::singleShot(options.BoundSeconds * 1000, [] { QCoreApplication::exit(1); });
    const int code = QCoreApplication::exec();
    if (code != 0) return code;
    std::printf("result moves=%ld cpu=%.3f samples=%zu\n", moves, cpu, latenciesMs.size());
    for (float ms : latenciesMs)
        std::printf("%.4f\n", double(ms));
    std::fflush(stdout);
    return 0;
}
