// The SQLite table store opens only its own database: a damaged file, a
// foreign database and one of a newer server are refused with a reason and
// left as they were; a database of an older server is brought to this
// server's schema step by step and keeps its tables; the state folder is one
// process's. (What every store promises is in test_store_contract.cpp.)

#include "ServerFixture.h"
#include "server/ServerOptions.h"
#include "server/SqliteTableStore.h"
#include "server/TokenHash.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <sqlite3.h>

namespace {

// Takes the file name from the store itself, so that the tests spoil and read the very file the
// store opens.
QString DbPath(const QTemporaryDir& dir) {
    return dir.filePath(TSqliteTableStore::FileName);
}

// Works past the store, through a connection of its own, and creates the file if there is none.
// The text may hold several statements. The connection is closed before returning, so a test can
// open the store on the result.
void Sql(const QString& path, const char* sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
    sqlite3_free(error);
    sqlite3_close(db);
}

// Gives an empty array when the file can't be opened, so a missing file and an empty one look the
// same to the caller.
QByteArray Bytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A store with one table of one seat, closed again.
void MakeStoreWithATable(const QString& folder) {
    QString error;
    auto store = TSqliteTableStore::Open(folder, error);
    ASSERT_TRUE(store) << error.toStdString();
    TStoreWrite made;
    made.Kind = TStoreWrite::TableMade;
    made.Code = "ABCD1234";
    made.Ordinal = 1;
    store->Queue(made);
    TStoreWrite join;
    join.Kind = TStoreWrite::TableStep;
    join.Code = "ABCD1234";
    join.Step.Kind = TStoredStep::Join;
    join.Step.Sequence = 1;
    join.Step.Seat = 1;
    join.Step.Name = "Ann";
    join.Step.TokenHash = TokenHash("token");
    store->Queue(join);
    // The store is local and closes on return, so the folder is free again and the caller may
    // change the file.
    store->Flush();
}

} // namespace

// Each case puts a file in place, and opening it must then fail with an error that holds both the
// reason and the file's path. The bytes are compared before and after, so a refusal may not
// repair, migrate or mark the file.
TEST(TableStore, AFileThatIsNotItsOwnDatabaseIsRefusedWithAReasonAndLeftAsItWas) {
    struct TCase {
        const char* Name;
        std::function<void(const QTemporaryDir&)> Make;
        // Looked for as a part of the error text, as the path is in there too.
        const char* Reason;
    };
    const TCase cases[] = {
        {"damaged",
         [](const QTemporaryDir& dir) {
             // Nothing but the letter x, so not even the header of an SQLite file is there.
             QFile f(DbPath(dir));
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             f.write(QByteArray(8192, 'x'));
         },
         "is damaged or not a database of voru-server"},
        {"damaged header",
         [](const QTemporaryDir& dir) {
             // Starts from a real store, so that all but the header is in order.
             MakeStoreWithATable(dir.path());
             QFile f(DbPath(dir));
             // ReadWrite keeps the rest of the file, where WriteOnly would cut it to nothing. The
             // 15 bytes written differ from SQLite's own "SQLite format 3" in one letter.
             ASSERT_TRUE(f.open(QIODevice::ReadWrite));
             f.seek(0);
             f.write("SQLite formax 3");
         },
         "is damaged or not a database of voru-server"},
        {"foreign",
         [](const QTemporaryDir& dir) {
             // A sound SQLite database, but with a table the store does not know and no
             // application id set.
             Sql(DbPath(dir), "CREATE TABLE notes(text); INSERT INTO notes VALUES('mine')");
         },
         "is a database of another program, not of voru-server"},
        {"newer",
         [](const QTemporaryDir& dir) {
             MakeStoreWithATable(dir.path());
             // Only the version changes. The file is otherwise the store's own, so the refusal
             // must come from 99 being above the 5 this server knows.
             Sql(DbPath(dir), "PRAGMA user_version = 99");
         },
         "was written by a newer voru-server (schema version 99; this one knows up to 5)"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        QTemporaryDir dir;
        c.Make(dir);
        // Read after Make has closed the file, so whatever differs later was done by Open.
        const QByteArray before = Bytes(DbPath(dir));
        QString error;
        EXPECT_FALSE(TSqliteTableStore::Open(dir.path(), error));
        EXPECT_TRUE(error.contains(c.Reason)) << error.toStdString();
        EXPECT_TRUE(error.contains(DbPath(dir))) << error.toStdString();
        EXPECT_EQ(Bytes(DbPath(dir)), before);
    }
}

TEST(TableStore, TheServerProgramRefusesADamagedDatabaseAndSaysWhy) {
    QTemporaryDir dir;
    {
        // The inner block closes the file, and so writes it out, before the server starts.
        QFile f(DbPath(dir));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(4096, '\x07'));
    }
    QProcess server;
    // Runs the built program, expected beside the test's own binary. Port 0 lets the system pick a
    // free port, so test runs side by side do not collide.
    server.start(QCoreApplication::applicationDirPath() + "/voru-server",
                 {"--port", "0", "--state", dir.path()});
    // A server that accepted the database would keep running, and the test would fail here after
    // ten seconds.
    ASSERT_TRUE(server.waitForFinished(10000));
    EXPECT_EQ(server.exitCode(), 2);
    const QString err = QString::fromUtf8(server.readAllStandardError());
    EXPECT_TRUE(err.contains("cannot open the store: " + DbPath(dir) + " is damaged"))
        << err.toStdString();
}

