// voru-frame-bytes: what the game server sends a seat per deal under
// protocol versions 1 and 2, at the first deals and at deal 1,000, and the
// server's memory per connection with thousands of idle connections. On
// loopback only; it starts voru-server as a process of its own, its counts
// and its time are bounded, and it stops by itself.
//
//   voru-frame-bytes --deals 1000 --connections 3000
//
// Bytes are the text of the frames a seat receives (without the few bytes of
// each WebSocket frame's header), counted by deal: deal k is every frame that
// came while the seat's state showed deal k (a deal passed by all is a deal;
// the frames of joining, before the first deal, are deal 0).

#include "ai/Strategy.h"
#include "player/NetPlayer.h"
#include "server/EpollDispatcher.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QTimer>
#include <QWebSocket>
#include <array>
#include <cstdio>
#include <functional>
#include <memory>
#include <sys/resource.h>
#include <vector>

namespace {

qint64 RssKiB(qint64 pid) {
    QFile f(QString("/proc/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').first().toLongLong();
    return 0;
}

// The CPU seconds of a process's main thread so far, to the nanosecond
// (/proc's schedstat; the server does its work on that thread).
double CpuSeconds(qint64 pid) {
    QFile f(QString("/proc/%1/schedstat").arg(pid));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    return f.readAll().split(' ').first().toDouble() / 1e9;
}

// Handles events until the condition holds; false after timeoutMs.
bool WaitUntil(const std::function<bool()>& condition, int timeoutMs) {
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

class TServer {
  public:
    // tls: the server speaks TLS with a certificate made for the run by
    // openssl, which Ssl trusts.
    explicit TServer(const QString& program, bool tls = false) {
        Process.setProgram(program);
        QStringList args = {"--port",
                            "0",
                            "--seed",
                            "5",
                            "--computer-pace-ms",
                            "0",
                            "--max-messages-per-second",
                            "100000",
                            "--max-new-tables-per-minute",
                            "100000",
                            "--max-connections",
                            "100000",
                            "--max-connections-per-address",
                            "100000",
                            "--grace",
                            "600",
                            "--state",
                            State.path(),
                            "--quiet"};
        if (tls) {
            const QString cert = State.filePath("cert.pem"), key = State.filePath("key.pem");
            QProcess openssl;
            openssl.start("openssl", {"req", "-x509", "-newkey", "ec", "-pkeyopt",
                                      "ec_paramgen_curve:prime256v1", "-nodes", "-keyout", key,
                                      "-out", cert, "-days", "1", "-subj", "/CN=127.0.0.1",
                                      "-addext", "subjectAltName=IP:127.0.0.1"});
            if (!openssl.waitForFinished(60000) || openssl.exitCode() != 0) {
                std::fprintf(stderr, "openssl could not make a certificate\n");
                return;
            }
            args << "--tls-cert" << cert << "--tls-key" << key;
            Ssl.addCaCertificates(QSslCertificate::fromPath(cert));
        }
        Process.setArguments(args);
        Process.start();
        QString line;
        WaitUntil(
            [&] {
                line += QString::fromUtf8(Process.readAllStandardOutput());
                return line.contains('\n') || Process.state() == QProcess::NotRunning;
            },
            20000);
        const QString prefix = "listening on ";
        if (line.startsWith(prefix)) Url = QUrl(line.mid(prefix.size()).trimmed());
    }
    ~TServer() {
        Process.terminate();
        if (!Process.waitForFinished(10000)) Process.kill();
    }
    qint64 Pid() const { return Process.processId(); }
    // A store of its own: no tables of an earlier run, no other server's lock.
    QTemporaryDir State;
    QProcess Process;
    QUrl Url;
    QSslConfiguration Ssl = QSslConfiguration::defaultConfiguration();
};

struct TDealCount {
    qint64 Bytes = 0;
    int Frames = 0;
};

// Three network players at one table; what seat 1 receives, by deal.
class TCountedTable {
  public:
    TCountedTable(const QUrl& url, int version, uint64_t seed) {
        for (int p = 1; p <= 3; ++p) {
            Players[p] = std::make_unique<TNetPlayer>(MakeStrategy(TLevel::Random, seed + p), 0);
            Players[p]->SetProtocolVersion(version);
            Players[p]->SetReconnect(40, 100);
            Players[p]->OnDone = [this](int) { Failed = true; };
        }
        // The deal as the frames before this one made it.
        Players[1]->OnFrame = [this](const QByteArray& frame) {
            Deal = std::size_t(Players[1]->LastState()["dealNumber"].toInt());
            if (Deals.size() <= Deal) Deals.resize(Deal + 1);
            Deals[Deal].Bytes += frame.size();
            if (qEnvironmentVariableIsSet("DUMP") && Deal > 29)
                std::fprintf(stderr, "%zu %s\n", Deal, frame.left(120).constData());
            ++Deals[Deal].Frames;
        };
        Players[1]->OnTableCreated = [this, url](const QString& code, const QString&) {
            Players[2]->Start(url, "B", code);
            Players[3]->Start(url, "C", code);
        };
        Players[1]->Start(url, "A", QString());
    }
    // The players connect again under version, taking their seats back.
    void Switch(int version) {
        for (int p = 1; p <= 3; ++p) {
            Players[p]->SetProtocolVersion(version);
            Players[p]->DropConnection();
        }
    }
    void Stop() {
        for (int p = 1; p <= 3; ++p)
            Players[p]->Stop(0);
    }
    std::unique_ptr<TNetPlayer> Players[4];
    std::vector<TDealCount> Deals;
    std::size_t Deal = 0;
    bool Failed = false;
};

// The server's CPU seconds over deals 1 to 20 of table.
double ServerCpuOverDeals(const TServer& server, const TCountedTable& table) {
    WaitUntil([&] { return table.Deal >= 1 || table.Failed; }, 30000);
    const double start = CpuSeconds(server.Pid());
    WaitUntil([&] { return table.Deal >= 21 || table.Failed; }, 120000);
    return CpuSeconds(server.Pid()) - start;
}

struct TMemory {
    double GreetedKiB = 0; // per connection that said hello
    double SeatedKiB = 0;  // per connection seated at a table in its first deal
};

// K raw connections that greet the server under version and wait; then, in
// threes, sit at tables whose first deal is dealt; the server's resident
// memory per connection at each point.
TMemory MemoryPerConnection(const QString& program, int version, int count, bool tls) {
    TServer server(program, tls);
    TMemory m;
    if (server.Url.isEmpty()) return m;
    count -= count % 3;
    // Settled: the server's own start is behind it.
    WaitUntil([] { return false; }, 500);
    const qint64 idle = RssKiB(server.Pid());
    std::vector<std::unique_ptr<QWebSocket>> sockets;
    std::vector<char> dealt(static_cast<std::size_t>(count));
    std::vector<int> dealer(static_cast<std::size_t>(count / 3)), tableJoins(dealer.size());
    int welcomes = 0, joins = 0, deals = 0;
    for (int i = 0; i < count; ++i) {
        auto socket = std::make_unique<QWebSocket>();
        QWebSocket* s = socket.get();
        if (tls) s->setSslConfiguration(server.Ssl);
        QObject::connect(s, &QWebSocket::connected, [s, version] {
            s->sendTextMessage(QString(R"({"type":"hello","version":%1})").arg(version));
        });
        QObject::connect(s, &QWebSocket::textMessageReceived, [&, i](const QString& text) {
            const QJsonObject f = QJsonDocument::fromJson(text.toUtf8()).object();
            const QString type = f["type"].toString();
            if (type == "welcome") {
                ++welcomes;
            } else if (type == "tableCreated") {
                for (int k = 0; k < 3; ++k)
                    sockets[std::size_t(i + k)]->sendTextMessage(
                        QString(R"({"type":"join","code":"%1","name":"P"})")
                            .arg(f["code"].toString()));
            } else if (type == "joined") {
                ++joins;
                // The dealer (seat 2) deals once the table is full. The three
                // joins of a table may come in any order (over TLS they do).
                const std::size_t table = std::size_t(i / 3);
                if (f["seat"].toInt() == 2) dealer[table] = i;
                if (++tableJoins[table] == 3)
                    sockets[std::size_t(dealer[table])]->sendTextMessage(R"({"type":"deal"})");
            } else if ((type == "state" || type.isEmpty()) && text.contains("\"hand\"") &&
                       !dealt[std::size_t(i)]) {
                dealt[std::size_t(i)] = 1;
                ++deals;
            }
        });
        s->open(server.Url);
        sockets.push_back(std::move(socket));
        // Not all at once: the listen queue stays short.
        if (i % 200 == 199) WaitUntil([&] { return welcomes > i - 100; }, 30000);
    }
    WaitUntil([&] { return welcomes == count; }, 60000);
    WaitUntil([] { return false; }, 500);
    const qint64 greeted = RssKiB(server.Pid());
    for (int i = 0; i < count; i += 3)
        sockets[std::size_t(i)]->sendTextMessage(R"({"type":"newTable"})");
    WaitUntil([&] { return joins == count && deals == count; }, 60000);
    WaitUntil([] { return false; }, 500);
    const qint64 seated = RssKiB(server.Pid());
    if (welcomes == count) m.GreetedKiB = double(greeted - idle) / count;
    if (deals == count) m.SeatedKiB = double(seated - idle) / count;
    std::fprintf(stderr,
                 "version %d: %d connections; rss idle %lld KiB, greeted %lld, seated %lld\n",
                 version, count, idle, greeted, seated);
    for (auto& s : sockets)
        s->abort();
    return m;
}

// One line of the table: the deals from..to of one run, those played out
// and those passed by all apart (a passed deal is a handful of frames).
void PrintDeals(const char* version, const std::vector<TDealCount>& deals, std::size_t from,
                std::size_t to) {
    double playedBytes = 0, playedFrames = 0, passedBytes = 0;
    int played = 0, passed = 0;
    qint64 most = 0;
    for (std::size_t d = from; d <= to && d < deals.size(); ++d) {
        if (deals[d].Frames > 10) {
            ++played;
            playedBytes += double(deals[d].Bytes);
            playedFrames += deals[d].Frames;
            most = std::max(most, deals[d].Bytes);
        } else {
            ++passed;
            passedBytes += double(deals[d].Bytes);
        }
    }
    std::printf("| %s | %zu-%zu | %d | %.0f | %lld | %.1f | %d | %.0f |\n", version, from, to,
                played, played ? playedBytes / played : 0, most, played ? playedFrames / played : 0,
                passed, passed ? passedBytes / passed : 0);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication::setEventDispatcher(new TEpollDispatcher);
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription("What voru-server sends a seat per deal, under protocol "
                                     "versions 1 and 2, and its memory per connection.");
    parser.addHelpOption();
    const QCommandLineOption dealsOption(
        "deals", "Deals of the long table (default 1000, at least 20; 0: none).", "N", "1000");
    const QCommandLineOption connectionsOption(
        "connections", "Idle connections for the memory figures (default 3000; 0: none).", "N",
        "3000");
    const QCommandLineOption serverOption("server-program", "The voru-server program.", "PATH",
                                          QCoreApplication::applicationDirPath() +
                                              "/../bin/voru-server");
    const QCommandLineOption tlsOption(
        "tls", "The memory figures of TLS connections (wss://), beside those of plain ones.");
    parser.addOptions({dealsOption, connectionsOption, serverOption, tlsOption});
    parser.process(app);
    const int dealsAsked = parser.value(dealsOption).toInt();
    const std::size_t deals = std::size_t(std::max(20, dealsAsked));
    const int connections = std::min(20000, parser.value(connectionsOption).toInt());
    const QString program = parser.value(serverOption);

    rlimit files{};
    getrlimit(RLIMIT_NOFILE, &files);
    files.rlim_cur = files.rlim_max;
    setrlimit(RLIMIT_NOFILE, &files);

    if (dealsAsked > 0) {
        std::vector<TDealCount> v1, v2, v1Late;
        std::size_t switchedAt = 0, earlyDeals = 0;
        double cpu1 = 0, cpu2 = 0;
        {
            TServer server(program);
            if (server.Url.isEmpty()) {
                std::fprintf(stderr, "voru-frame-bytes: %s did not start\n", qPrintable(program));
                return 1;
            }
            // Version 1 from the start, for 100 deals; then version 2 from the
            // start for the long run, and version 1 again for two deals. A deal
            // is done when the next has begun.
            earlyDeals = std::min<std::size_t>(100, deals);
            {
                TCountedTable early(server.Url, 1, 100);
                cpu1 = ServerCpuOverDeals(server, early);
                WaitUntil([&] { return early.Deal > earlyDeals || early.Failed; }, 300000);
                early.Stop();
                v1 = early.Deals;
            }
            TCountedTable late(server.Url, 2, 200);
            cpu2 = ServerCpuOverDeals(server, late);
            const bool played = WaitUntil([&] { return late.Deal > deals || late.Failed; }, 600000);
            v2 = late.Deals;
            if (!played || late.Failed || v1.size() <= earlyDeals) {
                std::fprintf(stderr, "voru-frame-bytes: the tables did not play their deals\n");
                return 1;
            }
            late.Switch(1);
            switchedAt = late.Deal;
            WaitUntil([&] { return late.Deal > switchedAt + 5 || late.Failed; }, 120000);
            late.Stop();
            v1Late = late.Deals;
        }
        std::printf("| version | deals | played | bytes per played deal | most | frames per "
                    "played deal | passed | bytes per passed deal |\n");
        std::printf("|---|---|---:|---:|---:|---:|---:|---:|\n");
        PrintDeals("1", v1, 1, 20);
        PrintDeals("1", v1, earlyDeals - 19, earlyDeals);
        PrintDeals("2", v2, 1, 20);
        PrintDeals("2", v2, deals - 19, deals);
        // The deal of the switch holds the new connections' whole states.
        PrintDeals("1, after the deals of 2", v1Late, switchedAt + 1, switchedAt + 5);
        std::printf(
            "\nServer CPU per deal over deals 1-20: version 1 %.2f ms, version 2 %.2f ms.\n",
            cpu1 * 1000 / 20, cpu2 * 1000 / 20);
        std::printf("The switch to version 1 at deal %zu: %lld bytes in %d frames to seat 1.\n",
                    switchedAt, v1Late[switchedAt].Bytes, v1Late[switchedAt].Frames);
    }

    if (connections > 0) {
        std::printf("\n| version | connections | KiB per greeted connection | KiB per seated "
                    "connection |\n|---|---:|---:|---:|\n");
        for (const bool tls : {false, true}) {
            if (tls && !parser.isSet(tlsOption)) continue;
            for (int version : {1, 2}) {
                const TMemory m = MemoryPerConnection(program, version, connections, tls);
                std::printf("| %d%s | %d | %.1f | %.1f |\n", version, tls ? ", TLS" : "",
                            connections, m.GreetedKiB, m.SeatedKiB);
            }
        }
    }
    return 0;
}
