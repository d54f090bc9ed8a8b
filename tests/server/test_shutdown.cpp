// A restart as its clients live through it: SIGTERM closes every connection
// with 1012 (service restart), its close frame written before the process
// ends; the window's connection and voru-player say the restart, come back
// at once (long before their usual pauses would let them) and sit in their
// seats again; a table the server no longer has ends their tries with words
// a person understands. And the server's health and counters for a proxy.

#include "ServerFixture.h"
#include "online/TableConnection.h"
#include "player/NetPlayer.h"

#include <QTcpSocket>
#include <QWebSocketServer>

namespace {

// A WebSocket client written on a TCP socket, so the test reads what the
// server put on the wire: Qt's own client takes close code 1012 for a
// protocol error and hands on 1002.
class TWireClient {
  public:
    explicit TWireClient(quint16 port, const QByteArray& path = "/") {
        QObject::connect(&Socket, &QTcpSocket::readyRead, [this] {
            Buffer += Socket.readAll();
            Parse();
        });
        QObject::connect(&Socket, &QTcpSocket::disconnected, [this] { Closed = true; });
        Socket.connectToHost(QHostAddress::LocalHost, port);
        Socket.write("GET " + path +
                     " HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\n"
                     "Connection: Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
                     "Sec-WebSocket-Version: 13\r\n\r\n");
        Upgraded = WaitForFrames([this] { return HeadDone || Closed; }) && HeadDone;
    }
    void Send(const QJsonObject& message) {
        SendFrame(0x1, QJsonDocument(message).toJson(QJsonDocument::Compact));
    }
    void SendFrame(int opcode, const QByteArray& payload) {
        // Client frames are masked (RFC 6455 5.3); payloads here are short.
        const char mask[4] = {0x1b, 0x2c, 0x3d, 0x4e};
        QByteArray frame;
        frame += char(0x80 | opcode);
        frame += char(0x80 | payload.size());
        frame.append(mask, 4);
        for (qsizetype i = 0; i < payload.size(); ++i)
            frame += char(payload[i] ^ mask[i % 4]);
        Socket.write(frame);
    }
    QJsonObject WaitForType(const QString& type) {
        QJsonObject found;
        WaitForFrames([&] {
            for (; Seen < Texts.size(); ++Seen)
                if (Texts[Seen]["type"] == type) {
                    found = Texts[Seen++];
                    return true;
                }
            return Closed;
        });
        return found;
    }

    QTcpSocket Socket;
    std::vector<QJsonObject> Texts;
    std::size_t Seen = 0;
    int CloseCode = 0; // 0: no close frame came
    QByteArray CloseReason;
    bool Upgraded = false;
    bool Closed = false;

