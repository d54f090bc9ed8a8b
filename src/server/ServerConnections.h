#pragma once
// The game server's connections: the listener and the sockets on it (the
// browser page's requests and the WebSocket upgrades, HttpFront.h), the
// frames in and out, the hello, each connection's rate of messages and its
// faults, idle connections pinged and closed, and every close written after
// the frames before it. The sockets are held within the descriptor limit:
// accepting waits while the process has no room for another.
//
// Every message of a connection that has said hello goes to the tables
// (TTableSide, ServerSides.h), which answer through this class by socket.

#include "server/ServerConfig.h"
#include "server/ServerSides.h"

#include <QElapsedTimer>
#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QSslConfiguration>
#include <QTimer>
#include <functional>
#include <vector>

class QTcpServer;
class QTcpSocket;
class THttpFront;
class TWebSocketServer;

class TServerConnections : public QObject, public TConnectionSide {
    Q_OBJECT
  public:
    TServerConnections(TServerConfig config, bool secure, QObject* parent = nullptr);
    ~TServerConnections() override;

    // Where every greeted connection's messages go; null: nowhere.
    void SetTables(TTableSide* tables) { Tables = tables; }
    // The page, its probes and the kept games' records are served here too.
    THttpFront& Front() { return *Http; }

    void SetSslConfiguration(const QSslConfiguration& ssl);
    // Listens on address and port (0: one the system picks); false with why.
    bool Listen(const QHostAddress& address, quint16 port, QString& error);
    quint16 Port() const override;
    QHostAddress Address() const override;

    int ConnectionCount() const { return int(Connections.size()); }
    // TCP connections held, from the first byte to the last (page requests,
    // handshakes, refusals being written, WebSocket connections).
    int SocketCount() const { return OpenSockets; }
    // The most WebSocket connections at once: the setting, kept below the
    // limit of open descriptors.
    int ConnectionCap() const { return MaxConnections; }

    // Takes no more connections and reads no more messages; commit is
    // called then, before every connection is closed with 1012 (service
    // restart); done is called once every connection is closed, or after
    // waitMs.
    void Shutdown(const std::function<void()>& commit, std::function<void()> done, int waitMs);
    bool ShuttingDown() const { return Stopping; }
    // Reads messages again after Shutdown (Listen takes connections again).
    void Serve() { Stopping = false; }
    // The handling times of the messages so far (with Config.Stats), once.
    void ReportHandling();

    void Send(TWebSocket* socket, const QByteArray& frame) override;
    void Fault(TWebSocket* socket, const QString& reason) override;
    void Close(TWebSocket* socket, const QString& reason, int code = 1008) override;
    void CloseNow(TWebSocket* socket, int code, const QString& reason) override;
    bool Closing(const TWebSocket* socket) const override;
    void StopListening() override;

  private:
    struct TConnection {
        TWebSocket* Socket = nullptr;
        QPointer<QTcpSocket> Tcp; // under the WebSocket
        QString Address;
        bool Greeted = false;
        int Version = 1; // of the protocol, as its hello named
        uint64_t Id = 0; // never the same for two connections
        // The table its request's path names (/t/CODE), empty for /: a
        // proxy routed it here by that code, so it may join no other.
        QString PathTable;
        double Credit = 0; // messages it may still send now
        qint64 CreditTime = 0;
        int Faults = 0;
        qint64 LastHeard = 0;
        bool Pinged = false;
        // Closed by the server: what it still sends is read, not answered.
        bool Closing = false;
    };

    void TakeConnections();
    bool AtSocketLimit() const;
    void ResumeAccepting();
    int LowestFreeDescriptor() const;
    void OnNewTcp(QTcpSocket* tcp);
    void OnUpgrade(QTcpSocket* tcp);
    void OnNewConnection();
    void Accept(TWebSocket* socket, QTcpSocket* tcp, const QString& address,
                const QString& pathTable);
    // Refuses a new connection with reason and closes it with code.
    void RefuseConnection(TWebSocket* socket, int code, const QString& reason);
    void OnMessage(TWebSocket* socket, const QString& text);
    void Receive(TWebSocket* socket, const QString& text);
    void OnDisconnected(TWebSocket* socket);
    void Sweep();
    // False, having refused it, when m is for a table other than the path's.
    bool FitsPath(TConnection& c, const TClientMessage& m);
    void Fault(TConnection& c, const QString& reason);
    // Closes once every frame before the close is written: the peer's end of
    // the stream, its answer to the close, or a peer that reads nothing for
    // CloseWaitMs ends it, never a reset while the peer still reads.
    void CloseWhenWritten(TWebSocket* socket, int code, const QString& reason);
    // Closes with 1012 and keeps the socket until it is closed (Shutdown).
    void CloseForRestart(TWebSocket* socket);
    // The parent a new connection's socket gets, one of many in turn: Qt
    // takes a child out of its parent's list in time linear in the list, so
    // under one parent each of thousands of sockets cost as much as all of
    // them when it went (a restart ended 18,000 in seconds of that alone).
    QObject* SocketParent();
    bool TakeCredit(TConnection& c);
    void Log(const QString& line) const;

    TServerConfig Config;
    TTableSide* Tables = nullptr;
    QTcpServer* Listener;
    THttpFront* Http = nullptr;
    TWebSocketServer* Server;
    QHash<TWebSocket*, TConnection> Connections;
    // WebSocket connections by address.
    QHash<QString, int> ConnectionsFrom;
    // The TCP connection under each WebSocket connection, by peer, until the
    // connection is accepted (its entry in Connections holds it then): one
    // key and slot less for every connection the server keeps.
    QHash<QString, QTcpSocket*> TcpOf;
    // Sockets whose close frame is written: nothing more is sent on them.
    QSet<TWebSocket*> ClosingSockets;
    int OpenSockets = 0;
    // Sockets the server may hold: the descriptor limit less room for the
    // listener, the store, the log and the libraries' own files.
    int SocketBudget = 0;
    int MaxConnections = 0;
    // Accepting stops when a new socket's descriptor reaches this.
    int DescriptorCeiling = 0;
    int LowestFree = 0; // the lowest free descriptor, as last seen
    bool AcceptPaused = false;
    bool AcceptFailing = false; // since the last connection accepted
    QTimer SweepTimer;
    QElapsedTimer Clock;
    // Set by Shutdown: no message is read any more.
    bool Stopping = false;
    // Sockets closed by Shutdown, until they are gone.
    std::vector<QPointer<TWebSocket>> ClosedForRestart;
    std::vector<QObject*> SocketParents;
    std::size_t NextSocketParent = 0;
    uint64_t ConnectionIds = 0;
    // Handling times of messages in microseconds (with Config.Stats).
    std::vector<float> HandlingUs;
};
