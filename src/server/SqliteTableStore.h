#pragma once
// The table store on SQLite: one database file in the server's state folder,
// written by one process (a lock file beside it says which). WAL and
// synchronous=FULL: a commit is on the disk when it is reported, and readers
// (a backup) never block the writer.
//
// SQLite's own C API rather than Qt SQL: the writer thread keeps its
// prepared statements and binds them again for every write, with no layer of
// QVariants between; every call and every error code is in plain sight, and
// the layer would only hide which step failed and why.

#include "server/SqliteAccountStore.h"
#include "server/TableStore.h"

#include <QPointer>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

struct sqlite3;

class TSqliteTableStore : public TTableStore {
  public:
    // The version of the schema this server writes; see Migrations in the
    // .cpp for the steps to it.
    static constexpr int SchemaVersion = 5;
    static constexpr const char* FileName = "voru-server.db";

    ~TSqliteTableStore() override;

    // Opens (and makes, or migrates) the database in folder; null with why.
    static std::unique_ptr<TSqliteTableStore> Open(const QString& folder, QString& error);

    QString Describe() const override;
    void SetReceiver(QObject* context, TCommitted committed, TLost lost) override;
    bool Claim(const QString& prefix, QString& error) override;
    bool Load(const QString& prefix, TStoredTables& tables, QString& error) override;
    uint64_t Queue(TStoreWrite write) override;
    void Flush() override;
    bool Healthy() const override { return IsHealthy && !IsLost && SameFile(); }
    TStoreCounters Counters() const override;
    bool Lost() const override { return IsLost.load(); }
    TAccountStore* Accounts() override { return AccountStore.get(); }
    // SqliteGameArchive.cpp
    bool ListGames(const TGameQuery& query, std::vector<TGameSummary>& games,
                   QString& error) override;
    bool ReadGame(const QString& id, QByteArray& record, bool& found, QString& error) override;
    bool ListRatings(int limit, std::vector<TRatedPlayer>& players, QString& error) override;
    bool ReadRating(const QString& name, TPlayerRating& player, bool& found,
                    QString& error) override;

  private:
    struct TQueued {
        uint64_t Ticket;
        TStoreWrite Write;
    };
    TSqliteTableStore() = default;

    // What the writer is doing, for Queue to wake it only when it waits for
    // what Queue brings.
    enum class TWriterState : uint8_t { Busy, Idle, Gathering };

    void Run();
    // Waits until there is something to commit, and then, while the last
    // commit began less than GatherTime ago, for more to join it; takes it.
    // False when the store stops with nothing left.
    bool TakeBatch(std::vector<TQueued>& batch, std::chrono::steady_clock::time_point lastStart);
    // Commits one batch in one transaction; false with why.
    bool Commit(const std::vector<TQueued>& batch, QString& error);
    bool Write(const TStoreWrite& write, QString& error);
    void Report(const TStoreCommit& report);
    void ReportLost(const QString& why);

    QString Folder;
    QString Path;
    sqlite3* Db = nullptr; // the writer's, once it runs
    int LockFd = -1;
    // The file opened: a file removed or put in its place is no longer the
    // store (SQLite would go on writing to the removed one).
    uint64_t FileDevice = 0;
    uint64_t FileInode = 0;
    bool SameFile() const;
    struct TStatements;
    std::unique_ptr<TStatements> Statements;
    std::unique_ptr<TSqliteAccountStore> AccountStore;

    QPointer<QObject> Context;
    TCommitted Committed;
    TLost LostReceiver;

    std::thread Writer;
    mutable std::mutex Mutex;
    std::condition_variable Wake;
    std::condition_variable Idle;
    std::vector<TQueued> Pending;
    TWriterState WriterState = TWriterState::Busy;
    int Flushing = 0; // Flush calls waiting: the writer gathers nothing more
    uint64_t NextTicket = 1;
    uint64_t Settled = 0; // every ticket up to this one is committed or failed
    bool Stopping = false;
    std::atomic<bool> IsHealthy{true};
    std::atomic<bool> IsLost{false};
    TStoreCounters Totals;
};
