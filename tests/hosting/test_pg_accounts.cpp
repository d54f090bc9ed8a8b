// The accounts of the PostgreSQL store against a real PostgreSQL server that
// the test starts on 127.0.0.1: made, found, their sessions kept and ended,
// deleted with every session; passwords kept only as Argon2id hashes and
// sessions only as SHA-256; a name unique across the processes that share
// the database; and a database of version 2 migrated. Skips when PostgreSQL
// is not installed.

#include "PostgresServer.h"
#include "server/Accounts.h"
#include "server/PgConnection.h"
#include "server/PgSchema.h"
#include "server/PgTableStore.h"
#include "server/TokenHash.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace {

// Checks the account store from both sides: through the calls a server makes, and by SQL on the
// tables, where it can be seen what was really kept. Each test makes a database of its own with
// NewDatabase and opens stores on its URL. Two stores on one URL stand for two processes, so what
// one writes the other must find. No prefix is claimed here, as the account calls work without
// one.
class PgAccounts : public ::testing::Test {
  protected:
    void SetUp() override {
        if (Server.NotInstalled()) GTEST_SKIP() << Server.Why().toStdString();
        ASSERT_TRUE(Server.Available()) << Server.Why().toStdString();
    }
    // The name goes into the statement unquoted, so it must be a plain lower-case identifier;
    // PostgreSQL would fold capitals, and the URL would then name another database.
    QString NewDatabase(const std::string& name) {
        TPgConnection admin;
        std::string error;
        EXPECT_TRUE(admin.Open(Server.Url().toStdString(), error)) << error;
        EXPECT_TRUE(admin.Run("CREATE DATABASE " + name, error)) << error;
        return Server.UrlOf(QString::fromStdString(name));
    }
    // The first column of every row of sql, joined by '|'; statements separated
    // by ';' give "" when they ran.
    static std::string Sql(const QString& url, const std::string& sql) {
        TPgConnection db;
        std::string error;
        if (!db.Open(url.toStdString(), error)) return "error: " + error;
        // A semicolon anywhere in the text, even inside a quoted value, sends it to Run, which
        // gives back no rows.
        if (sql.find(';') != std::string::npos) return db.Run(sql, error) ? "" : "error: " + error;
        TPgResult r = db.Query(sql, {}, error);
        if (!r) return "error: " + error;
        std::string rows;
        for (int i = 0; i < PQntuples(r.get()); ++i)
            rows += (i ? "|" : "") + PgText(r.get(), i, 0);
        return rows;
    }
    static std::unique_ptr<TPgTableStore> Open(const QString& url) {
        QString error;
        auto store = TPgTableStore::Open(url, error);
        EXPECT_TRUE(store) << error.toStdString();
        return store;
    }

    TPostgresServer Server;
};

} // namespace

