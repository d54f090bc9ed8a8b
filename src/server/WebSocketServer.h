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

    // What an upgrade request's head (up to its blank line, which is left
    // out) is answered: the whole answer to write, and whether it is the
    // upgrade (101) or a refusal; the request's target for an upgrade.
    struct TAnswer {
        bool Upgrade = false;
        QByteArray Bytes;
        QByteArray Target;
    };
    static TAnswer Answer(const QByteArray& head, const QByteArray& serverName);

    // Takes a connection whose whole upgrade request is still unread in
    // its buffer, or one whose upgrade was answered already (a TDirectSocket
    // that says so, see UpgradeIntake.h); the socket stays its owner's to
    // delete.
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
