#pragma once
// The game server: many tables at once over WebSocket (TLS or, on loopback or
// when asked, plain), each table dealt and refereed by the deal model
// (Table.h). It keeps the connections and their limits, hands each seat its
// state after every change at its table, keeps a seat for a lost connection
// through the grace period, and runs the computers seated at its tables.

#include "ComputerSeat.h"
#include "Protocol.h"
#include "ServerConfig.h"
#include "StateFrames.h"
#include "StateStreams.h"
#include "Table.h"
#include "TableHint.h"

#include <QElapsedTimer>
#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QSslConfiguration>
#include <QTimer>
#include <QWebSocketServer>
#include <array>
#include <memory>
#include <vector>

class QTcpServer;
class QWebSocket;

class TGameServer : public QObject {
    Q_OBJECT
  public:
    TGameServer(TServerConfig config, bool secure, QObject* parent = nullptr);
    ~TGameServer() override;

    void SetSslConfiguration(const QSslConfiguration& ssl);
    // Listens on address and port (0: one the system picks); false with why.
    bool Listen(const QHostAddress& address, quint16 port, QString& error);
    quint16 Port() const;
    QHostAddress Address() const;
    QString Scheme() const { return Secure ? "wss" : "ws"; }

    int TableCount() const { return int(Tables.size()); }
    int ConnectionCount() const { return int(Connections.size()); }
    // The table of code, for tests and the fuzz target; null when there is none.
    const TTable* FindTable(const QString& code) const;

  private:
    struct TConnection {
        QWebSocket* Socket = nullptr;
        QString Address;
        bool Greeted = false;
        int Version = 1; // of the protocol, as its hello named
        uint64_t Id = 0; // never the same for two connections
        QString Table;   // the code of the table it sits at, empty when none
        // The table its request's path names (/t/CODE), empty for /: a
        // proxy routed it here by that code, so it may join no other.
        QString PathTable;
        int Seat = 0;
        double Credit = 0; // messages it may still send now
        qint64 CreditTime = 0;
        int Faults = 0;
        qint64 LastHeard = 0;
        bool Pinged = false;
    };
    struct TTableEntry {
        QString Code;
        std::unique_ptr<TTable> Table;
        TSheetJson Sheet;
        TStateStreams Streams;
        std::array<QString, 4> Tokens;
        std::array<QWebSocket*, 4> Sockets{};
        std::array<std::unique_ptr<TComputerSeat>, 4> Computers;
        std::array<bool, 4> ComputerDue{};
        // Grows when a seat goes away or comes back: a grace timer of an
        // older absence does nothing.
        std::array<uint64_t, 4> AwayEpoch{};
        qint64 EmptySince = 0;
        TTableHints Hints;
    };
    struct TAddressCount {
        qint64 WindowStart = 0;
        int NewTables = 0;
        int FailedJoins = 0;
    };

    void OnNewConnection();
    void OnMessage(QWebSocket* socket, const QString& text);
    void Receive(QWebSocket* socket, const QString& text);
    void OnDisconnected(QWebSocket* socket);
    void Sweep();

    // False, having refused it, when m is for a table other than the path's.
    bool FitsPath(TConnection& c, const TClientMessage& m);
    void Handle(TConnection& c, const TClientMessage& m);
    void NewTable(TConnection& c);
    void Join(TConnection& c, const TClientMessage& m);
    void Resume(TConnection& c, const TClientMessage& m);
    void AddComputer(TConnection& c, const TClientMessage& m);
    void Move(TConnection& c, const TClientMessage& m, const QString& request);
    void Leave(TConnection& c);
    // Answers the seat's hint request for its own seat only.
    void Hint(TConnection& c);
    void SeatLost(const QString& code, int seat, uint64_t epoch);
    // Sends the whole state again to a version 2 client that missed a frame.
    void Sync(TConnection& c);
    // The connection of socket, null when there is none.
    const TConnection* ConnectionOf(const QWebSocket* socket) const;

    // Sends every seat at the table its state and sets the computers going.
    void Publish(TTableEntry& entry);
    void RunComputers(TTableEntry& entry);
    void ComputerMove(const QString& code, int seat, const TComputerSeat* computer);
    void DropTableIfEmpty(const QString& code);
    bool TableIsEmpty(const TTableEntry& entry) const;

    void Send(QWebSocket* socket, const QByteArray& frame);
    void Refuse(TConnection& c, const QString& request, const QString& reason);
    void Fault(TConnection& c, const QString& reason);
    void Close(QWebSocket* socket, const QString& reason);
    bool TakeCredit(TConnection& c);
    TAddressCount& CountFor(const QString& address);
    void Log(const QString& line) const;
    TDeck NextDeck();

    TServerConfig Config;
    bool Secure;
    QTcpServer* Listener;
    QWebSocketServer* Server;
    QHash<QWebSocket*, TConnection> Connections;
    std::unordered_map<QString, std::unique_ptr<TTableEntry>> Tables;
    QHash<QString, TAddressCount> Addresses;
    QTimer SweepTimer;
    QElapsedTimer Clock;
    TShuffleGenerator SeededShuffle;
    uint64_t ComputerSeeds = 0;
    uint64_t ConnectionIds = 0;
    // Handling times of messages in microseconds (with Config.Stats).
    std::vector<float> HandlingUs;
};
