#pragma once
// The server's end of one WebSocket connection (RFC 6455), over a TCP or TLS
// socket whose upgrade was answered (TWebSocketServer). It offers what the
// game server asks of a connection under the names and meaning Qt's
// QWebSocket gives them, and keeps only what a connection needs: the socket,
// the few bytes of a frame head not yet whole, a message while its frames
// come, and the path it was opened for. Qt's QWebSocket kept the whole
// handshake, a frame reader with a timer and a dozen signal connections for
// each connection, about 5 KiB of the server's memory a connection.
//
// Client frames are read by TFrameReader; a fault in them closes the
// connection with its code, except a frame without a mask when the socket's
// guard (FrameGuard.h) was given a handler: that is called instead. Server
// frames are unmasked and never fragmented. A close waits for the peer's
// answer or the end of its stream, after everything before the close is
// written, and gives up after a few seconds.

#include "server/FrameReader.h"

#include <QAbstractSocket>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QWebSocketProtocol>
#include <functional>

class QTcpSocket;

class TWebSocket : public QObject {
    Q_OBJECT
  public:
    // tcp's request head (for target) is read and answered; its frames are
    // read once Start is called.
    TWebSocket(QTcpSocket* tcp, QByteArray target, QObject* parent = nullptr);

    // The payload's bytes written (0 once closing).
    qint64 sendTextMessage(const QString& message);
    qint64 sendBinaryMessage(const QByteArray& data);
    bool flush();
    void ping(const QByteArray& payload = QByteArray());
    void close(QWebSocketProtocol::CloseCode code = QWebSocketProtocol::CloseCodeNormal,
               const QString& reason = QString());
    void abort();

    QAbstractSocket::SocketState state() const;
    bool isValid() const { return state() == QAbstractSocket::ConnectedState; }
    QHostAddress peerAddress() const;
    quint16 peerPort() const;
    // ws:// or wss:// with the request's path and query (no host is kept).
    QUrl requestUrl() const;
    void setMaxAllowedIncomingFrameSize(quint64 size);
    void setMaxAllowedIncomingMessageSize(quint64 size);

    // Begins to read frames; TWebSocketServer calls it, queued, when the
    // connection is taken, so the taker is connected to the signals first.
    void Start();

  signals:
    void textMessageReceived(const QString& message);
    void binaryMessageReceived(const QByteArray& message);
    void pong(quint64 elapsedTime, const QByteArray& payload);
    void disconnected();

  private:
    void Read();
    void Handle(TFrameReader::TEvent& event);
    void WriteFrame(int opcode, const QByteArray& payload);
    // True when a close frame went on the socket, from here or written on
    // the socket straight (the game server does, see DirectSocket.h).
    bool CloseWritten() const;
    void ShutWhenWritten();
    void TcpGone();

    QPointer<QTcpSocket> Tcp;
    TFrameReader Reader;
    QByteArray Target;
    std::function<void()> OnUnmasked;
    qint64 PingedAt = 0;
    bool Started = false;
    bool Gone = false;
    bool CloseSent = false;
    bool PeerClosed = false;
    bool Shut = false;
};
