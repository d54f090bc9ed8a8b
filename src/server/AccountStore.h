#pragma once
// Where the server keeps its accounts and their sessions, beside its tables
// in the same database (SQLite or PostgreSQL). An account is a name, unique
// on the server as compared by its key (Accounts.h: case and width folded),
// and the Argon2id hash of its password (libsodium's own string, salt and
// limits inside it); never the password. A session is kept as the SHA-256 of
// its token (TokenHash.h), never the token.
//
// Every call blocks on the database: the server makes them on its worker
// threads, never on the event loop. Calls may come from several threads at
// once; each store serialises them on a connection of its own.

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <vector>

struct TStoredAccount {
    // Never given twice, not even after the account is deleted: whatever
    // else refers to an account cannot come to mean another person.
    int64_t Id = 0;
    QString Name;
    QByteArray PasswordHash;
    int64_t MadeMs = 0;
};

class TAccountStore {
  public:
    enum TResult {
        Done,
        NotFound, // no such account or session
        Taken,    // Make: the key is another account's
        Failed    // the database failed; error says why
    };

    virtual ~TAccountStore() = default;

    virtual TResult Make(const QString& name, const QString& key, const QByteArray& passwordHash,
                         int64_t nowMs, TStoredAccount& made, QString& error) = 0;
    virtual TResult Find(const QString& key, TStoredAccount& account, QString& error) = 0;
    virtual TResult SetPassword(int64_t id, const QByteArray& passwordHash, QString& error) = 0;
    // The account and every session of it; its name in the tables' logs
    // becomes "Player".
    virtual TResult Delete(int64_t id, QString& error) = 0;

    virtual TResult AddSession(int64_t id, const QByteArray& tokenHash, int64_t nowMs,
                               QString& error) = 0;
    // The account of the session, when it was used at or after oldestMs
    // (an older one is dropped); marks it used at nowMs.
    virtual TResult FindSession(const QByteArray& tokenHash, int64_t nowMs, int64_t oldestMs,
                                TStoredAccount& account, QString& error) = 0;
    virtual TResult DropSession(const QByteArray& tokenHash, QString& error) = 0;
    // Every session of the account but keep's (keep empty: every one).
    virtual TResult DropSessions(int64_t id, const QByteArray& keep, QString& error) = 0;

    // The keys of every account, for telling guests' names from accounts'.
    virtual TResult Keys(std::vector<QString>& keys, QString& error) = 0;
};
