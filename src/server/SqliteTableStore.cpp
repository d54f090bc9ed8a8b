/*
 * Table changes are stored by one writer thread that gathers queued writes into transactions.
 * Queue gives each write a ticket and returns at once; Run takes the waiting writes with
 * TakeBatch, applies them through Commit and Write, and posts the outcome to the receiver's event
 * loop as the highest ticket settled. Mutex guards the queue, the tickets, the counters, the
 * writer's state and the receiver, while the connection and its statements belong to the writer
 * from the moment Open starts it until the destructor has joined it. Open must take the lock file,
 * bring the schema up to date and prepare the statements, in that order, before the thread starts.
 * Load reads the unfinished tables back on a connection of its own.
 */
#include "server/SqliteTableStore.h"

#include "server/SqliteGameArchive.h"
#include "server/SqliteWalGather.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QHash>
#include <QMetaObject>
#include <QObject>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// "VoRu" in the database's header, so a foreign SQLite file is told apart.
constexpr int ApplicationId = 0x566f5275;
// How long SQLite keeps retrying when another connection holds a lock it needs, before the call
// fails as busy.
constexpr int BusyTimeoutMs = 5000;

// Group commit, paced: a commit begins at most every GatherTime, and what is
// queued in between waits for the next one. Much of a commit's cost is the
// same whatever it carries (the sync of the log and the disk's requests,
// SQLite's locks, waking the writer and then the event loop): at a person's
// pace a commit that began at each move would carry little more than one.
// A move waits at most this long more; a server with little to do commits
// at once, as its last commit began long ago. 6 ms halves the commits of
// 3 ms at 2,000 tables at a person's pace (bench/server-load.md), and a
// move still reaches the others well within 20 ms at 6,000.
constexpr auto GatherTime = std::chrono::milliseconds(6);
// A commit also begins at once when this much waits.
constexpr std::size_t MaxGathered = 1024;

// Migrations[v - 1] takes a database from version v - 1 to v; version 0 is
// an empty file. A later version adds one step at the end.
const char* const Migrations[] = {
    // 1: tables, their seats, their logs and their score sheets.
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
    " PRIMARY KEY(code, row)) WITHOUT ROWID;",
    // 2: when a table finished (for pruning old tables), and the unfinished
    // ones found at once at a restart.
    "ALTER TABLE tables ADD COLUMN finished_ms INTEGER;"
    "CREATE INDEX tables_unfinished ON tables(finished, code);",
    // 3: accounts and their sessions. An id is never given again
    // (AUTOINCREMENT), so nothing that names a deleted account's id comes to
    // name a new one's.
    "CREATE TABLE accounts(id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL,"
    " name_key TEXT NOT NULL UNIQUE, password_hash TEXT NOT NULL, made_ms INTEGER NOT NULL);"
    "CREATE TABLE sessions(token_hash BLOB PRIMARY KEY, account INTEGER NOT NULL,"
    " made_ms INTEGER NOT NULL, used_ms INTEGER NOT NULL) WITHOUT ROWID;"
    "CREATE INDEX sessions_account ON sessions(account);",
    // 4: every game kept (GameArchive.h): its id, given to a table when it
    // is made (and now to every unfinished one), its record, and its
    // players, found by seat token or account.
    "ALTER TABLE tables ADD COLUMN game_id TEXT;"
    "UPDATE tables SET game_id = lower(hex(randomblob(10))) WHERE finished = 0;"
    "CREATE TABLE games(id TEXT PRIMARY KEY, code TEXT NOT NULL, started_ms INTEGER NOT NULL,"
    " ended_ms INTEGER NOT NULL, deals INTEGER NOT NULL, left_seat INTEGER NOT NULL,"
    " record TEXT NOT NULL);"
    "CREATE INDEX games_ended ON games(ended_ms);"
    "CREATE TABLE game_players(game_id TEXT NOT NULL, seat INTEGER NOT NULL, name TEXT NOT NULL,"
    " computer_level INTEGER NOT NULL, token_hash BLOB, account TEXT, total INTEGER NOT NULL,"
    " PRIMARY KEY(game_id, seat)) WITHOUT ROWID;"
    "CREATE INDEX game_players_token ON game_players(token_hash);"
    "CREATE INDEX game_players_account ON game_players(account);",
    // 5: the account that took each seat (so a kept game is its account's),
    // and the ratings (Rating.h): each rated account's rating and its course
    // game by game with the figures of that game.
    "CREATE TABLE seat_accounts(code TEXT NOT NULL, seat INTEGER NOT NULL, account TEXT,"
    " PRIMARY KEY(code, seat)) WITHOUT ROWID;"
    "CREATE TABLE ratings(account TEXT PRIMARY KEY, name TEXT NOT NULL, rating REAL NOT NULL,"
    " games INTEGER NOT NULL, deals INTEGER NOT NULL, ended_ms INTEGER NOT NULL) WITHOUT ROWID;"
    "CREATE INDEX ratings_rating ON ratings(rating);"
    "CREATE TABLE rating_course(account TEXT NOT NULL, game_id TEXT NOT NULL,"
    " ended_ms INTEGER NOT NULL, before REAL NOT NULL, after REAL NOT NULL,"
    " deals INTEGER NOT NULL, taken INTEGER NOT NULL, solo INTEGER NOT NULL,"
    " won INTEGER NOT NULL, points INTEGER NOT NULL, pool INTEGER NOT NULL,"
    " PRIMARY KEY(account, game_id)) WITHOUT ROWID;",
};
// Prepare indexes Migrations up to SchemaVersion, so a step added without raising the version, or
// the reverse, stops the build.
static_assert(std::size(Migrations) == TSqliteTableStore::SchemaVersion);

