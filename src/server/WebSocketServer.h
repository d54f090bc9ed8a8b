#pragma once
// Answers the WebSocket upgrade of connections handed to it (RFC 6455,
// section 4.2) and makes a TWebSocket of each, under the names and meaning
// Qt's QWebSocketServer gives the calls the game server makes. It does not
// listen: the game server's HTTP front (HttpFront.h) takes the connections
// and hands on those that ask for a WebSocket. No extension and no
// subprotocol is agreed; a request that is no WebSocket upgrade is refused
// with 400 (426 for another version of the protocol) and closed.

#include "server/WebSocket.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <deque>

class QTcpSocket;

class TWebSocketServer : public QObject {
    Q_OBJECT
  public:
    // The TLS, if any, is the socket's own: both modes work alike here.
    enum SslMode { SecureMode, NonSecureMode };

    TWebSocketServer(const QString& serverName, SslMode mode, QObject* parent = nullptr);

    // Takes a connection whose whole upgrade request is still unread in
    // its buffer; the socket stays its owner's to delete.
    void handleConnection(QTcpSocket* socket);
    // The next upgraded connection (null: none), a child of this server
    // until given another parent; it reads its frames once the event loop
    // runs again, so its signals may be connected first.
    TWebSocket* nextPendingConnection();
    bool hasPendingConnections() const { return !Pending.empty(); }

  signals:
    void newConnection();

  private:
    QByteArray Name;
    std::deque<QPointer<TWebSocket>> Pending;
};
