#pragma once
// The store on PostgreSQL, for several server processes (on one machine or
// several) that share one database. Each process owns the tables of its code
// prefix: it holds a session-level advisory lock per prefix on a connection
// of its own, which PostgreSQL frees the moment that connection dies, so a
// backup process can claim a dead process's prefix and load its tables.
//
// Written with libpq rather than Qt SQL's PostgreSQL driver: libpq's
// pipeline mode sends a whole group commit (the owner check and every write)
// in one round trip as one implicit transaction, over statements prepared
// once per connection; there is no driver plugin to ship and find at run
// time; and the server's own error text reaches the log as PostgreSQL wrote
// it.
//
// Threads: one writer thread owns the write connection and commits
// everything queued since its last commit in one transaction. The lock
// connection is shared, under a mutex, by Claim and Load (on the caller's
// thread) and by the writer's check that the locks are still held (every
// CheckIntervalMs while idle, and before a commit after as long). A commit
// also checks, in its transaction, that no other process has claimed a
// prefix since this one did (the epoch in voru.owners), so a process whose lock
// went away cannot write after the new owner has read the tables.
//
// Losing the database is final for this object: a failed lock check, a
// commit whose connection broke, or a commit refused because another process
// claimed a prefix since, calls the lost callback once, and every later
// write fails; the server then stops serving the tables rather than serve
// them unrecorded. A commit that PostgreSQL refuses for another reason (a
// full disk, say) is reported failed, and the next one tries again.

#include "server/PgAccountStore.h"
#include "server/PgConnection.h"
#include "server/TableStore.h"

#include <QObject>
#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class TPgTableStore final : public TTableStore {
  public:
    // Connects to url (postgresql://...), creates or migrates the schema and
    // starts the writer; null with why.
    static std::unique_ptr<TPgTableStore> Open(const QString& url, QString& error,
                                               int checkIntervalMs = 1000);
    ~TPgTableStore() override;

    QString Describe() const override;
    void SetReceiver(QObject* context, TCommitted committed, TLost lost) override;
    bool Claim(const QString& prefix, QString& error) override;
    bool Load(const QString& prefix, TStoredTables& tables, QString& error) override;
    uint64_t Queue(TStoreWrite write) override;
    void Flush() override;
    bool Healthy() const override;
    TStoreCounters Counters() const override;
    bool Lost() const override { return IsLost.load(); }
    TAccountStore* Accounts() override { return AccountStore.get(); }
    // PgGameArchive.cpp
    bool ListGames(const TGameQuery& query, std::vector<TGameSummary>& games,
                   QString& error) override;
    bool ReadGame(const QString& id, QByteArray& record, bool& found, QString& error) override;
    bool ListRatings(int limit, std::vector<TRatedPlayer>& players, QString& error) override;
    bool ReadRating(const QString& name, TPlayerRating& player, bool& found,
                    QString& error) override;

    // The process id of the backend that holds this store's locks (tests
    // end it to show a lost database).
    int LockBackendPid() const;

  private:
    struct TQueued {
        uint64_t Ticket = 0;
        TStoreWrite Write;
    };

    TPgTableStore(std::string url, int checkIntervalMs);
    bool Connect(TPgConnection& db, std::string& error);
    void WriterLoop();
    // One transaction for the whole batch; false with why.
    bool Commit(const std::vector<TQueued>& batch, std::string& error);
    // Keeps the games the committed batch ended, each in a transaction of
    // its own on the write connection (PgGameArchive.cpp).
    void KeepGames(const std::vector<TQueued>& batch);
    // Whether the lock connection still answers; false with why.
    bool CheckLocks(std::string& error);
    void MarkLost(const std::string& why);
    // Closes the lock connection, which frees every lock it held.
    void LetGo();
    void Report(const TStoreCommit& commit);

    const std::string Url;
    const int CheckIntervalMs;

    TPgConnection WriteDb; // the writer thread's alone once it runs

    mutable std::mutex LockMutex;
    TPgConnection LockDb;
    // The prefixes this process owns, with the epoch of its claim.
    std::map<std::string, long long> Held;

    mutable std::mutex QueueMutex;
    std::condition_variable Wake;
    std::condition_variable Done;
    std::vector<TQueued> Pending;
    uint64_t LastTicket = 0;
    uint64_t LastDone = 0;
    bool Stopping = false;
    TStoreCounters Count;

    std::atomic<bool> IsLost{false};
    std::atomic<bool> LastOk{true};

    std::mutex ReceiverMutex;
    std::unique_ptr<QObject> Receiver; // on the context's thread
    TCommitted OnCommitted;
    TLost OnLost;

    std::unique_ptr<TPgAccountStore> AccountStore;

    std::thread Writer;
};