// The old schema is spelled out in SQL and not made by today's code, so it stays at version 1
// however the store's schema changes. One table is running with two steps, the other is finished.
TEST(TableStore, ADatabaseOfAnOlderServerIsMigratedAndKeepsItsTables) {
    QTemporaryDir dir;
    // The schema of version 1, as an older server left it, with one table.
    Sql(DbPath(dir),
        "CREATE TABLE meta(key TEXT PRIMARY KEY, value) WITHOUT ROWID;"
        "CREATE TABLE tables(code TEXT PRIMARY KEY, ordinal INTEGER NOT NULL,"
        " made_ms INTEGER NOT NULL, options TEXT NOT NULL, steps INTEGER NOT NULL DEFAULT 0,"
        " finished INTEGER NOT NULL DEFAULT 0);"
        "CREATE TABLE seats(code TEXT NOT NULL, seat INTEGER NOT NULL, name TEXT NOT NULL,"
        " computer_level INTEGER NOT NULL, computer_seed INTEGER NOT NULL, token_hash BLOB,"
        " PRIMARY KEY(code, seat)) WITHOUT ROWID;"
        "CREATE TABLE steps(code TEXT NOT NULL, seq INTEGER NOT NULL, kind INTEGER NOT NULL,"
        " seat INTEGER NOT NULL, command INTEGER, choice INTEGER, first INTEGER, second INTEGER,"
        " deck BLOB, name TEXT, computer_level INTEGER, computer_seed INTEGER, token_hash BLOB,"
        " PRIMARY KEY(code, seq)) WITHOUT ROWID;"
        "CREATE TABLE score_rows(code TEXT NOT NULL, row INTEGER NOT NULL, taker INTEGER NOT NULL,"
        " taker_delta INTEGER NOT NULL, defender_delta INTEGER NOT NULL,"
        " PRIMARY KEY(code, row)) WITHOUT ROWID;"
        "INSERT INTO tables VALUES('ABCD1234', 7, 1000, '{}', 2, 0);"
        "INSERT INTO tables VALUES('WXYZ5678', 8, 2000, '{}', 0, 1);"
        "INSERT INTO seats VALUES('ABCD1234', 1, 'Ann', -1, 0, zeroblob(32));"
        "INSERT INTO seats VALUES('ABCD1234', 2, 'Computer', 2, 42, NULL);"
        "INSERT INTO steps(code, seq, kind, seat, name, computer_level, computer_seed, token_hash)"
        " VALUES('ABCD1234', 1, 0, 1, 'Ann', -1, 0, zeroblob(32)),"
        " ('ABCD1234', 2, 0, 2, 'Computer', 2, 42, NULL);"
        "PRAGMA application_id = 1450136181; PRAGMA user_version = 1;");
    QString error;
    auto store = TSqliteTableStore::Open(dir.path(), error);
    ASSERT_TRUE(store) << error.toStdString();
    TStoredTables loaded;
    ASSERT_TRUE(store->Load("", loaded, error)) << error.toStdString();
    // Ordinal 8 belongs to the finished WXYZ5678, which is not loaded but still counts for the
    // last ordinal.
    EXPECT_EQ(loaded.LastOrdinal, 8);
    ASSERT_EQ(loaded.Tables.size(), 1u);
    const TStoredTable& t = loaded.Tables[0];
    EXPECT_EQ(t.Code, "ABCD1234");
    EXPECT_EQ(t.Ordinal, 7);
    ASSERT_EQ(t.Steps.size(), 2u);
    EXPECT_EQ(t.Steps[1].ComputerLevel, 2);
    EXPECT_EQ(t.Steps[1].ComputerSeed, 42u);
    EXPECT_EQ(t.Seats[1].Name, "Ann");
    EXPECT_EQ(t.Seats[1].TokenHash, QByteArray(32, '\0'));
    // The new version's column is there and written.
    TStoreWrite finished;
    finished.Kind = TStoreWrite::TableFinished;
    finished.Code = "ABCD1234";
    store->Queue(finished);
    // No receiver is set in this test, so whether the write went through is read from the failure
    // counter instead of a report.
    store->Flush();
    EXPECT_EQ(store->Counters().Failures, 0u);
    // The same object is loaded into again. It still holds the table from the first load, so Load
    // must replace what it finds there for the result to be empty.
    ASSERT_TRUE(store->Load("", loaded, error));
    EXPECT_TRUE(loaded.Tables.empty());
    // Closes the store first, so that the connection below sees the file as the store leaves it.
    store.reset();
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(DbPath(dir).toUtf8().constData(), &db), SQLITE_OK);
    sqlite3_stmt* s = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db,
                                 "SELECT (SELECT user_version FROM pragma_user_version),"
                                 " finished_ms FROM tables WHERE code = 'ABCD1234'",
                                 -1, &s, nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(s, 0), TSqliteTableStore::SchemaVersion);
    // The test gave no time with the finished write, yet the row must hold one.
    EXPECT_GT(sqlite3_column_int64(s, 1), 0);
    sqlite3_finalize(s);
    sqlite3_close(db);
}

