/*
 * Holds one web socket to a game server and turns its JSON messages into calls of OnTables and
 * OnFailed. Follow opens the socket, the hello goes out once it is connected, and the lobby is
 * asked for only after the server's welcome. Socket, ServerUrl and TriesLeft carry the state
 * between these steps: a null Socket with ServerUrl still set means that a retry is due or that
 * the tries are used up.
 */
#include "online/LobbyConnection.h"

#include "platform/ErrorReport.h"
#include "server/Protocol.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <QWebSocket>

TLobbyConnection::TLobbyConnection(QObject* parent) : QObject(parent) {}

TLobbyConnection::~TLobbyConnection() {
    if (Socket) Socket->disconnect(this);
}

void TLobbyConnection::Follow(const QUrl& server) {
    if (Socket && server == ServerUrl) return;
    Stop();
    ServerUrl = server;
    TriesLeft = Tries;
    Connect();
}

void TLobbyConnection::Stop() {
    // A retry that is due finds another server, or none.
    ServerUrl = QUrl();
    if (!Socket) return;
    // Cut off before the close, or the closing would reach OnDisconnected and count as a lost
    // connection.
    Socket->disconnect(this);
    Socket->close();
    Socket->deleteLater();
    Socket = nullptr;
}

void TLobbyConnection::Connect() {
    Socket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
    connect(Socket, &QWebSocket::connected, this, [this] {
        Socket->sendTextMessage(
            QJsonDocument(QJsonObject{{"type", "hello"}, {"version", ProtocolVersion}})
                .toJson(QJsonDocument::Compact));
    });
    connect(Socket, &QWebSocket::textMessageReceived, this,
            [this](const QString& text) { Guarded([&] { OnText(text); }); });
    connect(Socket, &QWebSocket::disconnected, this,
            [this] { Guarded([this] { OnDisconnected(); }); });
    Socket->open(ServerUrl);
}

void TLobbyConnection::OnText(const QString& text) {
    const QJsonObject message = QJsonDocument::fromJson(text.toUtf8()).object();
    const QString type = message["type"].toString();
    if (type == "welcome") {
        TriesLeft = Tries;
        Socket->sendTextMessage(R"({"type":"lobby"})");
    } else if (type == "lobby") {
        if (OnTables) OnTables(message["tables"].toArray());
    } else if (type == "refused" || (type == "error" && message["request"] == "lobby")) {
        const QString reason = message["reason"].toString();
        // Stopped before the report, so a Follow called from within OnFailed is not undone.
        Stop();
        if (OnFailed) OnFailed(reason);
    }
}

void TLobbyConnection::OnDisconnected() {
    if (!Socket) return;
    const QString why = Socket->errorString();
    Socket->disconnect(this);
    Socket->deleteLater();
    Socket = nullptr;
    // With Tries at 5, five losses in a row each start a retry and the sixth is reported; a
    // welcome in between fills the count up again.
    if (TriesLeft-- <= 0) {
        if (OnFailed) OnFailed(why.isEmpty() ? QString("the server closed the connection") : why);
        return;
    }
    QTimer::singleShot(PauseMs, this, [this, server = ServerUrl] {
        if (!Socket && !ServerUrl.isEmpty() && server == ServerUrl) Connect();
    });
}
