#pragma once
// Where the game server keeps its tables, so that a restart or a crash loses
// no move a client has seen. The server applies every change to the table in
// memory, queues what changed here, and shows the change to the clients only
// when the store reports the write committed. The store commits on a thread
// of its own, everything queued since its last commit in one transaction
// (group commit), so the event loop never waits on the disk.
//
// What is kept of a table is its log: every step it took (a seat taken, a
// seat given up, an accepted command; a deal carries the deck it dealt), in
// the order the table took them. A table is rebuilt by replaying its log
// through the deal model (TableReplay.h). The seats and the score rows are
// kept beside the log, for a person reading the database and for looking a
// token up; the log alone rebuilds the table.
//
// A token is never stored, only its SHA-256 (TokenHash.h), compared in
// constant time.
//
// Two implementations: SQLite, one database file in the server's state
// folder, for one process; PostgreSQL, for several processes on one or more
// machines sharing one database, each owning the tables of its code prefix.

#include "server/KeptGames.h"
#include "server/KeptRatings.h"
#include "server/Table.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QObject;
class TAccountStore;

// The first version of the tables' schema. Each store keeps the version of
// its own schema in its database and a list of steps from one version to
// the next: it creates the schema of a new database, migrates an older one
// step by step, and refuses a newer one.
constexpr int TableStoreSchemaVersion = 1;

// One step of a table, in the order the table took it.
struct TStoredStep {
    enum TKind : uint8_t {
        // Seat, Name, ComputerLevel, ComputerSeed, TokenHash. A person's join
        // of a computer's seat between deals (at an open table) takes it over.
        Join,
        Leave,   // Seat: given up (left, or lost for good); its token no longer opens it
        Move,    // an accepted command: Seat, Command; Deck when it deals
        Talk,    // a line said at the table: Seat (0: a watcher's), Name the line (TableTalk.h)
        StandIn, // Seat: a computer of the table's level plays the away person's seat
        Back     // Seat: the person is back and plays the seat again
    };
    TKind Kind = Move;
    // 1, 2, 3, ... per table, without gaps.
    int64_t Sequence = 0;
    int Seat = 0;
    std::string Name;
    // The computer's level (a TLevel as a number), -1 for a person.
    int ComputerLevel = -1;
    uint64_t ComputerSeed = 0;
    // SHA-256 of the seat's token (32 bytes); empty for a computer.
    QByteArray TokenHash;
    // Join: the account logged in on the connection that took the seat (its
    // kept game is that account's); 0 for a guest or a computer.
    int64_t Account = 0;
    TCommand Command;
    TDeck Deck{};
};

// One write, queued by the server's thread.
struct TStoreWrite {
    enum TKind : uint8_t {
        TableMade,     // Code, MadeMs, Ordinal, Options
        TableStep,     // Code, Step (its Join and Leave also set the seat's row)
        ScoreRow,      // Code, RowIndex, Row
        TableFinished, // Code: over or dropped; not restored again; its game is kept
        Probe,         // nothing: a write that shows the store takes writes again
        GameOver,      // Code: the game at the table is over; it is kept now (GameArchive.h)
        PruneGames,    // KeepFromMs: guests' games that ended before it are removed
        ForgetAccount  // Account: its games are kept as guests' games from now on
    };
    TKind Kind = Probe;
    QString Code;
    // When the table was made, in milliseconds since the epoch (UTC).
    int64_t MadeMs = 0;
    // The table's number among every table this store has kept, from 1; a
    // seeded server derives the table's decks and computers from it.
    int64_t Ordinal = 0;
    // The table's options as a JSON object (its text); "{}" for none.
    QByteArray Options = "{}";
    // The id of the table's game (GameArchive.h), with TableMade.
    QString GameId;
    TStoredStep Step;
    int RowIndex = 0; // from 0
    TScoreRow Row;
    int64_t KeepFromMs = 0;
    QString Account;
};

// A seat as its row says now.
struct TStoredSeat {
    bool Taken = false;
    std::string Name;
    int ComputerLevel = -1;
    uint64_t ComputerSeed = 0;
    QByteArray TokenHash; // empty once the seat was given up
};

// An unfinished table, as loaded for a restart.
struct TStoredTable {
    QString Code;
    int64_t MadeMs = 0;
    int64_t Ordinal = 0;
    QByteArray Options = "{}";
    QString GameId;
    std::array<TStoredSeat, 4> Seats{}; // 1..3
    std::vector<TStoredStep> Steps;     // by Sequence
    std::vector<TScoreRow> Rows;        // by RowIndex
};

struct TStoredTables {
    std::vector<TStoredTable> Tables;
    // The highest ordinal any table was given, finished ones too.
    int64_t LastOrdinal = 0;
};