// Both stores are opened from the same process here, so the folder must be held against a second
// store in this process as well, not only against another program.
TEST(TableStore, AStateFolderBelongsToOneProcess) {
    QTemporaryDir dir;
    QString error;
    auto store = TSqliteTableStore::Open(dir.path(), error);
    ASSERT_TRUE(store) << error.toStdString();
    EXPECT_FALSE(TSqliteTableStore::Open(dir.path(), error));
    EXPECT_TRUE(error.contains("another voru-server uses the state folder")) << error.toStdString();
    // Closing the store gives the folder up, and the next open must succeed at once.
    store.reset();
    EXPECT_TRUE(TSqliteTableStore::Open(dir.path(), error)) << error.toStdString();
}

// --state, --store and --no-store exclude one another: the first three cases are the three pairs.
// An empty --store is refused as well, not taken as none given.
TEST(TableStore, TheCommandLineNamesOneStoreOrNone) {
    struct TCase {
        QStringList Args;
        int ExitCode;
    };
    const TCase cases[] = {
        {{"--no-store", "--state", "/tmp/s"}, 64},
        {{"--no-store", "--store", "postgresql://h/db"}, 64},
        {{"--state", "/tmp/s", "--store", "postgresql://h/db"}, 64},
        {{"--store", ""}, 64},
        {{"--state", "/tmp/s"}, 0},
        {{"--no-store"}, 0},
    };
    for (const TCase& c : cases) {
        // The program's name goes first, as in a real argument list.
        const TParsedServerOptions parsed = ParseServerOptions(QStringList{"voru-server"} + c.Args);
        EXPECT_EQ(parsed.ExitCode, c.ExitCode) << c.Args.join(' ').toStdString();
        // Options are there exactly when the exit code is 0, so a caller must look at the code
        // before using them.
        EXPECT_EQ(parsed.Options.has_value(), c.ExitCode == 0) << c.Args.join(' ').toStdString();
    }
    const TParsedServerOptions state = ParseServerOptions({"voru-server", "--state", "/tmp/s"});
    EXPECT_EQ(state.Options->StateDir, "/tmp/s");
    EXPECT_FALSE(state.Options->NoStore);

    // Without --state: systemd's folder for the service, else the user's.
    qputenv("STATE_DIRECTORY", "/var/lib/voru-server");
    // Used just as it is, while the folder from XDG_STATE_HOME below gets the program's name
    // added.
    EXPECT_EQ(DefaultStateDir(), "/var/lib/voru-server");
    // The environment belongs to the whole process, so each variable is removed again before the
    // next case and before other tests run.
    qunsetenv("STATE_DIRECTORY");
    qputenv("XDG_STATE_HOME", "/home/u/.state");
    EXPECT_EQ(DefaultStateDir(), "/home/u/.state/voru-server");
    qunsetenv("XDG_STATE_HOME");
    // With neither variable set, the XDG default under the home folder applies.
    EXPECT_EQ(DefaultStateDir(), QDir::homePath() + "/.local/state/voru-server");

    QString error;
    // Null for both URLs, each with a reason in the error text.
    EXPECT_FALSE(OpenTableStore("/tmp/unused", "postgresql://user:secret@h/db", error));
    EXPECT_TRUE(error.contains("PostgreSQL")) << error.toStdString();
    EXPECT_FALSE(OpenTableStore("/tmp/unused", "mysql://user:secret@h/db", error));
    // The URL holds a password, and an error text may end up in a log, so the message must not
    // repeat it.
    EXPECT_FALSE(error.contains("secret")) << error.toStdString();
}
