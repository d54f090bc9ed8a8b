#pragma once
// What the server tests share: a game server in the test process on a
// loopback port the system picks, and a raw client that sends any frame and
// keeps every frame it receives.

#include "GameServer.h"
#include "TestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>
#include <QWebSocket>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

// Short times and no pause, so that tests run at full speed.
inline TServerConfig TestConfig() {
    TServerConfig config;
    config.Log = false;
    config.ComputerPaceMs = 0;
    config.GraceMs = 5000;
    config.Seed = 7;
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

class TRawClient {
  public:
    explicit TRawClient(const QUrl& url, bool hello = true) {
        QObject::connect(&Socket, &QWebSocket::textMessageReceived, [this](const QString& text) {
            Frames.push_back(QJsonDocument::fromJson(text.toUtf8()).object());
        });
        QObject::connect(&Socket, &QWebSocket::disconnected, [this] { Closed = true; });
        Socket.open(url);
        Opened =
            WaitFor([this] { return Socket.state() == QAbstractSocket::ConnectedState || Closed; },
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
        WaitFor(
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
        return WaitFor([&] { return !LastState().isEmpty() && condition(LastState()); }, timeoutMs);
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
