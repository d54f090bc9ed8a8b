#include "server/WebSocket.h"

#include "platform/ErrorReport.h"
#include "server/DirectSocket.h"
#include "server/FrameGuard.h"
#include "server/WriteBatch.h"

#include <QElapsedTimer>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTimer>
#include <sys/socket.h>

namespace {

constexpr int TextFrame = 0x1, BinaryFrame = 0x2, CloseFrame = 0x8, PingFrame = 0x9,
              PongFrame = 0xa;
// How long a close waits for the peer's answer, or for its own bytes to go.
constexpr int CloseWaitMs = 5000;

qint64 Now() {
    static const QElapsedTimer clock = [] {
        QElapsedTimer c;
        c.start();
        return c;
    }();
    return clock.elapsed();
}

} // namespace

TWebSocket::TWebSocket(QTcpSocket* tcp, QByteArray target, QObject* parent)
    : QObject(parent), Tcp(tcp), Target(std::move(target)) {
    connect(tcp, &QAbstractSocket::disconnected, this, [this] { Guarded([this] { TcpGone(); }); });
}

void TWebSocket::Start() {
    if (Started) return;
    Started = true;
    if (Tcp) OnUnmasked = TFrameGuard::Take(Tcp);
    if (Gone || !Tcp || Tcp->state() != QAbstractSocket::ConnectedState) {
        Gone = true;
        emit disconnected();
        return;
    }
    connect(Tcp, &QIODevice::readyRead, this, [this] { Guarded([this] { Read(); }); });
    Read();
}

void TWebSocket::Read() {
    if (!Started || !Tcp) return;
    const QPointer<TWebSocket> self(this);
    while (!Reader.Ended()) {
        // All it holds at once: a socket whose buffer is one block then
        // hands the block over rather than copy out of it and keep it
        // (16 KiB a connection, as long as it lives; readAll copies).
        // Nothing of the stream is kept here but what the reader holds of
        // a frame not yet whole.
        const QByteArray data = Tcp->read(Tcp->bytesAvailable());
        if (data.isEmpty()) return;
        for (qsizetype at = 0; at < data.size() && !Reader.Ended();) {
            TFrameReader::TEvent event;
            at += Reader.Take(data.constData() + at, data.size() - at, event);
            if (event.Kind == TFrameReader::TEvent::None) continue;
            Handle(event);
            if (!self || !Tcp) return;
        }
    }
}

void TWebSocket::Handle(TFrameReader::TEvent& event) {
    using TEvent = TFrameReader::TEvent;
    switch (event.Kind) {
    case TEvent::Text:
        emit textMessageReceived(QString::fromUtf8(event.Payload));
        break;
    case TEvent::Binary:
        emit binaryMessageReceived(event.Payload);
        break;
    case TEvent::Ping:
        if (!CloseWritten()) WriteFrame(PongFrame, event.Payload);
        break;
    case TEvent::Pong:
        emit pong(quint64(Now() - PingedAt), event.Payload);
        break;
    case TEvent::Close: {
        PeerClosed = true;
        // Answered with its own code, unless a close went first; then the
        // connection ends once that is written.
        if (!CloseWritten()) {
            QByteArray payload;
            if (event.Code != 1005)
                payload.append(char(event.Code >> 8)).append(char(event.Code & 0xff));
            WriteFrame(CloseFrame, payload);
            CloseSent = true;
        }
        // What a write batch holds goes before the end.
        SendBatched(Tcp);
        if (Tcp) Tcp->disconnectFromHost();
        break;
    }
    case TEvent::Fault:
        if (event.Unmasked && OnUnmasked)
            OnUnmasked();
        else
            close(QWebSocketProtocol::CloseCode(event.Code), event.Why);
        break;
    case TEvent::None:
        break;
    }
}

void TWebSocket::WriteFrame(int opcode, const QByteArray& payload) {
    if (!Tcp) return;
    char head[10];
    int size = 2;
    head[0] = char(0x80 | opcode);
    const qsizetype length = payload.size();
    if (length < 126) {
        head[1] = char(length);
    } else if (length < 65536) {
        head[1] = char(126);
        head[2] = char(length >> 8);
        head[3] = char(length & 0xff);
        size = 4;
    } else {
        head[1] = char(127);
        for (int i = 0; i < 8; ++i)
            head[2 + i] = char(quint64(length) >> (56 - 8 * i));
        size = 10;
    }
    if (opcode >= CloseFrame) {
        // One write, head and payload: a write that begins with a close
        // frame's head is a close frame (DirectSocket.h).
        QByteArray frame(head, size);
        Tcp->write(frame + payload);
        return;
    }
    // Apart: the direct socket sends the two as one segment, and the
    // payload is not copied.
    Tcp->write(head, size);
    Tcp->write(payload);
}

