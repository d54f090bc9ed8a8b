/*
 * Keeps accounts and their sessions in PostgreSQL, over one connection that the public methods
 * share under Mutex. Each method sends its SQL through Query, which opens or reopens the
 * connection as needed. A null result becomes Failed, with the reason in error; where a row is
 * expected, the number of rows returned tells Done from NotFound or Taken.
 */
#include "server/PgAccountStore.h"

namespace {

// PostgreSQL's hex form of a bytea: the bytes 01 and AB become \x01ab. Parameters travel as C
// strings, so a raw zero byte would cut the value short.
std::string Bytes(const QByteArray& bytes) {
    return "\\x" + bytes.toHex().toStdString();
}

std::string Number(int64_t n) {
    return std::to_string(n);
}

// AccountOf reads these by position, so a change of order here must be made there and in
// FindSession's RETURNING list too.
constexpr const char* AccountColumns = "id, name, password_hash, made_ms";

// Reads row 0 without a check: callers first make sure that there is one.
void AccountOf(const PGresult* r, TStoredAccount& account) {
    account.Id = PgInteger(r, 0, 0);
    account.Name = QString::fromStdString(PgText(r, 0, 1));
    account.PasswordHash = QByteArray::fromStdString(PgText(r, 0, 2));
    account.MadeMs = PgInteger(r, 0, 3);
}

} // namespace

// The caller holds Mutex, since a libpq connection must not be used by two threads at once.
TPgResult TPgAccountStore::Query(const std::string& sql, const std::vector<std::string>& params,
                                 QString& error) {
    std::string why;
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!Db.Alive()) {
            Db.Close();
            if (!Db.Open(Url, why)) break;
        }
        TPgResult r = Db.Query(sql, params, why);
        // A statement that fails on a live connection is the statement's own fault and is not
        // repeated; only a broken connection leads to the second attempt.
        if (r || Db.Alive()) {
            if (!r) break;
            return r;
        }
    }
    error = "the accounts cannot be read or written: " + QString::fromStdString(why);
    return nullptr;
}

TAccountStore::TResult TPgAccountStore::Make(const QString& name, const QString& key,
                                             const QByteArray& passwordHash, int64_t nowMs,
                                             TStoredAccount& made, QString& error) {
    std::lock_guard lock(Mutex);
    TPgResult r = Query(
        "INSERT INTO voru.accounts (name, name_key, password_hash, made_ms)"
        " VALUES ($1, $2, $3, $4) ON CONFLICT (name_key) DO NOTHING RETURNING id",
        {name.toStdString(), key.toStdString(), passwordHash.toStdString(), Number(nowMs)}, error);
    if (!r) return Failed;
    // On a name_key already there, DO NOTHING returns no row, which is how Taken is known. Asking
    // first with a SELECT would let two processes both find the name free.
    if (PQntuples(r.get()) != 1) return Taken;
    made = {PgInteger(r.get(), 0, 0), name, passwordHash, nowMs};
    return Done;
}

TAccountStore::TResult TPgAccountStore::Find(const QString& key, TStoredAccount& account,
                                             QString& error) {
    std::lock_guard lock(Mutex);
    TPgResult r =
        Query(std::string("SELECT ") + AccountColumns + " FROM voru.accounts WHERE name_key = $1",
              {key.toStdString()}, error);
    if (!r) return Failed;
    if (PQntuples(r.get()) != 1) return NotFound;
    AccountOf(r.get(), account);
    return Done;
}

TAccountStore::TResult TPgAccountStore::SetPassword(int64_t id, const QByteArray& passwordHash,
                                                    QString& error) {
    std::lock_guard lock(Mutex);
    // RETURNING is there for the count: without it the result has no rows whether or not the id
    // exists.
    TPgResult r = Query("UPDATE voru.accounts SET password_hash = $2 WHERE id = $1 RETURNING id",
                        {Number(id), passwordHash.toStdString()}, error);
    if (!r) return Failed;
    return PQntuples(r.get()) == 1 ? Done : NotFound;
}

