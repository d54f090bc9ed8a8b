/*
 * Stores accounts and their sessions in SQLite, through one connection that Open sets up and the
 * destructor closes. Each call on an open store holds Mutex to its end, runs its statements as
 * TStatement objects and turns the outcome into a TResult. Whether a row was there is told by
 * sqlite3_changes or by the first step, so the count has to be read before another statement
 * changes rows. Errors go through Failure, which adds SQLite's own message.
 */
#include "server/SqliteAccountStore.h"

#include <sqlite3.h>

namespace {

constexpr int BusyTimeoutMs = 5000;

// One statement, prepared for one call, finalised on every way out.
class TStatement {
  public:
    // A failed prepare is only remembered here: S is then null, the binds have no effect, and Step
    // reports SQLITE_ERROR, so callers check once, after stepping.
    TStatement(sqlite3* db, const char* sql) {
        Ok = sqlite3_prepare_v2(db, sql, -1, &S, nullptr) == SQLITE_OK;
    }
    ~TStatement() { sqlite3_finalize(S); }
    TStatement(const TStatement&) = delete;
    TStatement& operator=(const TStatement&) = delete;

    TStatement& Bind(int index, int64_t value) {
        sqlite3_bind_int64(S, index, value);
        return *this;
    }
    TStatement& Bind(int index, const QByteArray& text) {
        // SQLITE_TRANSIENT makes SQLite copy the bytes at once. Callers pass temporaries such as
        // key.toUtf8(), which are gone before Step runs.
        sqlite3_bind_text(S, index, text.constData(), int(text.size()), SQLITE_TRANSIENT);
        return *this;
    }
    // SQLite never finds a blob equal to a text, even with the same bytes, so token_hash has to be
    // bound this way wherever it is written or compared.
    TStatement& BindBlob(int index, const QByteArray& bytes) {
        sqlite3_bind_blob(S, index, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
        return *this;
    }
    // SQLITE_ROW, SQLITE_DONE, or an error code.
    int Step() { return Ok ? sqlite3_step(S) : SQLITE_ERROR; }
    int64_t Integer(int column) const { return sqlite3_column_int64(S, column); }
    QByteArray Text(int column) const {
        // Fetched before its length, since fetching may convert the value and change the byte
        // count. NULL gives an empty array.
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(S, column));
        return QByteArray(text ? text : "", sqlite3_column_bytes(S, column));
    }

  private:
    sqlite3_stmt* S = nullptr;
    bool Ok = false;
};

// Reads the connection's latest message, so it has to come before any further call on db, a
// ROLLBACK included.
TAccountStore::TResult Failure(sqlite3* db, QString& error) {
    error = "the accounts cannot be read or written: " + QString::fromUtf8(sqlite3_errmsg(db));
    return TAccountStore::Failed;
}

TAccountStore::TResult Run(sqlite3* db, TStatement& s, QString& error) {
    const int rc = s.Step();
    return rc == SQLITE_DONE || rc == SQLITE_ROW ? TAccountStore::Done : Failure(db, error);
}

// Relies on the column order id, name, password_hash, made_ms, which the queries in Find and
// FindSession must keep.
void AccountOf(const TStatement& s, TStoredAccount& account) {
    account.Id = s.Integer(0);
    account.Name = QString::fromUtf8(s.Text(1));
    account.PasswordHash = s.Text(2);
    account.MadeMs = s.Integer(3);
}

} // namespace