bool TWebSocket::CloseWritten() const {
    if (CloseSent) return true;
    const auto* direct = dynamic_cast<const TDirectSocket*>(Tcp.data());
    return direct && direct->CloseFrameWritten();
}

qint64 TWebSocket::sendTextMessage(const QString& message) {
    if (!Tcp || Gone || CloseWritten()) return 0;
    const QByteArray payload = message.toUtf8();
    WriteFrame(TextFrame, payload);
    return payload.size();
}

qint64 TWebSocket::sendBinaryMessage(const QByteArray& data) {
    if (!Tcp || Gone || CloseWritten()) return 0;
    WriteFrame(BinaryFrame, data);
    return data.size();
}

bool TWebSocket::flush() {
    return Tcp && Tcp->flush();
}

void TWebSocket::ping(const QByteArray& payload) {
    if (!Tcp || Gone || CloseWritten()) return;
    PingedAt = Now();
    WriteFrame(PingFrame, payload.left(125));
}

void TWebSocket::close(QWebSocketProtocol::CloseCode code, const QString& reason) {
    if (!Tcp || Gone) return;
    if (!CloseWritten()) {
        const QByteArray why = reason.toUtf8().left(123);
        QByteArray payload;
        payload.append(char(int(code) >> 8)).append(char(int(code) & 0xff)).append(why);
        WriteFrame(CloseFrame, payload);
        CloseSent = true;
    }
    SendBatched(Tcp);
    Tcp->flush();
    if (PeerClosed) {
        Tcp->disconnectFromHost();
        return;
    }
    // The peer reads to the close frame and then the end of the stream,
    // and answers; closed at once, the socket would reset the connection
    // and the peer's system drop what the peer has not read yet.
    ShutWhenWritten();
    const QPointer<QTcpSocket> tcp = Tcp;
    QTimer::singleShot(CloseWaitMs, this, [tcp] {
        if (tcp) tcp->abort();
    });
}

void TWebSocket::ShutWhenWritten() {
    if (Shut || !Tcp || Tcp->state() != QAbstractSocket::ConnectedState) return;
    qint64 toWrite = Tcp->bytesToWrite();
    // Under TLS, what is encrypted but not yet sent is still to come.
    if (const auto* tls = qobject_cast<const QSslSocket*>(Tcp.data()))
        toWrite += tls->encryptedBytesToWrite();
    if (toWrite > 0) {
        // Looked at again as the bytes go.
        connect(Tcp, &QIODevice::bytesWritten, this, &TWebSocket::ShutWhenWritten,
                Qt::UniqueConnection);
        if (auto* tls = qobject_cast<QSslSocket*>(Tcp.data()))
            connect(tls, &QSslSocket::encryptedBytesWritten, this, &TWebSocket::ShutWhenWritten,
                    Qt::UniqueConnection);
        return;
    }
    Shut = true;
    ::shutdown(int(Tcp->socketDescriptor()), SHUT_WR);
}

void TWebSocket::abort() {
    if (Tcp) Tcp->abort();
}

void TWebSocket::TcpGone() {
    if (Gone) return;
    Gone = true;
    if (Started) emit disconnected();
}

QAbstractSocket::SocketState TWebSocket::state() const {
    if (!Tcp || Gone) return QAbstractSocket::UnconnectedState;
    if (CloseSent && Tcp->state() == QAbstractSocket::ConnectedState)
        return QAbstractSocket::ClosingState;
    return Tcp->state();
}

QHostAddress TWebSocket::peerAddress() const {
    return Tcp ? Tcp->peerAddress() : QHostAddress();
}

quint16 TWebSocket::peerPort() const {
    return Tcp ? Tcp->peerPort() : 0;
}

QUrl TWebSocket::requestUrl() const {
    QUrl url = QUrl::fromEncoded(Target);
    url.setScheme(qobject_cast<const QSslSocket*>(Tcp.data()) ? "wss" : "ws");
    return url;
}

void TWebSocket::setMaxAllowedIncomingFrameSize(quint64 size) {
    Reader.SetFrameLimit(qint64(std::min<quint64>(size, quint64(1) << 62)));
}

void TWebSocket::setMaxAllowedIncomingMessageSize(quint64 size) {
    Reader.SetMessageLimit(qint64(std::min<quint64>(size, quint64(1) << 62)));
}
