#pragma once
// The accounts in the SQLite store's database file, on a connection of their
// own (the table store's writer keeps its connection to its thread). Under
// WAL the two connections write in turn; each waits out the other's short
// transaction (the busy timeout).

#include "server/AccountStore.h"

#include <memory>
#include <mutex>

struct sqlite3;

class TSqliteAccountStore final : public TAccountStore {
  public:
    // The database at path, made and migrated already; null with why.
    static std::unique_ptr<TSqliteAccountStore> Open(const QString& path, QString& error);
    ~TSqliteAccountStore() override;

    TResult Make(const QString& name, const QString& key, const QByteArray& passwordHash,
                 int64_t nowMs, TStoredAccount& made, QString& error) override;
    TResult Find(const QString& key, TStoredAccount& account, QString& error) override;
    TResult SetPassword(int64_t id, const QByteArray& passwordHash, QString& error) override;
    TResult Delete(int64_t id, QString& error) override;
    TResult AddSession(int64_t id, const QByteArray& tokenHash, int64_t nowMs,
                       QString& error) override;
    TResult FindSession(const QByteArray& tokenHash, int64_t nowMs, int64_t oldestMs,
                        TStoredAccount& account, QString& error) override;
    TResult DropSession(const QByteArray& tokenHash, QString& error) override;
    TResult DropSessions(int64_t id, const QByteArray& keep, QString& error) override;
    TResult Keys(std::vector<QString>& keys, QString& error) override;

  private:
    TSqliteAccountStore() = default;

    std::mutex Mutex;
    sqlite3* Db = nullptr;
    QString Path;
};
