#pragma once
// What the server tests share: a game server in the test process on a
// loopback port the system picks, and a raw client that sends any frame and
// keeps every frame it receives.

#include "TestSupport.h"
#include "server/GameServer.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTimer>
#include <QUrl>
#include <QWebSocket>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

// Waits until the condition holds, handling events as they come: unlike
// WaitFor, which sleeps between rounds, a client in this process answers a
// frame at once, as it would in a process of its own. False on time-out.
inline bool WaitForFrames(const std::function<bool()>& condition, int timeoutMs = 10000) {
    QElapsedTimer clock;
    clock.start();
    // Wakes the wait below now and then, so the time-out is seen.
    QTimer tick;
    tick.start(20);
    while (!condition()) {
        if (clock.elapsed() > timeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// The seed of the test servers' shuffle.
constexpr uint64_t ServerSeed = 7;

// Short times and no pause, so that tests run at full speed.
inline TServerConfig TestConfig() {
    TServerConfig config;
    config.Log = false;
    config.ComputerPaceMs = 0;
    config.GraceMs = 5000;
    config.Seed = ServerSeed;
    config.MessagesPerSecond = 10000;
    config.MessageBurst = 10000;
    return config;
}

class TLocalServer {
  public:
    explicit TLocalServer(TServerConfig config = TestConfig(), bool secure = false,
                          const QSslConfiguration* ssl = nullptr)
        : Server(std::make_unique<TGameServer>(config, secure)) {
        if (ssl) Server->SetSslConfiguration(*ssl);
        QString error;
        Listening = Server->Listen(QHostAddress::LocalHost, 0, error);
        EXPECT_TRUE(Listening) << error.toStdString();
        Url = QUrl(QString("%1://127.0.0.1:%2").arg(Server->Scheme()).arg(Server->Port()));
    }
    std::unique_ptr<TGameServer> Server;
    QUrl Url;
    bool Listening = false;
};

// voru-server as a process of its own on a loopback port the system picks;
// stopped when this goes.
class TServerProcess {
  public:
    // quiet false: the server writes its log to its standard error.
    explicit TServerProcess(const QStringList& extra = {}, bool quiet = true) {
        Process.setProgram(QCoreApplication::applicationDirPath() + "/voru-server");
        QStringList args{"--port",
                         "0",
                         "--seed",
                         QString::number(ServerSeed),
                         "--computer-pace-ms",
                         "0",
                         "--max-messages-per-second",
                         "10000"};
        if (quiet) args << "--quiet";
        // A server of its own state folder keeps its tables; the others keep none.
        if (!extra.contains("--state")) args << "--no-store";
        Process.setArguments(args + extra);
        Process.start();
        QString line;
        WaitForFrames(
            [&] {
                line += QString::fromUtf8(Process.readAllStandardOutput());
                return line.contains('\n') || Process.state() == QProcess::NotRunning;
            },
            20000);
        const QString prefix = "listening on ";
        EXPECT_TRUE(line.startsWith(prefix)) << line.toStdString();
        Url = QUrl(line.mid(prefix.size()).trimmed());
    }
    ~TServerProcess() {
        Process.terminate();
        if (!Process.waitForFinished(10000)) Process.kill();
    }
    QProcess Process;
    QUrl Url;
};

class TRawClient {
  public:
    explicit TRawClient(const QUrl& url, bool hello = true) {
        QObject::connect(&Socket, &QWebSocket::textMessageReceived, [this](const QString& text) {
            Frames.push_back(QJsonDocument::fromJson(text.toUtf8()).object());
        });
        QObject::connect(&Socket, &QWebSocket::disconnected, [this] { Closed = true; });
        Socket.open(url);
        Opened = WaitForFrames(
                     [this] { return Socket.state() == QAbstractSocket::ConnectedState || Closed; },
                     10000) &&
                 !Closed;
        if (hello && Opened) {
            Send({{"type", "hello"}, {"version", 1}});
            WaitForType("welcome");
        }
    }
    void Send(const QJsonObject& message) {
        SendText(QJsonDocument(message).toJson(QJsonDocument::Compact));
    }
    void SendText(const QByteArray& text) { Socket.sendTextMessage(QString::fromUtf8(text)); }

    // The first frame of type after the frames already looked at; null object on time-out.
    QJsonObject WaitForType(const QString& type, int timeoutMs = 10000) {
        QJsonObject found;
        WaitForFrames(
            [&] {
                while (Seen < Frames.size()) {
                    const QJsonObject& f = Frames[Seen++];
                    if (f["type"].toString() == type) {
                        found = f;
                        return true;
                    }
                }
                return false;
            },
            timeoutMs);
        return found;
    }
    // The next error frame for request.
    QString WaitForError(const QString& request = QString()) {
        for (;;) {
            const QJsonObject e = WaitForType("error");
            if (e.isEmpty()) return "(no error frame)";
            if (request.isNull() || e["request"].toString() == request)
                return e["reason"].toString();
        }
    }
    QJsonObject LastState() const {
        for (auto it = Frames.rbegin(); it != Frames.rend(); ++it)
            if ((*it)["type"].toString() == "state") return *it;
        return {};
    }
    bool WaitForState(const std::function<bool(const QJsonObject&)>& condition,
                      int timeoutMs = 10000) {
        return WaitForFrames([&] { return !LastState().isEmpty() && condition(LastState()); },
                             timeoutMs);
    }

    QWebSocket Socket;
    std::vector<QJsonObject> Frames;
    std::size_t Seen = 0;
    bool Opened = false;
    bool Closed = false;
};

// Three raw clients at one new table, seats 1, 2 and 3; the game has begun.
struct TRawTable {
    explicit TRawTable(const QUrl& url) {
        for (int s = 1; s <= 3; ++s)
            Clients[s] = std::make_unique<TRawClient>(url);
        Clients[1]->Send({{"type", "newTable"}});
        Code = Clients[1]->WaitForType("tableCreated")["code"].toString();
        for (int s = 1; s <= 3; ++s) {
            Clients[s]->Send({{"type", "join"}, {"code", Code}, {"name", QString("P%1").arg(s)}});
            const QJsonObject joined = Clients[s]->WaitForType("joined");
            EXPECT_EQ(joined["seat"].toInt(), s);
            Tokens[s] = joined["token"].toString();
        }
        EXPECT_TRUE(
            Clients[1]->WaitForState([](const QJsonObject& s) { return s["stage"] == "newDeal"; }));
    }
    TRawClient& operator[](int seat) { return *Clients[seat]; }
    std::unique_ptr<TRawClient> Clients[4];
    QString Tokens[4];
    QString Code;
};