  private:
    void Parse() {
        if (!HeadDone) {
            const qsizetype end = Buffer.indexOf("\r\n\r\n");
            if (end < 0) return;
            HeadDone = Buffer.startsWith("HTTP/1.1 101");
            Buffer.remove(0, end + 4);
        }
        for (;;) {
            if (Buffer.size() < 2) return;
            const int opcode = Buffer[0] & 0x0f;
            qsizetype length = Buffer[1] & 0x7f;
            qsizetype at = 2;
            if (length == 126) {
                if (Buffer.size() < 4) return;
                length = (uchar(Buffer[2]) << 8) | uchar(Buffer[3]);
                at = 4;
            } else if (length == 127) {
                if (Buffer.size() < 10) return;
                length = 0;
                for (int i = 2; i < 10; ++i)
                    length = (length << 8) | uchar(Buffer[i]);
                at = 10;
            }
            if (Buffer.size() < at + length) return;
            const QByteArray payload = Buffer.mid(at, length);
            Buffer.remove(0, at + length);
            if (opcode == 0x1) Texts.push_back(QJsonDocument::fromJson(payload).object());
            if (opcode == 0x8 && CloseCode == 0) {
                CloseCode =
                    payload.size() >= 2 ? (uchar(payload[0]) << 8) | uchar(payload[1]) : 1005;
                CloseReason = payload.mid(2);
                // A client answers the close with its own.
                SendFrame(0x8, payload.left(2));
            }
        }
    }
    QByteArray Buffer;
    bool HeadDone = false;
};

// voru-player at a table of server, its output kept.
class TPlayerProcess {
  public:
    TPlayerProcess(const QUrl& server, const QString& code, const QString& name) {
        Process.setProgram(QCoreApplication::applicationDirPath() + "/voru-player");
        Process.setArguments(
            {"--server", server.toString(), "--table", code, "--name", name, "--seed", "5"});
        Process.start();
    }
    ~TPlayerProcess() {
        if (Process.state() == QProcess::NotRunning) return;
        Process.terminate();
        if (!Process.waitForFinished(10000)) Process.kill();
    }
    // Waits until its output (both streams) holds text count times.
    bool WaitForOutput(const QString& text, int count = 1, int timeoutMs = 20000) {
        return WaitForFrames(
                   [&] {
                       Output += QString::fromUtf8(Process.readAllStandardOutput());
                       Output += QString::fromUtf8(Process.readAllStandardError());
                       return Output.count(text) >= count ||
                              Process.state() == QProcess::NotRunning;
                   },
                   timeoutMs) &&
               Output.count(text) >= count;
    }
    QProcess Process;
    QString Output;
};

// The window's connection, seated at a new table of server; its usual first
// pause is a minute, so only the quick tries after a restart can bring it
// back within a test's bound.
struct TSeatedConnection {
    explicit TSeatedConnection(const QUrl& server) {
        Connection.SetReconnect(30, 60000, 60000);
        Connection.OnSeated = [this](const QString& code, int, const QString&) {
            Code = code;
            ++Seated;
        };
        Connection.OnState = [this](const QJsonObject& state) { Last = state; };
        Connection.OnConnectionLost = [this](bool lost) {
            if (lost) RestartSaid = RestartSaid || Connection.ServerRestarting();
        };
        Connection.OnFailed = [this](const QString& reason) { Failure = reason; };
        Connection.Open(server, "Ann", QString());
        EXPECT_TRUE(WaitForFrames([this] { return Seated == 1; }));
    }
    // Seats a computer once the player is in seat 2, and waits until the
    // game has come to a move of this seat (the others move at once).
    bool FillAndWaitForMyMove() {
        Connection.Send({{"type", "addComputer"}, {"level", "easy"}});
        return WaitForFrames([this] { return !MyMove().isEmpty(); });
    }
    // A move this seat's last state offers it, if any.
    QJsonObject MyMove() const {
        const QJsonObject moves = Last["moves"].toObject();
        const QJsonArray hand = Last["view"].toObject()["hand"].toArray();
        if (moves["deal"].toBool()) return {{"type", "deal"}};
        if (moves["ok"].toBool()) return {{"type", "ok"}};
        if (moves["layAway"].toBool())
            return {{"type", "layAway"}, {"cards", QJsonArray{hand[0], hand[1]}}};
        const QJsonArray bids = moves["bids"].toArray();
        if (!bids.isEmpty()) return {{"type", "bid"}, {"bid", bids[0]}};
        const QJsonArray cards = moves["cards"].toArray();
        if (!cards.isEmpty()) return {{"type", "play"}, {"card", cards[0]}};
        return {};
    }
    TTableConnection Connection;
    QString Code;
    int Seated = 0;
    QJsonObject Last;
    bool RestartSaid = false;
    QString Failure;
};

} // namespace

