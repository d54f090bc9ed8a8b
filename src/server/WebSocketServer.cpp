/*
 * Answers WebSocket upgrade requests and turns the accepted connections into TWebSocket objects.
 * handleConnection takes the request head off the socket, has Answer judge it, writes the reply
 * and puts a new TWebSocket in Pending, or closes after a refusal; a socket already upgraded goes
 * straight to Pending. newConnection is then emitted from the event loop, and
 * nextPendingConnection hands the sockets out in arrival order and queues their Start, before
 * which they read no frames.
 */
#include "server/WebSocketServer.h"

#include "server/DirectSocket.h"

#include <QCryptographicHash>
#include <QHash>
#include <QTcpSocket>

namespace {

// The longest request head read, as the HTTP front's.
constexpr int MaxHeadBytes = 8192;

// A token in a header's comma-separated list, in any case.
bool HasToken(const QByteArray& value, const QByteArray& token) {
    // Only the list's parts are lowercased, so token must be given in lowercase: "keep-alive,
    // Upgrade" holds "upgrade".
    for (const QByteArray& part : value.split(','))
        if (part.trimmed().toLower() == token) return true;
    return false;
}

QByteArray Refusal(const QByteArray& status, const QByteArray& extra = {}) {
    return "HTTP/1.1 " + status + "\r\n" + extra + "Content-Length: 0\r\nConnection: close\r\n\r\n";
}

TWebSocketServer::TAnswer Refused(const QByteArray& status, const QByteArray& extra = {}) {
    TWebSocketServer::TAnswer answer;
    answer.Bytes = Refusal(status, extra);
    return answer;
}

} // namespace

TWebSocketServer::TWebSocketServer(const QString& serverName, SslMode, QObject* parent)
    : QObject(parent), Name(serverName.toLatin1()) {}

TWebSocketServer::TAnswer TWebSocketServer::Answer(const QByteArray& head,
                                                   const QByteArray& serverName) {
    const QList<QByteArray> lines = head.split('\n');
    const QList<QByteArray> first = lines[0].trimmed().split(' ');
    QHash<QByteArray, QByteArray> headers;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        // Lines without a colon, or with nothing before it, are skipped; a header that comes twice
        // keeps its last value.
        if (colon > 0)
            headers.insert(lines[i].left(colon).trimmed().toLower(),
                           lines[i].mid(colon + 1).trimmed());
    }
    if (first.size() != 3 || first[0] != "GET" || first[2] != "HTTP/1.1" ||
        !first[1].startsWith('/') || !HasToken(headers.value("upgrade"), "websocket") ||
        !HasToken(headers.value("connection"), "upgrade"))
        return Refused("400 Bad Request");
    if (headers.value("sec-websocket-version") != "13")
        return Refused("426 Upgrade Required", "Sec-WebSocket-Version: 13\r\n");
    const QByteArray key = headers.value("sec-websocket-key");
    if (QByteArray::fromBase64(key).size() != 16) return Refused("400 Bad Request");
    // The key's base64 text is hashed, not its 16 decoded bytes, followed by the fixed GUID of RFC
    // 6455; the client computes the same value to check the answer.
    const QByteArray accept = QCryptographicHash::hash(key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11",
                                                       QCryptographicHash::Sha1)
                                  .toBase64();
    TAnswer answer;
    answer.Upgrade = true;
    answer.Target = first[1];
    answer.Bytes =
        "HTTP/1.1 101 Switching Protocols\r\nServer: " + serverName +
        "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Accept: " + accept +
        "\r\n\r\n";
    return answer;
}

void TWebSocketServer::handleConnection(QTcpSocket* socket) {
    QByteArray target;
    if (const auto* direct = dynamic_cast<const TDirectSocket*>(socket);
        direct && direct->Upgraded()) {
        target = direct->Target();
    } else {
        // Peeked, so nothing is consumed before the blank line is found; the 4 extra bytes leave
        // room for it after a head of MaxHeadBytes. A head that is longer or not yet complete
        // gives end < 0 and is refused.
        const QByteArray data = socket->peek(MaxHeadBytes + 4);
        const qsizetype end = data.indexOf("\r\n\r\n");
        if (end < 0) {
            socket->write(Refusal("400 Bad Request"));
            socket->disconnectFromHost();
            return;
        }
        // The head alone is read whole, so the socket hands over its buffer
        // rather than keep it (16 KiB) for the frames to come.
        if (data.size() == end + 4 && socket->bytesAvailable() == end + 4)
            socket->read(end + 4);
        else
            socket->skip(end + 4);
        const TAnswer answer = Answer(data.left(end), Name);
        socket->write(answer.Bytes);
        if (!answer.Upgrade) {
            socket->disconnectFromHost();
            return;
        }
        target = answer.Target;
    }
    Pending.emplace_back(new TWebSocket(socket, target, this));
    // As Qt's server, later: the caller is not called back from inside its call.
    QMetaObject::invokeMethod(this, &TWebSocketServer::newConnection, Qt::QueuedConnection);
}

TWebSocket* TWebSocketServer::nextPendingConnection() {
    while (!Pending.empty()) {
        const QPointer<TWebSocket> socket = Pending.front();
        Pending.pop_front();
        // The connection may have been deleted while it waited, which leaves its QPointer null.
        if (!socket) continue;
        // With the socket as context object, the queued call is dropped if the socket is deleted
        // first.
        QMetaObject::invokeMethod(
            socket, [s = socket.data()] { s->Start(); }, Qt::QueuedConnection);
        return socket;
    }
    return nullptr;
}