// The report of one commit, delivered on the server's thread.
struct TStoreCommit {
    // Every write queued with a ticket up to this one (and after the last
    // report) is covered by this report.
    uint64_t UpTo = 0;
    bool Ok = true;
    // Why it failed, for the log; a person may read it.
    QString Error;
};

struct TStoreCounters {
    uint64_t Commits = 0;     // transactions committed
    uint64_t Writes = 0;      // writes in them
    uint64_t Failures = 0;    // transactions that failed
    double CommitSeconds = 0; // time spent committing, in total
};

class TTableStore {
  public:
    using TCommitted = std::function<void(const TStoreCommit&)>;
    using TLost = std::function<void(const QString& why)>;

    virtual ~TTableStore() = default;

    // What it is and where, for the log ("SQLite /var/lib/voru-server/voru-server.db").
    virtual QString Describe() const = 0;

    // Where reports go: committed and lost are called on context's thread
    // (through its event loop), never on the writer's. Set once, before the
    // first write.
    virtual void SetReceiver(QObject* context, TCommitted committed, TLost lost) = 0;

    // Makes this process the owner of the tables whose codes begin with
    // prefix (empty: of every table); false with why when another process
    // owns them. SQLite: the database file belongs to one process at a time.
    // PostgreSQL: a session-level advisory lock per prefix, freed when the
    // process's connection dies.
    virtual bool Claim(const QString& prefix, QString& error) = 0;

    // Every unfinished table whose code begins with prefix (empty: every
    // one), with its seats, rows and log; blocks. False with why. Called at
    // a start, and with a whole code after a failed commit, to take that
    // table back to what is stored (while writes may be queued).
    virtual bool Load(const QString& prefix, TStoredTables& tables, QString& error) = 0;

    // Queues a write and returns its ticket: 1, 2, 3, ... in the order of
    // the calls. Never blocks on the disk. Writes are committed in the order
    // they were queued; a report covers every ticket up to its UpTo.
    //
    // When a commit fails, every write queued before the failure was
    // reported (the failed transaction and what waited behind it) is
    // reported failed together: a write with a higher ticket meets a store
    // that tries again.
    //
    // A step is written only when its Sequence is one past the table's last
    // stored step (and the table is stored and unfinished); any other step is
    // passed over without failing the commit: it belongs to a table the
    // server has taken back to its last stored step after a failure, and the
    // server takes those steps again.
    virtual uint64_t Queue(TStoreWrite write) = 0;

    // Blocks until every write queued so far is committed or has failed
    // (their reports still come through the event loop).
    virtual void Flush() = 0;

    // Whether the store answers: its last commit or probe succeeded and it
    // still owns what it claimed. Any thread.
    virtual bool Healthy() const = 0;
    virtual TStoreCounters Counters() const = 0;

    // After this, the store has lost its database or the ownership of its
    // tables: TLost was (or is about to be) called, and every later write
    // fails.
    virtual bool Lost() const = 0;

    // The accounts kept in the same database (AccountStore.h); it lives as
    // long as this store.
    virtual TAccountStore* Accounts() = 0;
    // The kept games (GameArchive.h) query asks for, newest first; blocks, on
    // a connection of its own, so any thread but the event loop's may ask.
    // False with why.
    virtual bool ListGames(const TGameQuery& query, std::vector<TGameSummary>& games,
                           QString& error) {
        (void)query;
        games.clear();
        error = "this store keeps no games";
        return false;
    }
    // The record of the kept game id; found false when there is none. Blocks
    // as ListGames. False with why when the store cannot be read.
    virtual bool ReadGame(const QString& id, QByteArray& record, bool& found, QString& error) {
        (void)id;
        record.clear();
        found = false;
        error = "this store keeps no games";
        return false;
    }
    // The rated accounts, best first, at most limit (KeptRatings.h); blocks
    // as ListGames.
    virtual bool ListRatings(int limit, std::vector<TRatedPlayer>& players, QString& error) {
        (void)limit;
        players.clear();
        error = "this store keeps no ratings";
        return false;
    }
    // The page of the rated account of that name; found false when no
    // rated account has it. Blocks as ListGames.
    virtual bool ReadRating(const QString& name, TPlayerRating& player, bool& found,
                            QString& error) {
        (void)name;
        player = {};
        found = false;
        error = "this store keeps no ratings";
        return false;
    }
};

// The store a server is started with: an empty url is SQLite in stateDir
// (made if missing); postgresql://... is PostgreSQL. Null with why.
std::unique_ptr<TTableStore> OpenTableStore(const QString& stateDir, const QString& storeUrl,
                                            QString& error);