TEST(ServerRestart, SigtermClosesEveryConnectionWith1012AfterItsFrames) {
    TServerProcess server;
    const quint16 port = quint16(server.Url.port());
    // Three seated at a table, one greeted only, one that said nothing yet.
    std::vector<std::unique_ptr<TWireClient>> clients;
    for (int i = 0; i < 5; ++i) {
        clients.push_back(std::make_unique<TWireClient>(port));
        ASSERT_TRUE(clients.back()->Upgraded);
    }
    for (int i = 0; i < 4; ++i) {
        clients[std::size_t(i)]->Send({{"type", "hello"}, {"version", 1}});
        ASSERT_FALSE(clients[std::size_t(i)]->WaitForType("welcome").isEmpty());
    }
    clients[0]->Send({{"type", "newTable"}});
    const QString code = clients[0]->WaitForType("tableCreated")["code"].toString();
    ASSERT_FALSE(code.isEmpty());
    for (int i = 0; i < 3; ++i) {
        clients[std::size_t(i)]->Send({{"type", "join"}, {"code", code}, {"name", "P"}});
        ASSERT_FALSE(clients[std::size_t(i)]->WaitForType("joined").isEmpty());
    }
    server.Process.terminate();
    for (std::size_t i = 0; i < clients.size(); ++i) {
        SCOPED_TRACE(i);
        TWireClient& c = *clients[i];
        ASSERT_TRUE(WaitForFrames([&] { return c.Closed; }));
        EXPECT_EQ(c.CloseCode, 1012);
        EXPECT_EQ(c.CloseReason, "the server is restarting");
        ASSERT_FALSE(c.Texts.empty());
        EXPECT_EQ(c.Texts.back()["type"], "restarting");
    }
    ASSERT_TRUE(server.Process.waitForFinished(10000));
    EXPECT_EQ(server.Process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(server.Process.exitCode(), 0);
}

TEST(ServerRestart, TheWindowsConnectionAndVoruPlayerSayItAndComeBackAtOnceToTheirSeats) {
    TLocalServer local;
    const quint16 port = local.Server->Port();
    TSeatedConnection ann(local.Url);
    TPlayerProcess bob(local.Url, ann.Code, "Bob");
    ASSERT_TRUE(bob.WaitForOutput("seat 2 at table " + ann.Code));
    ASSERT_TRUE(ann.FillAndWaitForMyMove());
    const QJsonObject before = ann.Last;
    const QJsonObject moveBefore = ann.MyMove();

    bool stopped = false;
    local.Server->Shutdown([&] { stopped = true; });
    ASSERT_TRUE(WaitForFrames([&] { return stopped; }));
    EXPECT_EQ(local.Server->ConnectionCount(), 0);
    EXPECT_TRUE(ann.RestartSaid);
    EXPECT_TRUE(ann.Connection.ServerRestarting());
    ASSERT_TRUE(bob.WaitForOutput(ServerRestartingText));
    QString error;
    ASSERT_TRUE(local.Server->Reopen(QHostAddress::LocalHost, port, error)) << error.toStdString();

    // Back in their seats, Ann without her minute's pause, with the table as it was.
    ASSERT_TRUE(WaitForFrames([&] { return ann.Seated == 2 && !ann.Connection.Reconnecting(); }));
    EXPECT_FALSE(ann.Connection.ServerRestarting());
    EXPECT_EQ(ann.Connection.Seat(), 1);
    ASSERT_TRUE(bob.WaitForOutput("seat 2 at table " + ann.Code, 2));
    ASSERT_TRUE(WaitForFrames(
        [&] { return !ann.Last["players"].toArray()[1].toObject()["away"].toBool(); }));
    EXPECT_EQ(ann.Last["dealNumber"], before["dealNumber"]);
    EXPECT_EQ(ann.Last["view"].toObject()["hand"], before["view"].toObject()["hand"]);
    EXPECT_EQ(ann.Last["rows"], before["rows"]);
    // And the game goes on from Ann's move.
    const QJsonObject move = ann.MyMove();
    EXPECT_EQ(move, moveBefore);
    ann.Connection.Send(move);
    EXPECT_TRUE(WaitForFrames([&] {
        return ann.Last["stage"] != before["stage"] || ann.Last["view"] != before["view"];
    }));
    EXPECT_TRUE(ann.Failure.isEmpty()) << ann.Failure.toStdString();
}

TEST(ServerRestart, ATableNoLongerOnTheServerEndsTheTriesWithAPlainMessage) {
    TLocalServer local;
    const quint16 port = local.Server->Port();
    TSeatedConnection ann(local.Url);
    TPlayerProcess bob(local.Url, ann.Code, "Bob");
    ASSERT_TRUE(bob.WaitForOutput("seat 2 at table " + ann.Code));
    ASSERT_TRUE(ann.FillAndWaitForMyMove());
    bool stopped = false;
    local.Server->Shutdown([&] { stopped = true; });
    ASSERT_TRUE(WaitForFrames([&] { return stopped; }));
    // What comes up on the port knows no table: it refuses every resume as
    // a restarted server does a token of a table it did not keep.
    QWebSocketServer restarted("restarted", QWebSocketServer::NonSecureMode);
    std::vector<std::unique_ptr<QWebSocket>> sockets;
    QObject::connect(&restarted, &QWebSocketServer::newConnection, [&] {
        while (QWebSocket* socket = restarted.nextPendingConnection()) {
            sockets.emplace_back(socket);
            QObject::connect(socket, &QWebSocket::textMessageReceived, [socket](const QString& t) {
                const QString type =
                    QJsonDocument::fromJson(t.toUtf8()).object()["type"].toString();
                if (type == "hello")
                    socket->sendTextMessage(R"({"type":"welcome","version":1,"grace":5000})");
                else
                    socket->sendTextMessage(QJsonDocument(QJsonObject{{"type", "error"},
                                                                      {"request", type},
                                                                      {"reason", TableGoneText}})
                                                .toJson(QJsonDocument::Compact));
            });
        }
    });
    ASSERT_TRUE(restarted.listen(QHostAddress::LocalHost, port));
    ASSERT_TRUE(WaitForFrames([&] { return !ann.Failure.isEmpty(); }));
    EXPECT_EQ(ann.Failure, TableGoneText);
    EXPECT_TRUE(ann.Connection.Ended());
    EXPECT_FALSE(ann.Connection.Reconnecting());
    ASSERT_TRUE(WaitForFrames([&] { return bob.Process.state() == QProcess::NotRunning; }, 20000));
    bob.WaitForOutput(TableGoneText);
    EXPECT_EQ(bob.Process.exitCode(), 2);
    EXPECT_TRUE(bob.Output.contains(QString(TableGoneText) + "\n")) << bob.Output.toStdString();
}

TEST(ServerRestart, HealthAndCountersFollowTheServerAndItsStore) {
    TLocalServer local;
    TRawTable table(local.Url);
    table[table[1].LastState()["dealer"].toInt()].Send({{"type", "deal"}});
    ASSERT_TRUE(table[1].WaitForState([](const QJsonObject& s) { return s["stage"] == "inDeal"; }));
    const auto get = [&](const QByteArray& path) {
        QTcpSocket socket;
        QByteArray reply;
        QObject::connect(&socket, &QTcpSocket::readyRead, [&] { reply += socket.readAll(); });
        bool closed = false;
        QObject::connect(&socket, &QTcpSocket::disconnected, [&] { closed = true; });
        socket.connectToHost(QHostAddress::LocalHost, local.Server->Port());
        socket.write("GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
        WaitForFrames([&] { return closed; }, 5000);
        return reply;
    };
    // Without a store: healthy, and its counters zero.
    EXPECT_TRUE(get("/healthz").startsWith("HTTP/1.1 200 OK\r\n"));
    QByteArray metrics = get("/metrics");
    for (const char* line : {"\nvoru_tables 1\n", "\nvoru_connections 3\n",
                             "\nvoru_moves_accepted_total 1\n", "\nvoru_store_commits_total 0\n",
                             "\nvoru_store_healthy 1\n", "\n# TYPE voru_uptime_seconds gauge\n"})
        EXPECT_TRUE(metrics.contains(line)) << line << "\n" << metrics.toStdString();
    // A store that answers, then one that does not.
    bool answers = true;
    local.Server->StoreHealthy = [&] { return answers; };
    local.Server->StoreCounters = [] {
        TStoreCounters n;
        n.Commits = 42;
        n.CommitSeconds = 0.125;
        return n;
    };
    EXPECT_TRUE(get("/healthz").startsWith("HTTP/1.1 200 OK\r\n"));
    answers = false;
    const QByteArray sick = get("/healthz");
    EXPECT_TRUE(sick.startsWith("HTTP/1.1 503 ")) << sick.toStdString();
    metrics = get("/metrics");
    for (const char* line :
         {"\nvoru_store_commits_total 42\n", "\nvoru_store_commit_seconds_total 0.125000\n",
          "\nvoru_store_healthy 0\n"})
        EXPECT_TRUE(metrics.contains(line)) << line << "\n" << metrics.toStdString();
    // The flush comes before the clients hear of the restart.
    bool flushed = false;
    bool flushedBeforeClose = false;
    local.Server->FlushStore = [&] { flushed = true; };
    QObject::connect(&table[1].Socket, &QWebSocket::disconnected,
                     [&] { flushedBeforeClose = flushed; });
    bool stopped = false;
    local.Server->Shutdown([&] { stopped = true; });
    ASSERT_TRUE(WaitForFrames([&] { return stopped; }));
    EXPECT_TRUE(flushedBeforeClose);
}
