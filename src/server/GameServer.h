#pragma once
// The game server: many tables at once over WebSocket (TLS or, on loopback or
// when asked, plain). It owns its two halves and wires them: the
// connections (ServerConnections.h: sockets, frames, caps, faults) and the
// tables (ServerTables.h: the registry of tables, seating, computers,
// publishing, the store); ServerSides.h is all they say to each other.

#include "server/ServerConfig.h"
#include "server/ServerMetrics.h"
#include "server/Table.h"
#include "server/TableStore.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QObject>
#include <QSslConfiguration>
#include <functional>
#include <memory>

class TServerConnections;
class TServerTables;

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

    int TableCount() const;
    int ConnectionCount() const;
    // TCP connections held, from the first byte to the last (page requests,
    // handshakes, refusals being written, WebSocket connections).
    int SocketCount() const;
    // The most WebSocket connections at once: the setting, kept below the
    // limit of open descriptors.
    int ConnectionCap() const;
    // The table of code, for tests and the fuzz target; null when there is none.
    const TTable* FindTable(const QString& code) const;
    // Decisions and hint searches handed to the workers whose answers this
    // thread has not taken yet.
    int Thinking() const;

    // Keeps every table in store from now on (before Restore and Listen).
    void SetStore(std::unique_ptr<TTableStore> store);
    TTableStore* Store() const;
    // Serves again every unfinished table of the store (of this server's
    // code prefix): every person's seat away, its grace counted from now.
    // False with why when the store cannot be read.
    bool Restore(QString& error);

  private:
    // Declared before the store's hooks, which are the tables'.
    std::unique_ptr<TServerConnections> Links;
    std::unique_ptr<TServerTables> Tables;

  public:
    // What the store lends the server, set by SetStore; each left unset,
    // there is none (tests may stand in for one). Flush blocks until every
    // write queued so far is committed; Healthy says whether the store
    // answers now (GET /healthz); Counters are its commits so far (GET
    // /metrics).
    std::function<void()>& FlushStore;
    std::function<bool()>& StoreHealthy;
    std::function<TStoreCounters()>& StoreCounters;

    // How long Shutdown waits, at most, for the clients to answer its close.
    static constexpr int ShutdownWaitMs = 3000;
    // Stops serving for a restart: takes no more connections, changes no
    // table from now on, commits what is pending (FlushStore), and closes
    // every connection with 1012 (service restart); done is called once
    // every connection is closed, or after waitMs.
    void Shutdown(std::function<void()> done, int waitMs = ShutdownWaitMs);
    bool ShuttingDown() const;
    // Serves again after Shutdown with the tables it kept, as a restarted
    // server that restored them would: every seat of a person is away and
    // its grace starts anew. Tests stand it in for a restarted process.
    bool Reopen(const QHostAddress& address, quint16 port, QString& error);

    TServerMetrics Metrics() const;
    // The id the game at table code is kept under; empty when there is no such table.
    QString GameIdOf(const QString& code) const;

  private:
    bool Secure;
    QElapsedTimer Clock;
};