// The text is that of the latest call on this connection, so it has to be taken before a rollback
// or another query replaces it.
QString Message(sqlite3* db) {
    return QString::fromUtf8(sqlite3_errmsg(db));
}

// The SQL may hold several statements, run in turn up to the first that fails. Those before it
// stay done unless the caller has opened a transaction, as the migrations do. On success error is
// left untouched.
bool Exec(sqlite3* db, const char* sql, QString& error) {
    char* message = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &message) == SQLITE_OK) return true;
    error = QString::fromUtf8(message ? message : sqlite3_errstr(sqlite3_errcode(db)));
    sqlite3_free(message);
    return false;
}

// The one number a pragma gives; false with why.
bool PragmaNumber(sqlite3* db, const char* sql, int64_t& value, QString& error) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) != SQLITE_OK) {
        error = Message(db);
        return false;
    }
    const int rc = sqlite3_step(s);
    // No row counts as 0 and as success; only a failing step is an error.
    value = rc == SQLITE_ROW ? sqlite3_column_int64(s, 0) : 0;
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) error = Message(db);
    sqlite3_finalize(s);
    return rc == SQLITE_ROW || rc == SQLITE_DONE;
}

// Two bytes a card, low byte first whatever the machine, so 0x0102 is stored as 02 01. This is the
// format on disk: DeckOfBytes must read the same order, and changing it would garble decks already
// stored.
QByteArray DeckBytes(const TDeck& deck) {
    QByteArray bytes;
    for (uint16_t card : deck) {
        bytes.append(char(card & 0xff));
        bytes.append(char(card >> 8));
    }
    return bytes;
}

// Short data fills the cards it has and leaves the rest 0. With 5 bytes, cards 0 and 1 are read
// and the odd last byte is ignored, since card 2 would need byte 5. A NULL column has size 0 and
// gives a deck of zeros.
TDeck DeckOfBytes(const void* data, int size) {
    TDeck deck{};
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < deck.size() && int(2 * i + 1) < size; ++i)
        deck[i] = uint16_t(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    return deck;
}

// The bytes are copied because SQLite's pointer holds only until the statement is stepped, reset
// or finalized.
QByteArray BlobOf(sqlite3_stmt* s, int column) {
    const void* data = sqlite3_column_blob(s, column);
    return data ? QByteArray(static_cast<const char*>(data), sqlite3_column_bytes(s, column))
                : QByteArray();
}

QString TextOf(sqlite3_stmt* s, int column) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, column));
    return QString::fromUtf8(text ? text : "");
}

