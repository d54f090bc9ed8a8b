#pragma once
// The game server's two halves and all they ask of each other. The
// connections (ServerConnections.h) take the sockets, read the frames, keep
// each connection's caps and faults, and hand every message of a greeted
// connection to the tables; the tables (ServerTables.h) answer through the
// connections by the socket the message came on, which is all they know of
// a connection besides what its hello and its request told.

#include <QByteArray>
#include <QHostAddress>
#include <QString>
#include <cstdint>

class TWebSocket;
struct TClientMessage;

// A connection that has said hello, as the tables know it.
struct TPeer {
    // Names the connection in every answer; the tables never use it otherwise.
    TWebSocket* Socket = nullptr;
    uint64_t Id = 0; // never the same for two connections
    QString Address;
    // The table its request's path names (/t/CODE), empty for /.
    QString PathTable;
    int Version = 1; // of the protocol, as its hello named
};

// What the tables ask of the connections.
class TConnectionSide {
  public:
    virtual ~TConnectionSide() = default;
    // Writes the frame now; nothing goes once the connection's close is sent.
    virtual void Send(TWebSocket* socket, const QByteArray& frame) = 0;
    // A faulty message: said, counted, and too many close the connection.
    virtual void Fault(TWebSocket* socket, const QString& reason) = 0;
    // Closes once every frame before the close is written.
    virtual void Close(TWebSocket* socket, const QString& reason, int code = 1008) = 0;
    // Closes at once, whatever is still to be written.
    virtual void CloseNow(TWebSocket* socket, int code, const QString& reason) = 0;
    // Whether the server has closed the connection (what it sends is not answered).
    virtual bool Closing(const TWebSocket* socket) const = 0;
    // Takes no new connection any more.
    virtual void StopListening() = 0;
    // Where the server listens (a new table's link names it).
    virtual QHostAddress Address() const = 0;
    virtual quint16 Port() const = 0;
};

// What the connections hand to the tables.
class TTableSide {
  public:
    virtual ~TTableSide() = default;
    // A connection said hello: its messages follow.
    virtual void Greeted(const TPeer& peer) = 0;
    virtual void Message(TWebSocket* socket, const TClientMessage& message) = 0;
    // The connection has gone (greeted or not).
    virtual void Gone(TWebSocket* socket) = 0;
};
