// The VFS that gathers a commit's writes to the WAL: each commit is in the
// file when SQLite returns from it, for another connection of the system's
// own VFS to read, whatever the synchronous setting (it does not wait for a
// sync); transactions larger than the cache (whose pages SQLite writes to
// the log before the commit, and again over them) and larger than what the
// VFS gathers at most come back whole, and the file stays sound.

#include "server/SqliteWalGather.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <string>

namespace {

struct TCase {
    const char* Name;
    const char* Synchronous;
    int RowsPerCommit;
    int Commits;
    const char* CachePages; // small: pages go to the log before the commit
};

const TCase Cases[] = {
    {"one row a commit, no sync", "OFF", 1, 200, "2000"},
    {"one row a commit, full sync", "FULL", 1, 50, "2000"},
    {"hundreds of rows a commit", "NORMAL", 300, 20, "2000"},
    {"pages spilled before the commit", "OFF", 2000, 4, "8"},
    {"a commit larger than what is gathered", "FULL", 6000, 2, "100000"},
};

sqlite3* Open(const std::string& path, const char* vfs) {
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, vfs),
              SQLITE_OK);
    return db;
}

void Exec(sqlite3* db, const std::string& sql) {
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK)
        << sql << ": " << (error ? error : "");
    sqlite3_free(error);
}

int64_t Number(sqlite3* db, const char* sql) {
    sqlite3_stmt* s = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db, sql, -1, &s, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    EXPECT_EQ(sqlite3_step(s), SQLITE_ROW) << sqlite3_errmsg(db);
    const int64_t value = sqlite3_column_int64(s, 0);
    sqlite3_finalize(s);
    return value;
}

TEST(SqliteWalGather, EveryCommitIsReadWholeByAnotherConnectionWhenSqliteReturnsFromIt) {
    const char* vfs = SqliteWalGatherVfs();
    ASSERT_NE(vfs, nullptr);
    for (const TCase& c : Cases) {
        SCOPED_TRACE(c.Name);
        QTemporaryDir dir;
        const std::string path = dir.filePath("gather.db").toStdString();
        sqlite3* writer = Open(path, vfs);
        Exec(writer, "PRAGMA journal_mode = WAL");
        Exec(writer, std::string("PRAGMA synchronous = ") + c.Synchronous);
        Exec(writer, std::string("PRAGMA cache_size = ") + c.CachePages);
        Exec(writer, "CREATE TABLE rows(id INTEGER PRIMARY KEY, body BLOB)");
        sqlite3* reader = Open(path, nullptr);
        int64_t rows = 0;
        for (int commit = 0; commit < c.Commits; ++commit) {
            Exec(writer, "BEGIN IMMEDIATE");
            for (int r = 0; r < c.RowsPerCommit; ++r, ++rows)
                Exec(writer, "INSERT INTO rows(body) VALUES(randomblob(200))");
            // Pages written in this transaction are written over again.
            Exec(writer, "UPDATE rows SET body = randomblob(200) WHERE id % 7 = 0");
            Exec(writer, "COMMIT");
            ASSERT_EQ(Number(reader, "SELECT count(*) FROM rows"), rows) << "commit " << commit;
        }
        EXPECT_EQ(Number(reader, "SELECT count(*) FROM rows WHERE length(body) = 200"), rows);
        sqlite3_close(reader);
        // Closing checkpoints the log into the database.
        sqlite3_close(writer);
        sqlite3* again = Open(path, nullptr);
        EXPECT_EQ(Number(again, "SELECT count(*) FROM rows"), rows);
        sqlite3_stmt* s = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(again, "PRAGMA integrity_check", -1, &s, nullptr), SQLITE_OK);
        ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
        EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)), "ok");
        sqlite3_finalize(s);
        sqlite3_close(again);
    }
}

} // namespace