std::unique_ptr<TSqliteAccountStore> TSqliteAccountStore::Open(const QString& path,
                                                               QString& error) {
    std::unique_ptr<TSqliteAccountStore> store(new TSqliteAccountStore);
    store->Path = path;
    // Without SQLITE_OPEN_CREATE a missing file is an error, not a new empty database.
    // SQLITE_OPEN_NOMUTEX turns off SQLite's own locking of the connection and leaves that to
    // Mutex.
    if (sqlite3_open_v2(path.toUtf8().constData(), &store->Db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
        error = QString("cannot open %1 for the accounts: %2")
                    .arg(path, QString::fromUtf8(sqlite3_errmsg(store->Db)));
        return nullptr;
    }
    sqlite3_busy_timeout(store->Db, BusyTimeoutMs);
    // What is deleted is overwritten, not left in free pages: a deleted
    // account's name and hash are gone from the file.
    if (sqlite3_exec(store->Db, "PRAGMA secure_delete = ON", nullptr, nullptr, nullptr) !=
        SQLITE_OK) {
        error = QString("%1: %2").arg(path, QString::fromUtf8(sqlite3_errmsg(store->Db)));
        return nullptr;
    }
    return store;
}

TSqliteAccountStore::~TSqliteAccountStore() {
    sqlite3_close_v2(Db);
}

TAccountStore::TResult TSqliteAccountStore::Make(const QString& name, const QString& key,
                                                 const QByteArray& passwordHash, int64_t nowMs,
                                                 TStoredAccount& made, QString& error) {
    std::lock_guard lock(Mutex);
    // The insert is also the test for a taken name: on a name_key conflict it succeeds with 0 rows
    // changed. A SELECT beforehand would leave a gap for another connection to write in.
    TStatement s(Db, "INSERT INTO accounts(name, name_key, password_hash, made_ms)"
                     " VALUES(?1, ?2, ?3, ?4) ON CONFLICT(name_key) DO NOTHING");
    s.Bind(1, name.toUtf8()).Bind(2, key.toUtf8()).Bind(3, passwordHash).Bind(4, nowMs);
    if (Run(Db, s, error) != Done) return Failed;
    if (sqlite3_changes(Db) != 1) return Taken;
    made = {sqlite3_last_insert_rowid(Db), name, passwordHash, nowMs};
    return Done;
}

TAccountStore::TResult TSqliteAccountStore::Find(const QString& key, TStoredAccount& account,
                                                 QString& error) {
    std::lock_guard lock(Mutex);
    TStatement s(Db, "SELECT id, name, password_hash, made_ms FROM accounts WHERE name_key = ?1");
    s.Bind(1, key.toUtf8());
    const int rc = s.Step();
    if (rc == SQLITE_DONE) return NotFound;
    if (rc != SQLITE_ROW) return Failure(Db, error);
    AccountOf(s, account);
    return Done;
}

TAccountStore::TResult TSqliteAccountStore::SetPassword(int64_t id, const QByteArray& passwordHash,
                                                        QString& error) {
    std::lock_guard lock(Mutex);
    TStatement s(Db, "UPDATE accounts SET password_hash = ?2 WHERE id = ?1");
    s.Bind(1, id).Bind(2, passwordHash);
    if (Run(Db, s, error) != Done) return Failed;
    // SQLite counts matched rows, so storing the same hash again still gives 1; 0 means no such
    // id. Sessions stay as they are; DropSessions ends them.
    return sqlite3_changes(Db) == 1 ? Done : NotFound;
}

TAccountStore::TResult TSqliteAccountStore::Delete(int64_t id, QString& error) {
    std::lock_guard lock(Mutex);
    // IMMEDIATE takes the write lock at the start, so the wait for another writer comes before
    // anything is changed.
    if (sqlite3_exec(Db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK)
        return Failure(Db, error);
    // The name goes from the tables' logs too (a guest is never seated
    // under an account's name): nothing of the person is left.
    TStatement seats(Db, "UPDATE seats SET name = 'Player'"
                         " WHERE name = (SELECT name FROM accounts WHERE id = ?1)");
    TStatement steps(Db, "UPDATE steps SET name = 'Player'"
                         " WHERE kind = 0 AND name = (SELECT name FROM accounts WHERE id = ?1)");
    TStatement sessions(Db, "DELETE FROM sessions WHERE account = ?1");
    TStatement account(Db, "DELETE FROM accounts WHERE id = ?1");
    for (TStatement* s : {&seats, &steps, &sessions, &account})
        s->Bind(1, id);
    // The order matters: seats and steps look the name up through the accounts row, so that row
    // goes last. Were it deleted first, the subquery would give NULL and match no name. A
    // statement that failed to prepare also shows up here and is rolled back.
    for (TStatement* s : {&seats, &steps, &sessions, &account})
        if (Run(Db, *s, error) != Done) {
            sqlite3_exec(Db, "ROLLBACK", nullptr, nullptr, nullptr);
            return Failed;
        }
    // The count is that of the last statement run, the delete from accounts.
    const bool found = sqlite3_changes(Db) == 1;
    if (sqlite3_exec(Db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
        const TResult result = Failure(Db, error);
        // A failed COMMIT can leave the transaction open, and the next BEGIN on this connection
        // would then fail.
        sqlite3_exec(Db, "ROLLBACK", nullptr, nullptr, nullptr);
        return result;
    }
    return found ? Done : NotFound;
}

TAccountStore::TResult TSqliteAccountStore::AddSession(int64_t id, const QByteArray& tokenHash,
                                                       int64_t nowMs, QString& error) {
    std::lock_guard lock(Mutex);
    // Only for an account that is still there: one deleted meanwhile gets
    // no session.
    TStatement s(Db, "INSERT INTO sessions(token_hash, account, made_ms, used_ms)"
                     " SELECT ?1, id, ?3, ?3 FROM accounts WHERE id = ?2");
    s.BindBlob(1, tokenHash).Bind(2, id).Bind(3, nowMs);
    if (Run(Db, s, error) != Done) return Failed;
    return sqlite3_changes(Db) == 1 ? Done : NotFound;
}

TAccountStore::TResult TSqliteAccountStore::FindSession(const QByteArray& tokenHash, int64_t nowMs,
                                                        int64_t oldestMs, TStoredAccount& account,
                                                        QString& error) {
    std::lock_guard lock(Mutex);
    // Expiry is checked for this token alone, by deleting its row. With oldestMs 1000, a session
    // last used at 999 goes and one used at 1000 stays.
    TStatement old(Db, "DELETE FROM sessions WHERE token_hash = ?1 AND used_ms < ?2");
    old.BindBlob(1, tokenHash).Bind(2, oldestMs);
    if (Run(Db, old, error) != Done) return Failed;
    TStatement s(Db, "SELECT a.id, a.name, a.password_hash, a.made_ms FROM sessions s"
                     " JOIN accounts a ON a.id = s.account WHERE s.token_hash = ?1");
    s.BindBlob(1, tokenHash);
    const int rc = s.Step();
    if (rc == SQLITE_DONE) return NotFound;
    if (rc != SQLITE_ROW) return Failure(Db, error);
    AccountOf(s, account);
    // A successful lookup sets used_ms to nowMs, so a session expires by idleness, not by age. If
    // this write fails, the result is Failed though account is already filled.
    TStatement used(Db, "UPDATE sessions SET used_ms = ?2 WHERE token_hash = ?1");
    used.BindBlob(1, tokenHash).Bind(2, nowMs);
    return Run(Db, used, error);
}

TAccountStore::TResult TSqliteAccountStore::DropSession(const QByteArray& tokenHash,
                                                        QString& error) {
    std::lock_guard lock(Mutex);
    TStatement s(Db, "DELETE FROM sessions WHERE token_hash = ?1");
    s.BindBlob(1, tokenHash);
    if (Run(Db, s, error) != Done) return Failed;
    return sqlite3_changes(Db) == 1 ? Done : NotFound;
}

TAccountStore::TResult TSqliteAccountStore::DropSessions(int64_t id, const QByteArray& keep,
                                                         QString& error) {
    std::lock_guard lock(Mutex);
    // IS NOT treats NULL as a value. With keep empty, ?2 stays unbound and so NULL, and the
    // account's sessions all go; with <> the comparison would be NULL and delete none. Having
    // nothing to delete is still Done.
    TStatement s(Db, "DELETE FROM sessions WHERE account = ?1 AND token_hash IS NOT ?2");
    s.Bind(1, id);
    if (!keep.isEmpty()) s.BindBlob(2, keep);
    return Run(Db, s, error);
}

TAccountStore::TResult TSqliteAccountStore::Keys(std::vector<QString>& keys, QString& error) {
    std::lock_guard lock(Mutex);
    TStatement s(Db, "SELECT name_key FROM accounts");
    keys.clear();
    int rc;
    // After an error, keys holds the rows read so far; the list is complete only with Done.
    while ((rc = s.Step()) == SQLITE_ROW)
        keys.push_back(QString::fromUtf8(s.Text(0)));
    return rc == SQLITE_DONE ? Done : Failure(Db, error);
}