TAccountStore::TResult TPgAccountStore::Delete(int64_t id, QString& error) {
    std::lock_guard lock(Mutex);
    // Its sessions go with it (ON DELETE CASCADE), and its name from the
    // tables' logs (a guest is never seated under an account's name), in
    // one statement.
    TPgResult r = Query("WITH gone AS (DELETE FROM voru.accounts WHERE id = $1 RETURNING name),"
                        " seats AS (UPDATE voru.seats SET name = 'Player'"
                        "  WHERE name IN (SELECT name FROM gone)),"
                        " steps AS (UPDATE voru.steps SET name = 'Player'"
                        "  WHERE kind = 0 AND name IN (SELECT name FROM gone))"
                        " SELECT name FROM gone",
                        {Number(id)}, error);
    if (!r) return Failed;
    // The rows are those of gone: one when the account existed, none otherwise. PostgreSQL carries
    // out the updates of seats and steps although the SELECT does not read them.
    return PQntuples(r.get()) == 1 ? Done : NotFound;
}

TAccountStore::TResult TPgAccountStore::AddSession(int64_t id, const QByteArray& tokenHash,
                                                   int64_t nowMs, QString& error) {
    std::lock_guard lock(Mutex);
    // Selecting from accounts makes an unknown id insert nothing and end as NotFound, where plain
    // VALUES would run into the foreign key and end as Failed.
    TPgResult r = Query("INSERT INTO voru.sessions (token_hash, account, made_ms, used_ms)"
                        " SELECT $1::bytea, id, $3, $3 FROM voru.accounts WHERE id = $2"
                        " RETURNING account",
                        {Bytes(tokenHash), Number(id), Number(nowMs)}, error);
    if (!r) return Failed;
    return PQntuples(r.get()) == 1 ? Done : NotFound;
}

TAccountStore::TResult TPgAccountStore::FindSession(const QByteArray& tokenHash, int64_t nowMs,
                                                    int64_t oldestMs, TStoredAccount& account,
                                                    QString& error) {
    std::lock_guard lock(Mutex);
    // The stale session must go before the UPDATE below, which would otherwise renew it. With
    // oldestMs 2000, one last used at 1999 is deleted and one used at 2000 stays.
    if (!Query("DELETE FROM voru.sessions WHERE token_hash = $1::bytea AND used_ms < $2",
               {Bytes(tokenHash), Number(oldestMs)}, error))
        return Failed;
    // Finding a session also marks it as used at nowMs, so its age counts from its last use, not
    // from when it was made.
    TPgResult r = Query("UPDATE voru.sessions s SET used_ms = $2 FROM voru.accounts a"
                        " WHERE s.token_hash = $1::bytea AND a.id = s.account"
                        " RETURNING a.id, a.name, a.password_hash, a.made_ms",
                        {Bytes(tokenHash), Number(nowMs)}, error);
    if (!r) return Failed;
    if (PQntuples(r.get()) != 1) return NotFound;
    AccountOf(r.get(), account);
    return Done;
}

TAccountStore::TResult TPgAccountStore::DropSession(const QByteArray& tokenHash, QString& error) {
    std::lock_guard lock(Mutex);
    TPgResult r = Query("DELETE FROM voru.sessions WHERE token_hash = $1::bytea RETURNING account",
                        {Bytes(tokenHash)}, error);
    if (!r) return Failed;
    return PQntuples(r.get()) == 1 ? Done : NotFound;
}

TAccountStore::TResult TPgAccountStore::DropSessions(int64_t id, const QByteArray& keep,
                                                     QString& error) {
    std::lock_guard lock(Mutex);
    // Rows are not counted: having no other session to drop is Done as well. The session whose
    // hash is keep stays.
    return Query("DELETE FROM voru.sessions WHERE account = $1 AND token_hash <> $2::bytea",
                 {Number(id), Bytes(keep)}, error)
               ? Done
               : Failed;
}

TAccountStore::TResult TPgAccountStore::Keys(std::vector<QString>& keys, QString& error) {
    std::lock_guard lock(Mutex);
    TPgResult r = Query("SELECT name_key FROM voru.accounts", {}, error);
    if (!r) return Failed;
    // Cleared only after the query has succeeded, so on Failed the caller's list is as it was.
    keys.clear();
    for (int i = 0; i < PQntuples(r.get()); ++i)
        keys.push_back(QString::fromStdString(PgText(r.get(), i, 0)));
    return Done;
}