TEST_F(PgAccounts, AccountsAndSessionsAreKeptAsHashesOnly) {
    const QString url = NewDatabase("accounts");
    auto first = Open(url);
    auto second = Open(url); // another process sharing the database
    ASSERT_TRUE(first && second);
    // The references belong to the stores, so first and second must outlive them.
    TAccountStore& a = *first->Accounts();
    TAccountStore& b = *second->Accounts();
    QString error;
    const QString password = "a password to find";
    TStoredAccount made, found;
    ASSERT_EQ(a.Make("Ann", "ann", HashPassword(password), 5, made, error), TAccountStore::Done)
        << error.toStdString();
    // The key decides, not the name shown: "Ann" and "ANN" share the key "ann", and the second
    // store sees what the first one made.
    EXPECT_EQ(b.Make("ANN", "ann", HashPassword("other"), 6, found, error), TAccountStore::Taken);
    const std::string hash = Sql(url, "SELECT password_hash FROM voru.accounts");
    // rfind from position 0 is a test of how the text starts. The parameters are 65536 KiB of
    // memory, two passes and one lane, so a change of the hashing cost shows up here.
    EXPECT_EQ(hash.rfind("$argon2id$v=19$m=65536,t=2,p=1$", 0), 0u) << hash;
    EXPECT_EQ(hash.find(password.toStdString()), std::string::npos);
    EXPECT_TRUE(PasswordMatches(QByteArray::fromStdString(hash), password));

    ASSERT_EQ(b.Find("ann", found, error), TAccountStore::Done);
    EXPECT_EQ(found.Id, made.Id);
    EXPECT_EQ(found.Name, "Ann");
    EXPECT_EQ(b.Find("bob", found, error), TAccountStore::NotFound);

    const QString token = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";
    ASSERT_EQ(a.AddSession(made.Id, TokenHash(token), 10, error), TAccountStore::Done);
    ASSERT_EQ(a.AddSession(made.Id, TokenHash("second"), 10, error), TAccountStore::Done);
    // The SHA-256 of the token, never the token.
    EXPECT_EQ(Sql(url, "SELECT count(*) FROM voru.sessions WHERE token_hash = '\\x" +
                           TokenHash(token).toHex().toStdString() + "'"),
              "1");
    // DISTINCT over two sessions gives one value, so both hashes have the 32 bytes of a SHA-256.
    EXPECT_EQ(Sql(url, "SELECT DISTINCT octet_length(token_hash) FROM voru.sessions"), "32");
    // Finding a session at time 20 moves its last use from 10 to 20, while the other stays at 10;
    // hence "10|20" below.
    ASSERT_EQ(b.FindSession(TokenHash(token), 20, 0, found, error), TAccountStore::Done);
    EXPECT_EQ(found.Name, "Ann");
    EXPECT_EQ(Sql(url, "SELECT used_ms FROM voru.sessions WHERE made_ms = 10 ORDER BY used_ms"),
              "10|20");
    // Last used at 20, before the oldest time allowed, 50, so the session no longer counts.
    EXPECT_EQ(b.FindSession(TokenHash(token), 100, 50, found, error), TAccountStore::NotFound)
        << "unused since before the oldest time allowed";
    EXPECT_EQ(a.DropSession(TokenHash("second"), error), TAccountStore::Done);
    // Dropping a session twice is told apart from dropping it once.
    EXPECT_EQ(a.DropSession(TokenHash("second"), error), TAccountStore::NotFound);

    ASSERT_EQ(a.AddSession(made.Id, TokenHash("third"), 30, error), TAccountStore::Done);
    ASSERT_EQ(a.SetPassword(made.Id, HashPassword("new password"), error), TAccountStore::Done);
    ASSERT_EQ(a.DropSessions(made.Id, QByteArray(), error), TAccountStore::Done);
    EXPECT_EQ(Sql(url, "SELECT count(*) FROM voru.sessions"), "0");

    ASSERT_EQ(a.AddSession(made.Id, TokenHash("fourth"), 40, error), TAccountStore::Done);
    // Seated at a table, its name is in the table's log.
    EXPECT_EQ(Sql(url, "INSERT INTO voru.seats VALUES ('A00000001', 1, 'Ann', -1, 0, NULL);"
                       "INSERT INTO voru.steps (code, seq, kind, seat, name, computer_level, "
                       "computer_seed) VALUES ('A00000001', 1, 0, 1, 'Ann', -1, 0)"),
              "");
    // The other store deletes the account, and the name goes from the seats and the steps too,
    // where "Player" takes its place.
    ASSERT_EQ(b.Delete(made.Id, error), TAccountStore::Done);
    // UNION ALL keeps both equal rows; a plain UNION would fold them into one "Player".
    EXPECT_EQ(Sql(url, "SELECT name FROM voru.seats UNION ALL SELECT name FROM voru.steps"),
              "Player|Player");
    EXPECT_EQ(Sql(url, "SELECT count(*) FROM voru.accounts"), "0");
    EXPECT_EQ(Sql(url, "SELECT count(*) FROM voru.sessions"), "0");
    // A session cannot be added to an account that is gone, so an old id held by a process opens
    // nothing.
    EXPECT_EQ(a.AddSession(made.Id, TokenHash("fifth"), 50, error), TAccountStore::NotFound);
    // A deleted account's id is never given again.
    TStoredAccount next;
    // The key is free again once its account is deleted.
    ASSERT_EQ(a.Make("Ann", "ann", HashPassword(password), 60, next, error), TAccountStore::Done);
    EXPECT_GT(next.Id, made.Id);
    std::vector<QString> keys;
    ASSERT_EQ(b.Keys(keys, error), TAccountStore::Done);
    EXPECT_EQ(keys, std::vector<QString>{"ann"});
}

TEST_F(PgAccounts, ADatabaseOfVersion2IsMigratedAndTakesAccounts) {
    const QString url = NewDatabase("version2");
    {
        // The block closes this connection before the store opens the database and migrates it.
        TPgConnection db;
        std::string error;
        ASSERT_TRUE(db.Open(url.toStdString(), error)) << error;
        // Stops at version 2, so the tables are those an older server would have left.
        ASSERT_TRUE(PgPrepareSchema(db, 2, error)) << error;
        ASSERT_TRUE(db.Run("INSERT INTO voru.tables (code, ordinal, made_ms, options) "
                           "VALUES ('A00000001', 4, 5, '{}')",
                           error))
            << error;
    }
    // to_regclass gives NULL for a table that does not exist, where naming it in FROM would be an
    // error.
    EXPECT_EQ(Sql(url, "SELECT to_regclass('voru.accounts') IS NULL"), "t");
    auto store = Open(url);
    ASSERT_TRUE(store);
    // Compared with PgSchemaVersion() rather than a number, so a later version needs no change
    // here.
    EXPECT_EQ(Sql(url, "SELECT version FROM voru.schema_version"),
              std::to_string(PgSchemaVersion()));
    EXPECT_EQ(Sql(url, "SELECT code FROM voru.tables"), "A00000001");
    TStoredAccount made;
    QString error;
    EXPECT_EQ(store->Accounts()->Make("Dan", "dan", HashPassword("dan's password"), 1, made, error),
              TAccountStore::Done)
        << error.toStdString();
}