void BindText(sqlite3_stmt* s, int index, const QByteArray& utf8) {
    sqlite3_bind_text(s, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
}

// An empty array is stored as NULL, and BlobOf turns NULL back into an empty array, so a missing
// token hash survives the round trip.
void BindBlob(sqlite3_stmt* s, int index, const QByteArray& bytes) {
    if (bytes.isEmpty())
        sqlite3_bind_null(s, index);
    else
        sqlite3_bind_blob(s, index, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
}

// Whether the error means the file itself is no longer the database it was.
bool IsLostDatabase(int code) {
    // An extended code keeps its primary code in the low byte: SQLITE_READONLY_DBMOVED is 1032,
    // and 1032 & 0xff is 8, SQLITE_READONLY. Passing troubles such as a busy database or a full
    // disk do not count as lost, so a later batch may succeed.
    code &= 0xff;
    return code == SQLITE_CORRUPT || code == SQLITE_NOTADB || code == SQLITE_READONLY;
}

} // namespace

// The writer's statements, compiled once and reused for every batch. They belong to the store's
// connection, so the store drops them before it closes that connection.
struct TSqliteTableStore::TStatements {
    sqlite3_stmt* MakeTable = nullptr;
    sqlite3_stmt* ForgetSteps = nullptr;
    sqlite3_stmt* ForgetSeats = nullptr;
    sqlite3_stmt* ForgetRows = nullptr;
    sqlite3_stmt* Advance = nullptr;
    sqlite3_stmt* AddStep = nullptr;
    sqlite3_stmt* TakeSeat = nullptr;
    sqlite3_stmt* LeaveSeat = nullptr;
    sqlite3_stmt* AddRow = nullptr;
    sqlite3_stmt* Finish = nullptr;
    sqlite3_stmt* Probe = nullptr;

    // The order here must be that of the sql array in Prepare, which pairs the two by position. A
    // swap would compile and then run the wrong SQL.
    std::vector<sqlite3_stmt**> All() {
        return {&MakeTable, &ForgetSteps, &ForgetSeats, &ForgetRows, &Advance, &AddStep,
                &TakeSeat,  &LeaveSeat,   &AddRow,      &Finish,     &Probe};
    }
    // Statements that Prepare never reached are still null, and finalizing null does nothing, so a
    // half-prepared set can be destroyed.
    ~TStatements() {
        for (sqlite3_stmt** s : All())
            sqlite3_finalize(*s);
    }
    bool Prepare(sqlite3* db, QString& error) {
        // Several of these carry their condition in the WHERE clause and change nothing, rather
        // than fail, when it does not hold. MakeTable takes over a finished table's code alone,
        // the three Forget statements act only while the table has no steps, and Advance moves a
        // table from steps 4 to 5 only for sequence 5.
        const char* sql[] = {
            // A code is drawn again only after its table finished (40 random
            // bits): the new table takes the code over.
            "INSERT INTO tables(code, ordinal, made_ms, options, game_id)"
            " VALUES(?1, ?2, ?3, ?4, ?5)"
            " ON CONFLICT(code) DO UPDATE SET ordinal = excluded.ordinal, made_ms ="
            " excluded.made_ms, options = excluded.options, steps = 0, finished = 0,"
            " finished_ms = NULL, game_id = excluded.game_id WHERE finished = 1",
            "DELETE FROM steps WHERE code = ?1 AND ?1 IN (SELECT code FROM tables WHERE steps = 0)",
            "DELETE FROM seats WHERE code = ?1 AND ?1 IN (SELECT code FROM tables WHERE steps = 0)",
            "DELETE FROM score_rows WHERE code = ?1"
            " AND ?1 IN (SELECT code FROM tables WHERE steps = 0)",
            "UPDATE tables SET steps = steps + 1 WHERE code = ?1 AND steps = ?2 - 1 AND finished = "
            "0",
            "INSERT INTO steps VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13)",
            "INSERT OR REPLACE INTO seats VALUES(?1, ?2, ?3, ?4, ?5, ?6)",
            "UPDATE seats SET token_hash = NULL WHERE code = ?1 AND seat = ?2",
            "INSERT OR REPLACE INTO score_rows VALUES(?1, ?2, ?3, ?4, ?5)",
            "UPDATE tables SET finished = 1, finished_ms = ?2 WHERE code = ?1",
            "INSERT OR REPLACE INTO meta VALUES('alive', ?1)",
        };
        const std::vector<sqlite3_stmt**> all = All();
        for (std::size_t i = 0; i < all.size(); ++i)
            if (sqlite3_prepare_v3(db, sql[i], -1, SQLITE_PREPARE_PERSISTENT, all[i], nullptr) !=
                SQLITE_OK) {
                error = Message(db);
                return false;
            }
        return true;
    }
};

namespace {

// Runs a bound statement once and makes it ready for the next binding.
bool RunOnce(sqlite3* db, sqlite3_stmt* s, QString& error) {
    // The reset ends the statement, and clearing the bindings turns its parameters back to NULL.
    // Write depends on that: it binds just the columns a step's kind uses, and without the
    // clearing a Leave would be stored with the name and token hash of an earlier Join.
    const int rc = sqlite3_step(s);
    sqlite3_reset(s);
    sqlite3_clear_bindings(s);
    if (rc == SQLITE_DONE || rc == SQLITE_ROW) return true;
    error = Message(db);
    return false;
}

// Checks what the file is and brings its schema to this server's version.
bool Prepare(sqlite3* db, const QString& path, QString& error) {
    int64_t application = 0, version = 0, objects = 0;
    QString why;
    // These are the first reads of the file's contents, so a file that is not a database shows
    // itself here rather than when it was opened.
    if (!PragmaNumber(db, "PRAGMA application_id", application, why) ||
        !PragmaNumber(db, "PRAGMA user_version", version, why) ||
        !PragmaNumber(db, "SELECT count(*) FROM sqlite_schema", objects, why)) {
        error = QString("%1 is damaged or not a database of voru-server (%2)").arg(path, why);
        return false;
    }
    // An id of 0 is accepted only with an empty schema, which is how a newly created file looks.
    // An id of 0 with tables in it, or another program's id even without tables, is refused before
    // anything is changed.
    if (application != ApplicationId && (application != 0 || objects > 0)) {
        error = QString("%1 is a database of another program, not of voru-server; move it away "
                        "or give --state another folder")
                    .arg(path);
        return false;
    }
    if (version > TSqliteTableStore::SchemaVersion) {
        error = QString("%1 was written by a newer voru-server (schema version %2; this one "
                        "knows up to %3): run the newer voru-server, or give --state another "
                        "folder")
                    .arg(path)
                    .arg(version)
                    .arg(TSqliteTableStore::SchemaVersion);
        return false;
    }
    // Set before the migrations because SQLite cannot switch to WAL inside a transaction. FULL has
    // the log synced at each commit, so a commit reported to the server outlasts a power cut.
    if (!Exec(db, "PRAGMA journal_mode = WAL", why) ||
        !Exec(db, "PRAGMA synchronous = FULL", why)) {
        error = QString("%1: %2").arg(path, why);
        return false;
    }
    // A file at version 3 runs Migrations[3] and then Migrations[4] to reach 5. Each step has its
    // own transaction, so if the second fails the file stays a whole version 4 and the next start
    // goes on from there.
    for (int64_t v = version + 1; v <= TSqliteTableStore::SchemaVersion; ++v) {
        // Both numbers live in the database header and are written inside the step's transaction,
        // so the version can never disagree with the tables it describes.
        const QByteArray setVersion =
            QString("PRAGMA user_version = %1; PRAGMA application_id = %2")
                .arg(v)
                .arg(ApplicationId)
                .toUtf8();
        if (!Exec(db, "BEGIN IMMEDIATE", why) || !Exec(db, Migrations[v - 1], why) ||
            !Exec(db, setVersion.constData(), why) || !Exec(db, "COMMIT", why)) {
            // The rollback's own message lands in error and is overwritten at once; why still
            // holds the reason the step failed.
            Exec(db, "ROLLBACK", error);
            error =
                QString("%1: cannot bring the schema to version %2: %3").arg(path).arg(v).arg(why);
            return false;
        }
    }
    return true;
}

} // namespace

// Every early return destroys the half-built store, and the destructor releases whatever had been
// opened by then, the lock included. The returned store is ready for Queue, but outcomes are
// posted only once SetReceiver has been called.
std::unique_ptr<TSqliteTableStore> TSqliteTableStore::Open(const QString& folder, QString& error) {
    if (!QDir().mkpath(folder)) {
        error = QString("cannot make the state folder %1").arg(folder);
        return nullptr;
    }
    std::unique_ptr<TSqliteTableStore> store(new TSqliteTableStore);
    store->Folder = folder;
    store->Path = QDir(folder).filePath(FileName);
    // The lock before the database: the file is one process's, and a second
    // server on the same folder would write over the first one's tables.
    const QByteArray lockPath = (store->Path + ".lock").toLocal8Bit();
    // O_CLOEXEC keeps a program started by the server from inheriting the descriptor, which would
    // hold the lock after the server itself had ended.
    store->LockFd = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (store->LockFd < 0) {
        error = QString("cannot open the lock file %1").arg(QString::fromLocal8Bit(lockPath));
        return nullptr;
    }
    // LOCK_NB makes a second server fail at once instead of waiting. The kernel drops the lock
    // with its last descriptor, so a lock file left behind by a crash does not block the next
    // start.
    if (::flock(store->LockFd, LOCK_EX | LOCK_NB) != 0) {
        error = QString("another voru-server uses the state folder %1 (%2 is locked)")
                    .arg(folder, QString::fromLocal8Bit(lockPath));
        return nullptr;
    }
    const QByteArray path = store->Path.toUtf8();
    // SQLITE_OPEN_NOMUTEX turns off SQLite's own locking of the connection, so two threads must
    // never use Db at the same time: this thread has it until the writer starts, and the
    // destructor after the writer is joined.
    if (sqlite3_open_v2(path.constData(), &store->Db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        SqliteWalGatherVfs()) != SQLITE_OK) {
        error = QString("cannot open %1: %2").arg(store->Path, Message(store->Db));
        return nullptr;
    }
    sqlite3_busy_timeout(store->Db, BusyTimeoutMs);
    if (!Prepare(store->Db, store->Path, error)) return nullptr;
    // Remembers which file was opened, so that SameFile can tell later whether the path still
    // leads to it.
    struct stat file {};
    if (::stat(path.constData(), &file) != 0) {
        error = QString("cannot find %1 after opening it").arg(store->Path);
        return nullptr;
    }
    store->FileDevice = uint64_t(file.st_dev);
    store->FileInode = uint64_t(file.st_ino);
    // Comes after the migrations, since a statement compiles only when the tables and columns it
    // names exist.
    store->Statements = std::make_unique<TStatements>();
    if (!store->Statements->Prepare(store->Db, error)) {
        error = store->Path + ": " + error;
        return nullptr;
    }
    store->AccountStore = TSqliteAccountStore::Open(store->Path, error);
    if (!store->AccountStore) return nullptr;
    // Started last, as Run uses everything set above. The raw pointer stays good because moving
    // the unique_ptr to the caller does not move the store.
    store->Writer = std::thread([s = store.get()] { s->Run(); });
    return store;
}

// What is still queued is written before the thread ends, because TakeBatch gives up only when
// stopping finds nothing pending. A store whose Open failed early has no thread to join.
TSqliteTableStore::~TSqliteTableStore() {
    if (Writer.joinable()) {
        {
            std::lock_guard lock(Mutex);
            Stopping = true;
        }
        Wake.notify_all();
        Writer.join();
    }
    // Statements go before the connection they belong to. The lock is released last, so another
    // server cannot enter while this one still has the database open.
    Statements.reset();
    AccountStore.reset();
    sqlite3_close_v2(Db);
    if (LockFd >= 0) ::close(LockFd);
}

QString TSqliteTableStore::Describe() const {
    return "SQLite " + Path;
}

// Guarded because the writer thread reads all three in Report and ReportLost. A commit that
// finishes before a receiver is set is not reported later.
void TSqliteTableStore::SetReceiver(QObject* context, TCommitted committed, TLost lost) {
    std::lock_guard lock(Mutex);
    Context = context;
    Committed = std::move(committed);
    LostReceiver = std::move(lost);
}

bool TSqliteTableStore::Claim(const QString&, QString&) {
    // The lock file was taken when the database was opened: every table in
    // it is this process's.
    return true;
}

// Returns before anything is stored; the ticket is what a later report refers to. Number and place
// in the queue are given under one lock, so Pending is in ticket order and its last entry has the
// highest.
uint64_t TSqliteTableStore::Queue(TStoreWrite write) {
    uint64_t ticket;
    bool wake;
    {
        std::lock_guard lock(Mutex);
        ticket = NextTicket++;
        Pending.push_back({ticket, std::move(write)});
        // The writer is woken once for what it waits for, not at every write.
        wake = (WriterState == TWriterState::Idle && Pending.size() == 1) ||
               (WriterState == TWriterState::Gathering && Pending.size() == MaxGathered);
    }
    // A busy writer needs no waking: TakeBatch looks at Pending before it sleeps, so it finds what
    // came in during the commit.
    if (wake) Wake.notify_one();
    return ticket;
}

// Waits for the writes queued before the call, not for later ones. Settled means committed or
// failed, so returning says nothing about success. It must not be called on the writer thread,
// which would then wait for itself.
void TSqliteTableStore::Flush() {
    std::unique_lock lock(Mutex);
    const uint64_t last = NextTicket - 1;
    if (Settled >= last) return;
    // Waited for: the writer commits what it has without gathering more.
    ++Flushing;
    // Flushing is a count, since several threads may be waiting. While it is above 0 the writer
    // cuts its gathering short, and this wakes it if it is already in that wait.
    Wake.notify_one();
    Idle.wait(lock, [&] { return Settled >= last; });
    --Flushing;
}

TStoreCounters TSqliteTableStore::Counters() const {
    std::lock_guard lock(Mutex);
    return Totals;
}

// Waits for work, then for the pace, and hands over the whole queue. The batch must come in empty,
// because the swap puts its old contents into Pending.
bool TSqliteTableStore::TakeBatch(std::vector<TQueued>& batch,
                                  std::chrono::steady_clock::time_point lastStart) {
    std::unique_lock lock(Mutex);
    WriterState = TWriterState::Idle;
    Wake.wait(lock, [&] { return Stopping || !Pending.empty(); });
    // Reached with an empty queue only when stopping, so false ends Run with nothing left
    // unwritten.
    if (Pending.empty()) return false;
    const auto due = lastStart + GatherTime;
    const auto gathered = [&] { return Stopping || Flushing > 0 || Pending.size() >= MaxGathered; };
    // If the last commit began at 0 ms, a write arriving at 2 ms waits until 6 ms and shares its
    // commit with what comes meanwhile, while one arriving at 10 ms is taken at once. Stopping, a
    // flush or a full queue ends the wait early.
    if (!gathered() && std::chrono::steady_clock::now() < due) {
        WriterState = TWriterState::Gathering;
        Wake.wait_until(lock, due, gathered);
    }
    WriterState = TWriterState::Busy;
    batch.swap(Pending); // both keep their room for the next time
    return true;
}

void TSqliteTableStore::Run() {
    std::vector<TQueued> batch;
    std::chrono::steady_clock::time_point lastStart{};
    while (TakeBatch(batch, lastStart)) {
        // Taken before the commit, so the pace runs from start to start: a commit that itself
        // lasts longer than GatherTime is followed by the next without a pause.
        lastStart = std::chrono::steady_clock::now();
        QElapsedTimer timer;
        timer.start();
        QString error;
        const bool ok = Commit(batch, error);
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        // One ticket stands for the whole batch, as the tickets up to it are all settled by this
        // commit.
        TStoreCommit report{batch.back().Ticket, ok, error};
        {
            std::lock_guard lock(Mutex);
            if (!ok) {
                // What waited behind the failed batch fails with it: the
                // server takes its tables back to what is stored.
                if (!Pending.empty()) report.UpTo = Pending.back().Ticket;
                // If tickets 5 to 8 fail while 9 and 10 wait, the report reaches up to 10 and
                // neither of those is tried. Otherwise 9 could be stored on top of a step that was
                // rolled back.
                Pending.clear();
                ++Totals.Failures;
            } else {
                ++Totals.Commits;
                Totals.Writes += batch.size();
            }
            Totals.CommitSeconds += seconds;
            // Set under the lock before Idle is notified, so a waiting Flush sees the new value.
            Settled = report.UpTo;
        }
        // A failure can heal with the next good commit, but a lost database stays unhealthy for as
        // long as the store lives.
        IsHealthy = ok && !IsLost;
        Idle.notify_all();
        // Called without the lock, since Report takes Mutex itself. The receiver runs later on its
        // own event loop, so Flush may return before the outcome has been delivered.
        Report(report);
        batch.clear();
    }
}

// On Unix an open file can be deleted or replaced and still accept writes. Without this check,
// commits would go on succeeding into a file that nobody can open again.
bool TSqliteTableStore::SameFile() const {
    struct stat file {};
    return ::stat(Path.toUtf8().constData(), &file) == 0 && uint64_t(file.st_dev) == FileDevice &&
           uint64_t(file.st_ino) == FileInode;
}

// Stores the batch as one transaction: all of it or nothing. Once IsLost is set it never clears,
// so later batches fail here without touching the file.
bool TSqliteTableStore::Commit(const std::vector<TQueued>& batch, QString& error) {
    if (!IsLost && !SameFile()) {
        error = QString("the database %1 was removed or replaced while the server ran").arg(Path);
        IsLost = true;
        ReportLost(error);
        return false;
    }
    if (IsLost) {
        error = "the database is lost";
        return false;
    }
    // IMMEDIATE takes the write lock at the start, so waiting for another writer happens here,
    // before any of the batch has been applied.
    bool ok = Exec(Db, "BEGIN IMMEDIATE", error);
    for (std::size_t i = 0; ok && i < batch.size(); ++i)
        ok = Write(batch[i].Write, error);
    if (ok) ok = Exec(Db, "COMMIT", error);
    if (ok) return true;
    // Read before the rollback, which would replace the code with its own.
    const int code = sqlite3_extended_errcode(Db);
    QString ignored;
    // SQLite ends the transaction by itself on some errors, and a ROLLBACK would then fail.
    // Autocommit being off shows that one is still open.
    if (!sqlite3_get_autocommit(Db)) Exec(Db, "ROLLBACK", ignored);
    error = QString("cannot write to %1: %2").arg(Path, error);
    // exchange returns the former value, so the loss is reported once.
    if (IsLostDatabase(code) && !IsLost.exchange(true)) ReportLost(error);
    return false;
}

// Applies one write inside the transaction Commit has opened. Returning false undoes the whole
// batch, so a write that no longer applies, such as a repeated step, returns true and changes
// nothing.
bool TSqliteTableStore::Write(const TStoreWrite& w, QString& error) {
    TStatements& st = *Statements;
    const QByteArray code = w.Code.toUtf8();
    switch (w.Kind) {
    case TStoreWrite::TableMade:
        BindText(st.MakeTable, 1, code);
        sqlite3_bind_int64(st.MakeTable, 2, w.Ordinal);
        sqlite3_bind_int64(st.MakeTable, 3, w.MadeMs);
        BindText(st.MakeTable, 4, w.Options);
        BindText(st.MakeTable, 5, w.GameId.toUtf8());
        if (!RunOnce(Db, st.MakeTable, error)) return false;
        // A code taken over leaves its old table's rows behind; a code still
        // in play was not taken over, and its table has steps.
        for (sqlite3_stmt* s : {st.ForgetSteps, st.ForgetSeats, st.ForgetRows}) {
            BindText(s, 1, code);
            if (!RunOnce(Db, s, error)) return false;
        }
        return true;
    case TStoreWrite::TableStep: {
        const TStoredStep& step = w.Step;
        // Advance is both the check and the count. With 4 steps stored, sequence 5 changes one row
        // and goes on; a second 5, or a 7, changes none and is skipped. The number of changes must
        // be read before another statement runs.
        BindText(st.Advance, 1, code);
        sqlite3_bind_int64(st.Advance, 2, step.Sequence);
        if (!RunOnce(Db, st.Advance, error)) return false;
        if (sqlite3_changes(Db) != 1) return true; // not the table's next step
        sqlite3_stmt* s = st.AddStep;
        BindText(s, 1, code);
        sqlite3_bind_int64(s, 2, step.Sequence);
        sqlite3_bind_int(s, 3, step.Kind);
        sqlite3_bind_int(s, 4, step.Seat);
        // Each kind binds only its own columns and the others stay NULL. Talk keeps its text in
        // the name column.
        if (step.Kind == TStoredStep::Move) {
            sqlite3_bind_int(s, 5, step.Command.Kind);
            sqlite3_bind_int(s, 6, int(step.Command.Choice));
            sqlite3_bind_int(s, 7, step.Command.First);
            sqlite3_bind_int(s, 8, step.Command.Second);
            if (step.Command.Kind == TCommand::Deal) BindBlob(s, 9, DeckBytes(step.Deck));
        } else if (step.Kind == TStoredStep::Talk) {
            BindText(s, 10, QByteArray::fromStdString(step.Name));
        } else if (step.Kind == TStoredStep::Join) {
            BindText(s, 10, QByteArray::fromStdString(step.Name));
            sqlite3_bind_int(s, 11, step.ComputerLevel);
            // SQLite's integers are signed, so a seed keeps its bits and may look negative: the
            // largest 64-bit value is stored as -1, and Load's cast turns it back.
            sqlite3_bind_int64(s, 12, int64_t(step.ComputerSeed));
            BindBlob(s, 13, step.TokenHash);
        }
        if (!RunOnce(Db, s, error)) return false;
        if (step.Kind == TStoredStep::Join) {
            // steps keeps the history and seats the present holder, so a Join writes both. OR
            // REPLACE lets a newcomer take the row of whoever had the seat before.
            s = st.TakeSeat;
            BindText(s, 1, code);
            sqlite3_bind_int(s, 2, step.Seat);
            BindText(s, 3, QByteArray::fromStdString(step.Name));
            sqlite3_bind_int(s, 4, step.ComputerLevel);
            sqlite3_bind_int64(s, 5, int64_t(step.ComputerSeed));
            BindBlob(s, 6, step.TokenHash);
            return RunOnce(Db, s, error) &&
                   SqliteSeatAccount(Db, code, step.Seat, step.Account, error);
        }
        // Only the token hash is cleared. The row and its name remain, so Load still marks the
        // seat as taken, with an empty hash.
        if (step.Kind == TStoredStep::Leave) {
            BindText(st.LeaveSeat, 1, code);
            sqlite3_bind_int(st.LeaveSeat, 2, step.Seat);
            return RunOnce(Db, st.LeaveSeat, error);
        }
        return true;
    }
    case TStoreWrite::ScoreRow:
        BindText(st.AddRow, 1, code);
        // A row index written again replaces the earlier row instead of failing on the key.
        sqlite3_bind_int(st.AddRow, 2, w.RowIndex);
        sqlite3_bind_int(st.AddRow, 3, w.Row.Taker);
        sqlite3_bind_int(st.AddRow, 4, w.Row.TakerDelta);
        sqlite3_bind_int(st.AddRow, 5, w.Row.DefenderDelta);
        return RunOnce(Db, st.AddRow, error);
    case TStoreWrite::TableFinished:
        BindText(st.Finish, 1, code);
        // This is the time the writer reaches the write, not the time it was queued. The mark and
        // the kept game share the transaction, so neither is stored without the other.
        sqlite3_bind_int64(st.Finish, 2, QDateTime::currentMSecsSinceEpoch());
        return RunOnce(Db, st.Finish, error) &&
               SqliteKeepGame(Db, code, QDateTime::currentMSecsSinceEpoch(), error);
    case TStoreWrite::GameOver:
        // Keeps the game as above but leaves the table unfinished, so Load still returns it.
        return SqliteKeepGame(Db, code, QDateTime::currentMSecsSinceEpoch(), error);
    case TStoreWrite::PruneGames:
        return SqlitePruneGames(Db, w.KeepFromMs, error);
    case TStoreWrite::ForgetAccount:
        return SqliteForgetAccount(Db, w.Account.toUtf8(), error);
    case TStoreWrite::Probe:
        // Rewrites a single row of meta. It is a real write, so its commit shows through IsHealthy
        // whether the database still accepts any.
        sqlite3_bind_int64(st.Probe, 1, QDateTime::currentMSecsSinceEpoch());
        return RunOnce(Db, st.Probe, error);
    }
    return true;
}

void TSqliteTableStore::Report(const TStoreCommit& report) {
    std::lock_guard lock(Mutex);
    if (!Context || !Committed) return;
    // Runs on the writer thread and only queues the call, so the receiver runs on Context's
    // thread. The callback is copied into the call, which lets SetReceiver change it meanwhile; Qt
    // drops the call if Context is destroyed first.
    QMetaObject::invokeMethod(
        Context.data(), [committed = Committed, report] { committed(report); },
        Qt::QueuedConnection);
}

void TSqliteTableStore::ReportLost(const QString& why) {
    // Takes Mutex further on, so the caller must not hold it. Commit calls this before Run reports
    // the failed batch, so the receiver hears of the loss first.
    IsHealthy = false;
    std::lock_guard lock(Mutex);
    if (!Context || !LostReceiver) return;
    QMetaObject::invokeMethod(
        Context.data(), [lost = LostReceiver, why] { lost(why); }, Qt::QueuedConnection);
}

bool TSqliteTableStore::Load(const QString& prefix, TStoredTables& tables, QString& error) {
    // A connection of its own: the writer's belongs to the writer's thread,
    // and under WAL this reader does not hold the writer up.
    sqlite3* db = nullptr;
    const QByteArray path = Path.toUtf8();
    // Arguments are evaluated before the call, so a message taken from db is already copied when
    // the connection is closed here.
    const auto fail = [&](const QString& why) {
        error = QString("cannot read the tables of %1: %2").arg(Path, why);
        sqlite3_close_v2(db);
        return false;
    };
    if (sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        return fail(Message(db));
    sqlite3_busy_timeout(db, BusyTimeoutMs);
    QString why;
    // One read transaction around all the queries gives them the same snapshot, even while the
    // writer commits. Without it a step could be read whose table row came from an earlier state.
    if (!Exec(db, "BEGIN", why)) return fail(why);
    int64_t last = 0;
    // Taken over every table, finished or outside the prefix too, so that it is the highest
    // ordinal stored; an empty database gives 0.
    if (!PragmaNumber(db, "SELECT coalesce(max(ordinal), 0) FROM tables", last, why))
        return fail(why);
    tables = {};
    tables.LastOrdinal = last;
    // Maps a code to a position rather than a pointer, since the vector may move its elements as
    // it grows.
    QHash<QString, std::size_t> index;
    const QByteArray start = prefix.toUtf8();
    // Each query walks the unfinished tables of the prefix, in the order of
    // their codes.
    const char* sql[] = {
        "SELECT code, ordinal, made_ms, options, game_id FROM tables"
        " WHERE finished = 0 AND substr(code, 1, length(?1)) = ?1 ORDER BY code",
        "SELECT s.code, seat, name, computer_level, computer_seed, token_hash FROM seats s"
        " JOIN tables t ON t.code = s.code WHERE t.finished = 0"
        " AND substr(s.code, 1, length(?1)) = ?1",
        "SELECT s.code, seq, kind, seat, command, choice, first, second, deck, name,"
        " computer_level, computer_seed, token_hash FROM steps s JOIN tables t ON t.code = s.code"
        " WHERE t.finished = 0 AND substr(s.code, 1, length(?1)) = ?1 ORDER BY s.code, seq",
        "SELECT r.code, row, taker, taker_delta, defender_delta FROM score_rows r"
        " JOIN tables t ON t.code = r.code WHERE t.finished = 0"
        " AND substr(r.code, 1, length(?1)) = ?1 ORDER BY r.code, row",
    };
    // The tables query must come first, because it fills the index that the seats, steps and score
    // rows are sorted into. A failure in a later query leaves tables partly filled.
    for (int q = 0; q < 4; ++q) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db, sql[q], -1, &s, nullptr) != SQLITE_OK) return fail(Message(db));
        BindText(s, 1, start);
        int rc;
        while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
            const QString code = TextOf(s, 0);
            if (q == 0) {
                TStoredTable table;
                table.Code = code;
                table.Ordinal = sqlite3_column_int64(s, 1);
                table.MadeMs = sqlite3_column_int64(s, 2);
                table.Options = TextOf(s, 3).toUtf8();
                table.GameId = TextOf(s, 4);
                index.insert(code, tables.Tables.size());
                tables.Tables.push_back(std::move(table));
                continue;
            }
            const auto at = index.find(code);
            if (at == index.end()) continue;
            TStoredTable& table = tables.Tables[*at];
            if (q == 1) {
                // Seats count from 1 to 3 and index the array directly; a row outside that range
                // is passed over.
                const int seat = sqlite3_column_int(s, 1);
                if (seat < 1 || seat > 3) continue;
                TStoredSeat& row = table.Seats[std::size_t(seat)];
                row.Taken = true;
                row.Name = TextOf(s, 2).toStdString();
                row.ComputerLevel = sqlite3_column_int(s, 3);
                row.ComputerSeed = uint64_t(sqlite3_column_int64(s, 4));
                row.TokenHash = BlobOf(s, 5);
            } else if (q == 2) {
                TStoredStep step;
                step.Sequence = sqlite3_column_int64(s, 1);
                step.Kind = TStoredStep::TKind(sqlite3_column_int(s, 2));
                step.Seat = sqlite3_column_int(s, 3);
                // Columns that the step's kind did not store are NULL and read as 0, so these
                // fields carry meaning only for a Move.
                step.Command.Kind = TCommand::TKind(sqlite3_column_int(s, 4));
                step.Command.Choice = TBid(sqlite3_column_int(s, 5));
                step.Command.First = uint16_t(sqlite3_column_int(s, 6));
                step.Command.Second = uint16_t(sqlite3_column_int(s, 7));
                step.Deck = DeckOfBytes(sqlite3_column_blob(s, 8), sqlite3_column_bytes(s, 8));
                step.Name = TextOf(s, 9).toStdString();
                // NULL becomes -1, since a plain read would give 0 and could not be told from a
                // stored level 0.
                step.ComputerLevel =
                    sqlite3_column_type(s, 10) == SQLITE_NULL ? -1 : sqlite3_column_int(s, 10);
                step.ComputerSeed = uint64_t(sqlite3_column_int64(s, 11));
                step.TokenHash = BlobOf(s, 12);
                table.Steps.push_back(std::move(step));
            } else {
                table.Rows.push_back(
                    {sqlite3_column_int(s, 2), sqlite3_column_int(s, 3), sqlite3_column_int(s, 4)});
            }
        }
        // Finalized before the result is checked, so the failing way out has no open statement
        // either.
        sqlite3_finalize(s);
        if (rc != SQLITE_DONE) return fail(Message(db));
    }
    // The transaction only read, so its outcome is not checked: everything has already been copied
    // into tables.
    Exec(db, "COMMIT", why);
    sqlite3_close_v2(db);
    return true;
}
