#pragma once
// The accounts in the PostgreSQL store's database, on a connection of their
// own, opened again when it breaks (the table store's connections belong to
// its writer and its locks). Every process sharing the database sees the
// same accounts: a name is unique across them by the database's own
// constraint.

#include "server/AccountStore.h"
#include "server/PgConnection.h"

#include <mutex>
#include <string>

class TPgAccountStore final : public TAccountStore {
  public:
    explicit TPgAccountStore(std::string url) : Url(std::move(url)) {}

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
    // One statement on the connection (opened first when it is not); a
    // statement whose connection broke is tried once more on a new one.
    TPgResult Query(const std::string& sql, const std::vector<std::string>& params, QString& error);

    const std::string Url;
    std::mutex Mutex;
    TPgConnection Db;
};
