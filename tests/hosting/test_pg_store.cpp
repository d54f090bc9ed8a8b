// The PostgreSQL store against a real PostgreSQL server that the test starts
// on 127.0.0.1: what a table's writes leave behind loads back as written,
// the schema is made and migrated by the store and a newer one refused, and
// each prefix belongs to one process at a time, taken over once its owner's
// connection is gone. Skips when PostgreSQL is not installed.

#include "PostgresServer.h"
#include "TestSupport.h"
#include "server/PgConnection.h"
#include "server/PgSchema.h"
#include "server/PgTableStore.h"

#include <QObject>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

// One store and what it reported, on this test's event loop.
struct TOpenStore {
    // Null until Open succeeds, so the write helpers need an opened store.
    std::unique_ptr<TPgTableStore> Store;
    QObject Context;
    // Reports not yet looked at. Each write helper empties the list before it returns, and
    // WriteTogether counts on finding it empty.
    std::vector<TStoreCommit> Reports;
    // Not emptied by the helpers, so a test can check that a loss was told once.
    QStringList LostWhy;

    // checkMs is how often the idle store looks after its lock: 50 lets a test see a loss soon,
    // 600000 (ten minutes) keeps the store from noticing by itself while a test runs.
    bool Open(const QString& url, QString& error, int checkMs = 100) {
        Store = TPgTableStore::Open(url, error, checkMs);
        if (!Store) return false;
        Store->SetReceiver(
            &Context, [this](const TStoreCommit& c) { Reports.push_back(c); },
            [this](const QString& why) { LostWhy << why; });
        return true;
    }
    // Queues the writes and waits for the reports that cover them: Ok when
    // every commit they went in was. The writer may take the first of them
    // alone, as it wakes on the first.
    TStoreCommit Write(const std::vector<TStoreWrite>& writes) {
        // Queue numbers the writes in rising order, so a report that reaches the last number
        // covers them all. An empty list would wait for a report that does not come.
        uint64_t last = 0;
        for (const TStoreWrite& w : writes)
            last = Store->Queue(w);
        return WaitForReports(last);
    }
    // Queues the writes so that they go in one commit, as what is queued
    // while the writer commits does: the writer is held in the commit of a
    // probe, whose owner check waits on the owners' rows that a connection of
    // this test locks, until every write is queued.
    TStoreCommit WriteTogether(const QString& url, const std::vector<TStoreWrite>& writes) {
        TPgConnection holder;
        std::string error;
        EXPECT_TRUE(holder.Open(url.toStdString(), error)) << error;
        // FOR UPDATE locks the rows that exist, so the store must have claimed a prefix before, or
        // the probe would find nothing to wait on.
        EXPECT_TRUE(holder.Run("BEGIN; SELECT 1 FROM voru.owners FOR UPDATE", error)) << error;
        Store->Queue(TStoreWrite{});
        // Waits until some lock in the server is being waited for. pg_locks covers the whole
        // server, so no other connection may be waiting when this is used.
        EXPECT_TRUE(WaitFor([&] {
            TPgResult r =
                holder.Query("SELECT count(*) FROM pg_locks WHERE NOT granted", {}, error);
            return r && PgInteger(r.get(), 0, 0) > 0;
        })) << "the writer's commit did not wait on the lock";
        uint64_t last = 0;
        for (const TStoreWrite& w : writes)
            last = Store->Queue(w);
        // Ends the holder's transaction and so frees the rows: the probe commits, and the writer
        // then finds the whole list queued.
        EXPECT_TRUE(holder.Run("COMMIT", error)) << error;
        TStoreCommit together;
        together.Ok = false;
        together.Error = "no report came";
        WaitFor([&] { return !Reports.empty() && Reports.back().UpTo >= last; });
        // The probe's commit, then one of every write.
        EXPECT_EQ(Reports.size(), 2u);
        // UpTo must be exactly last and the reports exactly two; otherwise the writes were split,
        // and the failure set above is what the caller gets.
        if (Reports.size() == 2 && Reports[1].UpTo == last) {
            EXPECT_TRUE(Reports[0].Ok) << Reports[0].Error.toStdString();
            together = Reports[1];
        }
        Reports.clear();
        return together;
    }

  private:
    // Gives one report for a group that may have gone in several commits. Ok, failed, Ok gives the
    // failed one; if the last report itself failed, that one is given.
    TStoreCommit WaitForReports(uint64_t last) {
        TStoreCommit covering;
        // Starts as a failure, so a wait that runs out is not taken for a commit.
        covering.Ok = false;
        covering.Error = "no report came";
        WaitFor([&] { return !Reports.empty() && Reports.back().UpTo >= last; });
        if (!Reports.empty() && Reports.back().UpTo >= last) {
            covering = Reports.back();
            for (const TStoreCommit& c : Reports)
                if (!c.Ok && covering.Ok) covering = c;
        }
        // Late reports would otherwise be counted with the next write's.
        Reports.clear();
        return covering;
    }
};

// The time follows from the ordinal, so tables differ in both: ordinal 1 gives 1700000000001,
// which the load test expects back.
TStoreWrite Made(const QString& code, int64_t ordinal) {
    TStoreWrite w;
    w.Kind = TStoreWrite::TableMade;
    w.Code = code;
    w.MadeMs = 1700000000000 + ordinal;
    w.Ordinal = ordinal;
    w.Options = R"({"grace":120})";
    return w;
}

TStoreWrite Step(const QString& code, const TStoredStep& step) {
    TStoreWrite w;
    w.Kind = TStoreWrite::TableStep;
    w.Code = code;
    w.Step = step;
    return w;
}

// A level of 0 or more makes a computer with a seed and no token; -1 makes a person whose token
// hash is 32 equal bytes, 0xA3 for seat 3.
TStoredStep JoinStep(int64_t seq, int seat, const std::string& name, int level = -1) {
    TStoredStep s;
    s.Kind = TStoredStep::Join;
    s.Sequence = seq;
    s.Seat = seat;
    s.Name = name;
    s.ComputerLevel = level;
    // The seed has its top bit set and is too large for a signed 64-bit number. PostgreSQL has no
    // unsigned type of that size, so this shows that the bits survive the way there and back.
    s.ComputerSeed = level >= 0 ? 0xFEDCBA9876543210ull : 0;
    if (level < 0) s.TokenHash = QByteArray(32, char(0xA0 + seat));
    return s;
}

// The deck matters for a deal alone and is then a fixed run from 52 downwards, with no number
// twice; for other commands it is left as it is.
TStoredStep MoveStep(int64_t seq, int seat, TCommand command) {
    TStoredStep s;
    s.Kind = TStoredStep::Move;
    s.Sequence = seq;
    s.Seat = seat;
    s.Command = command;
    if (command.Kind == TCommand::Deal)
        for (std::size_t i = 0; i < s.Deck.size(); ++i)
            s.Deck[i] = uint16_t(52 - i);
    return s;
}

// The index is the row's place in the score sheet, counted from 0.
TStoreWrite Row(const QString& code, int index, TScoreRow row) {
    TStoreWrite w;
    w.Kind = TStoreWrite::ScoreRow;
    w.Code = code;
    w.RowIndex = index;
    w.Row = row;
    return w;
}

TStoreWrite Finished(const QString& code) {
    TStoreWrite w;
    w.Kind = TStoreWrite::TableFinished;
    w.Code = code;
    return w;
}

// Compares the fields that the kind of step uses; the others need not come back. A leave has no
// more than kind, sequence and seat, and a talk carries its line in Name.
void ExpectSameStep(const TStoredStep& a, const TStoredStep& b) {
    SCOPED_TRACE("step " + std::to_string(a.Sequence));
    EXPECT_EQ(a.Kind, b.Kind);
    EXPECT_EQ(a.Sequence, b.Sequence);
    EXPECT_EQ(a.Seat, b.Seat);
    if (a.Kind == TStoredStep::Talk) {
        EXPECT_EQ(a.Name, b.Name);
    }
    if (a.Kind == TStoredStep::Join) {
        EXPECT_EQ(a.Name, b.Name);
        EXPECT_EQ(a.ComputerLevel, b.ComputerLevel);
        EXPECT_EQ(a.ComputerSeed, b.ComputerSeed);
        EXPECT_EQ(a.TokenHash, b.TokenHash);
    }
    if (a.Kind == TStoredStep::Move) {
        EXPECT_EQ(a.Command.Kind, b.Command.Kind);
        EXPECT_EQ(a.Command.Choice, b.Command.Choice);
        EXPECT_EQ(a.Command.First, b.Command.First);
        EXPECT_EQ(a.Command.Second, b.Command.Second);
        if (a.Command.Kind == TCommand::Deal) {
            EXPECT_EQ(a.Deck, b.Deck);
        }
    }
}

// A test that damages the schema or needs an old one makes its own database with NewDatabase; the
// others share the server's first database between their stores.
class PgStore : public ::testing::Test {
  protected:
    void SetUp() override {
        if (Server.NotInstalled()) GTEST_SKIP() << Server.Why().toStdString();
        ASSERT_TRUE(Server.Available()) << Server.Why().toStdString();
    }
    // A database of its own on the test's server, for a case of a table.
    QString NewDatabase(const std::string& name) {
        TPgConnection admin;
        std::string error;
        EXPECT_TRUE(admin.Open(Server.Url().toStdString(), error)) << error;
        EXPECT_TRUE(admin.Run("CREATE DATABASE " + name, error)) << error;
        return Server.UrlOf(QString::fromStdString(name));
    }
    // A text with a semicolon is run for its effect and gives "", as does a query without rows, so
    // "" means that a statement went through.
    static std::string Sql(const QString& url, const std::string& sql) {
        TPgConnection db;
        std::string error;
        if (!db.Open(url.toStdString(), error)) return "error: " + error;
        if (sql.find(';') != std::string::npos) return db.Run(sql, error) ? "" : "error: " + error;
        TPgResult r = db.Query(sql, {}, error);
        if (!r) return "error: " + error;
        return PQntuples(r.get()) > 0 ? PgText(r.get(), 0, 0) : "";
    }

    TPostgresServer Server;
};

} // namespace

TEST_F(PgStore, WritesOfATableLoadBackAsWritten) {
    TOpenStore s;
    QString error;
    ASSERT_TRUE(s.Open(Server.Url(), error)) << error.toStdString();
    EXPECT_TRUE(s.Store->Describe().startsWith("PostgreSQL postgresql://voru@127.0.0.1:"))
        << s.Store->Describe().toStdString();
    ASSERT_TRUE(s.Store->Claim("A", error)) << error.toStdString();

    TCommand deal{TCommand::Deal};
    TCommand bid{TCommand::Bid, TBid::Take};
    // First and Second differ, so a mix-up of the two columns would show.
    TCommand layAway{TCommand::LayAway, TBid::None, 7, 44};
    TCommand card{TCommand::Card, TBid::None, 13};
    const std::vector<TStoredStep> steps = {
        JoinStep(1, 1, "Ann"),  JoinStep(2, 2, "Computer (strong)", 3),
        JoinStep(3, 3, "Bert"), MoveStep(4, 2, deal),
        MoveStep(5, 3, bid),    MoveStep(6, 3, layAway),
        MoveStep(7, 1, card),   MoveStep(8, 1, TCommand{TCommand::Ok}),
    };
    // The table has to be made before its first step, and the writes are applied in the order they
    // are queued.
    std::vector<TStoreWrite> writes = {Made("AAAAAAAA1", 1)};
    for (const TStoredStep& step : steps)
        writes.push_back(Step("AAAAAAAA1", step));
    writes.push_back(Row("AAAAAAAA1", 0, {3, 44, -22}));
    writes.push_back(Row("AAAAAAAA1", 1, {1, -10, 5}));
    // A table that finished is kept but not restored; its ordinal counts.
    writes.push_back(Made("AFINISHED", 2));
    writes.push_back(Finished("AFINISHED"));
    const TStoreCommit commit = s.Write(writes);
    ASSERT_TRUE(commit.Ok) << commit.Error.toStdString();

    // Steps out of their order are passed over, as after a failed commit
    // the server takes them again; the table goes on from its last step.
    TStoredStep early = MoveStep(10, 2, TCommand{TCommand::Ok});
    TStoredStep again = MoveStep(8, 2, TCommand{TCommand::Ok});
    // The table's last step is 8, so 10 leaves a gap and 8 is there already. Neither is an error:
    // the commit is Ok and the steps loaded below are without them.
    const TStoreCommit passedOver =
        s.Write({Step("AAAAAAAA1", early), Step("AAAAAAAA1", again), Step("AFINISHED", early)});
    EXPECT_TRUE(passedOver.Ok) << passedOver.Error.toStdString();

    // A seat given up keeps its name but no longer its token.
    TStoredStep leave;
    leave.Kind = TStoredStep::Leave;
    // Follows step 8, which also shows that the passed-over 10 did not move the table's count.
    leave.Sequence = 9;
    leave.Seat = 3;
    ASSERT_TRUE(s.Write({Step("AAAAAAAA1", leave)}).Ok);
    // A line of talk, said from no seat (a watcher's).
    TStoredStep talk;
    talk.Kind = TStoredStep::Talk;
    // Number 10 was passed over before as too early; now that 9 is in, it is taken.
    talk.Sequence = 10;
    talk.Seat = 0;
    // The line of talk is kept as JSON text in Name, with letters outside ASCII to check that
    // UTF-8 goes through unchanged.
    talk.Name = R"({"name":"W","phrase":false,"seat":0,"text":"ünïcode ☺","watcher":1})";
    ASSERT_TRUE(s.Write({Step("AAAAAAAA1", talk)}).Ok);

    // The codes here begin with A, so the prefix "A" and the empty one must load the same.
    for (const QString& prefix : {QString("A"), QString()}) {
        SCOPED_TRACE("prefix '" + prefix.toStdString() + "'");
        TStoredTables loaded;
        ASSERT_TRUE(s.Store->Load(prefix, loaded, error)) << error.toStdString();
        // The highest ordinal is that of the finished table, which is itself not loaded; without
        // it a new table could get a number already used.
        EXPECT_EQ(loaded.LastOrdinal, 2);
        ASSERT_EQ(loaded.Tables.size(), 1u);
        const TStoredTable& t = loaded.Tables[0];
        EXPECT_EQ(t.Code, "AAAAAAAA1");
        EXPECT_EQ(t.Ordinal, 1);
        EXPECT_EQ(t.MadeMs, 1700000000001);
        EXPECT_EQ(t.Options, R"({"grace":120})");
        // The eight steps, the leave and the talk: ten.
        ASSERT_EQ(t.Steps.size(), steps.size() + 2);
        for (std::size_t i = 0; i < steps.size(); ++i)
            ExpectSameStep(steps[i], t.Steps[i]);
        ExpectSameStep(leave, t.Steps[steps.size()]);
        ExpectSameStep(talk, t.Steps.back());
        EXPECT_EQ(t.Rows, (std::vector<TScoreRow>{{3, 44, -22}, {1, -10, 5}}));
        EXPECT_EQ(t.Seats[1].Name, "Ann");
        EXPECT_EQ(t.Seats[1].TokenHash, steps[0].TokenHash);
        EXPECT_EQ(t.Seats[2].ComputerLevel, 3);
        EXPECT_EQ(t.Seats[2].ComputerSeed, 0xFEDCBA9876543210ull);
        EXPECT_TRUE(t.Seats[2].TokenHash.isEmpty());
        // The seat stays taken after its player left; what goes is the token, so the old one no
        // longer opens it.
        EXPECT_TRUE(t.Seats[3].Taken);
        EXPECT_EQ(t.Seats[3].Name, "Bert");
        EXPECT_TRUE(t.Seats[3].TokenHash.isEmpty());
    }
    // Loading needs no claim: this store holds "A" and may still read "B".
    TStoredTables other;
    ASSERT_TRUE(s.Store->Load("B", other, error)) << error.toStdString();
    EXPECT_TRUE(other.Tables.empty());
    EXPECT_EQ(other.LastOrdinal, 2) << "the highest of every table";

    // The finished table's code, drawn again, starts a table from nothing.
    ASSERT_TRUE(s.Write({Made("AFINISHED", 3), Step("AFINISHED", JoinStep(1, 1, "Cora"))}).Ok);
    TStoredTables again2;
    ASSERT_TRUE(s.Store->Load("A", again2, error));
    // Only the new start of AFINISHED is loaded, with one step; nothing of its first life comes
    // along.
    ASSERT_EQ(again2.Tables.size(), 2u);
    EXPECT_EQ(again2.Tables[1].Code, "AFINISHED");
    ASSERT_EQ(again2.Tables[1].Steps.size(), 1u);
    EXPECT_EQ(again2.Tables[1].Steps[0].Name, "Cora");

    const TStoreCounters counters = s.Store->Counters();
    // A lower bound, as the number of commits depends on how the writer happened to group the
    // writes.
    EXPECT_GE(counters.Commits, 4u);
    EXPECT_EQ(counters.Failures, 0u);
    EXPECT_TRUE(s.Store->Healthy());
}

TEST_F(PgStore, WritesOnlyTheTablesOfWhatItClaimed) {
    TOpenStore s;
    QString error;
    ASSERT_TRUE(s.Open(Server.Url(), error)) << error.toStdString();
    // Without a claim the write is refused with a report, and the store goes on: the claim below
    // succeeds.
    const TStoreCommit unclaimed = s.Write({Made("AAAAAAAA1", 1)});
    EXPECT_FALSE(unclaimed.Ok);
    EXPECT_TRUE(unclaimed.Error.contains("claimed no tables")) << unclaimed.Error.toStdString();
    ASSERT_TRUE(s.Store->Claim("A", error));
    const TStoreCommit foreign = s.Write({Made("BBBBBBBB1", 1)});
    EXPECT_FALSE(foreign.Ok);
    EXPECT_TRUE(foreign.Error.contains("does not belong to this process"))
        << foreign.Error.toStdString();
    // What PostgreSQL itself refuses fails that commit alone, all of it:
    // the store tries again, and a later write goes through.
    TStoreWrite damaged = Made("AAAAAAAA2", 2);
    // Not valid JSON, so PostgreSQL refuses the row when it is inserted.
    damaged.Options = "{";
    // Both writes must be in one commit, or the good table might go in alone before the damaged
    // one fails. The load at the end shows AAAAAAAA1 was rolled back with it.
    const TStoreCommit refused = s.WriteTogether(Server.Url(), {Made("AAAAAAAA1", 1), damaged});
    EXPECT_FALSE(refused.Ok);
    EXPECT_TRUE(refused.Error.contains("json")) << refused.Error.toStdString();
    // A refused commit is not a lost database: the store is unhealthy until a commit succeeds
    // again, but keeps its claim.
    EXPECT_FALSE(s.Store->Lost());
    EXPECT_FALSE(s.Store->Healthy());
    EXPECT_TRUE(s.Write({Made("AAAAAAAA3", 3)}).Ok);
    EXPECT_TRUE(s.Store->Healthy());
    TStoredTables loaded;
    ASSERT_TRUE(s.Store->Load("A", loaded, error));
    ASSERT_EQ(loaded.Tables.size(), 1u);
    EXPECT_EQ(loaded.Tables[0].Code, "AAAAAAAA3");
    EXPECT_TRUE(s.LostWhy.isEmpty());
}

TEST_F(PgStore, AnOlderDatabaseIsMigratedStepByStep) {
    const QString url = NewDatabase("older");
    {
        TPgConnection db;
        std::string error;
        ASSERT_TRUE(db.Open(url.toStdString(), error)) << error;
        // Builds the schema of version 1 and no further, so that Open has each later step to do.
        ASSERT_TRUE(PgPrepareSchema(db, 1, error)) << error;
        // The table's steps column says 1 and one step row goes with it; the two must agree for
        // step 2 to be taken below.
        ASSERT_TRUE(db.Run("INSERT INTO voru.tables (code, ordinal, made_ms, options, steps) "
                           "VALUES ('A00000001', 4, 5, '{}', 1);"
                           "INSERT INTO voru.steps (code, seq, kind, seat, name, computer_level, "
                           "computer_seed) VALUES ('A00000001', 1, 0, 1, 'Dan', -1, 0)",
                           error))
            << error;
    }
    EXPECT_EQ(Sql(url, "SELECT version FROM voru.schema_version"), "1");
    TOpenStore s;
    QString error;
    ASSERT_TRUE(s.Open(url, error)) << error.toStdString();
    EXPECT_EQ(Sql(url, "SELECT version FROM voru.schema_version"),
              std::to_string(PgSchemaVersion()));
    // After the migration the table counts as still in play, so it is loaded.
    EXPECT_EQ(Sql(url, "SELECT count(*) FROM voru.tables WHERE finished_ms IS NULL"), "1");
    ASSERT_TRUE(s.Store->Claim("A", error));
    TStoredTables loaded;
    ASSERT_TRUE(s.Store->Load("A", loaded, error)) << error.toStdString();
    ASSERT_EQ(loaded.Tables.size(), 1u);
    ASSERT_EQ(loaded.Tables[0].Steps.size(), 1u);
    EXPECT_EQ(loaded.Tables[0].Steps[0].Name, "Dan");
    // The migrated table must also take new steps and an end, not just be readable.
    EXPECT_TRUE(s.Write({Step("A00000001", JoinStep(2, 2, "Eve")), Finished("A00000001")}).Ok);
    EXPECT_NE(Sql(url, "SELECT finished_ms FROM voru.tables"), "");
}

TEST_F(PgStore, ADatabaseItCannotUseIsRefusedWithWhy) {
    // Each case gives a database name, the SQL that spoils a good version table, and a part of the
    // error the store must then give.
    const struct {
        const char* Database;
        const char* Sql;
        const char* Says;
    } cases[] = {
        {"newer", "UPDATE voru.schema_version SET version = 99",
         "has the tables of version 99, newer than this server knows"},
        {"two_versions", "INSERT INTO voru.schema_version VALUES (2)",
         "does not hold one version number"},
        {"no_version", "DELETE FROM voru.schema_version", "does not hold one version number"},
        {"foreign_version",
         "DROP TABLE voru.schema_version; CREATE TABLE voru.schema_version (name text)",
         "voru.schema_version is not ours"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Database);
        const QString url = NewDatabase(c.Database);
        {
            // Opened once so that the store makes its own schema, and closed at the end of the
            // block before that schema is spoiled.
            TOpenStore first;
            QString error;
            ASSERT_TRUE(first.Open(url, error)) << error.toStdString();
        }
        // An empty result means the statement ran; a failed one would give "error: " and a case
        // that tests nothing.
        EXPECT_EQ(Sql(url, c.Sql), "");
        TOpenStore s;
        QString error;
        EXPECT_FALSE(s.Open(url, error));
        EXPECT_TRUE(error.contains(c.Says)) << error.toStdString();
        // The message names the database as well as the reason, so a log line is enough to find
        // it.
        EXPECT_TRUE(error.startsWith("PostgreSQL (PostgreSQL postgresql://"))
            << error.toStdString();
    }
    // This database was not made, so the connection itself fails, before any schema is looked at.
    TOpenStore nowhere;
    QString error;
    EXPECT_FALSE(nowhere.Open(Server.UrlOf("no_such_database"), error));
    EXPECT_TRUE(error.contains("cannot connect to PostgreSQL")) << error.toStdString();
    EXPECT_TRUE(error.contains("no_such_database")) << error.toStdString();
}

TEST_F(PgStore, APrefixBelongsToOneProcessUntilItsConnectionGoes) {
    TOpenStore first, second;
    QString error;
    ASSERT_TRUE(first.Open(Server.Url(), error)) << error.toStdString();
    ASSERT_TRUE(second.Open(Server.Url(), error)) << error.toStdString();
    ASSERT_TRUE(first.Store->Claim("A", error)) << error.toStdString();
    EXPECT_TRUE(first.Store->Claim("A", error)) << "a claim it holds is granted again";
    ASSERT_TRUE(first.Write({Made("A00000001", 1), Step("A00000001", JoinStep(1, 1, "Ann"))}).Ok);

    // Both stores are in this one process; the lock belongs to a connection, so they shut each
    // other out as two processes would.
    EXPECT_FALSE(second.Store->Claim("A", error));
    EXPECT_EQ(error, "the tables of prefix \"A\" belong to another server process (it holds "
                     "their lock in PostgreSQL)");
    // The empty prefix covers the tables of A, so it cannot be granted while A is held elsewhere.
    EXPECT_FALSE(second.Store->Claim("", error)) << "every table, while A is held";
    EXPECT_TRUE(error.contains("the tables of this database belong to another server process"));
    // B does not overlap A, so two processes can share a database by prefix, and the refusal holds
    // in both directions.
    ASSERT_TRUE(second.Store->Claim("B", error)) << error.toStdString();
    EXPECT_FALSE(first.Store->Claim("B", error));

    first.Store.reset(); // its connections close: PostgreSQL frees the lock
    // PostgreSQL frees the lock when it notices the closed connection, which may be a moment
    // later, so the claim is tried again for up to ten seconds.
    EXPECT_TRUE(WaitFor([&] { return second.Store->Claim("A", error); }, 10000))
        << error.toStdString();
    TStoredTables taken;
    ASSERT_TRUE(second.Store->Load("A", taken, error)) << error.toStdString();
    ASSERT_EQ(taken.Tables.size(), 1u);
    EXPECT_EQ(taken.Tables[0].Steps.size(), 1u);
    // The new owner writes on where the old one stopped.
    EXPECT_TRUE(second.Write({Step("A00000001", JoinStep(2, 2, "Bert"))}).Ok);
    // Two steps: the old owner's step 1 and the new owner's step 2, in one unbroken log.
    ASSERT_TRUE(second.Store->Load("A", taken, error)) << error.toStdString();
    ASSERT_EQ(taken.Tables.size(), 1u);
    EXPECT_EQ(taken.Tables[0].Steps.size(), 2u);
    EXPECT_TRUE(second.LostWhy.isEmpty());
}

TEST_F(PgStore, AProcessWhoseLockConnectionDiesStopsWriting) {
    TOpenStore first, second;
    QString error;
    ASSERT_TRUE(first.Open(Server.Url(), error, 50)) << error.toStdString();
    ASSERT_TRUE(first.Store->Claim("A", error)) << error.toStdString();
    ASSERT_TRUE(first.Write({Made("A00000001", 1)}).Ok);
    // The lock has a connection of its own, apart from the one that writes; ending its backend
    // frees the lock while the store still runs.
    const int pid = first.Store->LockBackendPid();
    ASSERT_GT(pid, 0);
    EXPECT_EQ(Sql(Server.Url(), "SELECT pg_terminate_backend(" + std::to_string(pid) + ")"), "t");
    // The idle store finds it out by itself, and tells.
    ASSERT_TRUE(WaitFor([&] { return !first.LostWhy.isEmpty(); }, 10000));
    EXPECT_TRUE(first.LostWhy[0].contains("lock")) << first.LostWhy[0].toStdString();
    EXPECT_TRUE(first.Store->Lost());
    EXPECT_FALSE(first.Store->Healthy());
    // A loss is final for this store: a write is reported as failed, and a claim is refused
    // although nobody else holds the prefix yet.
    EXPECT_FALSE(first.Write({Step("A00000001", JoinStep(1, 1, "Ann"))}).Ok);
    EXPECT_FALSE(first.Store->Claim("A", error));

    ASSERT_TRUE(second.Open(Server.Url(), error)) << error.toStdString();
    ASSERT_TRUE(second.Store->Claim("A", error)) << error.toStdString();
    TStoredTables taken;
    ASSERT_TRUE(second.Store->Load("A", taken, error));
    ASSERT_EQ(taken.Tables.size(), 1u);
    EXPECT_TRUE(taken.Tables[0].Steps.empty()) << "nothing written after the lock went";
    // The loss was told once, though a write and a claim have failed since.
    EXPECT_EQ(first.LostWhy.size(), 1);
}

TEST_F(PgStore, AWriterThatMissedATakeOverCannotCommit) {
    // The process whose lock connection went but whose writer does not know
    // it yet (a long check interval): the new owner's claim shuts its
    // commits out in the database itself.
    TOpenStore first, second;
    QString error;
    // With a check every ten minutes the first store does not find the loss by itself, so the
    // commit below is what runs into it.
    ASSERT_TRUE(first.Open(Server.Url(), error, 600000)) << error.toStdString();
    ASSERT_TRUE(first.Store->Claim("A", error));
    ASSERT_TRUE(first.Write({Made("A00000001", 1)}).Ok);
    EXPECT_EQ(Sql(Server.Url(), "SELECT pg_terminate_backend(" +
                                    std::to_string(first.Store->LockBackendPid()) + ")"),
              "t");
    ASSERT_TRUE(second.Open(Server.Url(), error)) << error.toStdString();
    // The terminated backend may take a moment to go, so the claim is tried until the lock is
    // free.
    ASSERT_TRUE(WaitFor([&] { return second.Store->Claim("A", error); }, 10000));
    // The first store's writing connection still works; the refusal comes from the owner check
    // within the commit, which finds the claim is now the second store's.
    const TStoreCommit late = first.Write({Step("A00000001", JoinStep(1, 1, "Ann"))});
    EXPECT_FALSE(late.Ok);
    EXPECT_TRUE(late.Error.contains("another server process took over the tables of prefix"))
        << late.Error.toStdString();
    ASSERT_TRUE(WaitFor([&] { return !first.LostWhy.isEmpty(); }));
    // The late step was rolled back, so the new owner's log has nothing it does not know of.
    EXPECT_EQ(Sql(Server.Url(), "SELECT count(*) FROM voru.steps"), "0");
}

TEST_F(PgStore, AStoreWhoseServerStopsSaysItIsLost) {
    TOpenStore s;
    QString error;
    ASSERT_TRUE(s.Open(Server.Url(), error, 50)) << error.toStdString();
    ASSERT_TRUE(s.Store->Claim("A", error));
    ASSERT_TRUE(s.Write({Made("A00000001", 1)}).Ok);
    // Takes both connections away at once, while the store is idle.
    Server.Stop();
    ASSERT_TRUE(WaitFor([&] { return !s.LostWhy.isEmpty(); }, 10000));
    const TStoreCommit after = s.Write({Step("A00000001", JoinStep(1, 1, "Ann"))});
    EXPECT_FALSE(after.Ok);
    EXPECT_FALSE(after.Error.isEmpty());
    // Messages from libpq may have several lines, so the reason has to be folded into one.
    EXPECT_FALSE(s.LostWhy[0].contains('\n')) << "one line for the log";
    EXPECT_FALSE(s.Store->Healthy());
    s.Store->Flush(); // returns: nothing waits for a database that is gone
}

TEST_F(PgStore, ACommitWhoseConnectionBreaksLosesTheDatabase) {
    // Whether that commit went in cannot be known: the store gives the
    // tables up rather than guess, and whoever takes them reads what is there.
    TOpenStore s;
    QString error;
    // The long interval leaves it to the commit to find the broken connection, which is the case
    // tested.
    ASSERT_TRUE(s.Open(Server.Url(), error, 600000)) << error.toStdString();
    ASSERT_TRUE(s.Store->Claim("A", error));
    ASSERT_TRUE(s.Write({Made("A00000001", 1)}).Ok);
    // Ends the store's writing connection alone: chosen by application name, without the backend
    // that runs this query and the one that holds the lock. The count "1" shows that there was
    // just one such connection.
    EXPECT_EQ(Sql(Server.Url(),
                  "SELECT count(pg_terminate_backend(pid)) FROM pg_stat_activity "
                  "WHERE application_name = 'voru-server' AND pid <> pg_backend_pid() AND pid <> " +
                      std::to_string(s.Store->LockBackendPid())),
              "1");
    const TStoreCommit broken = s.Write({Step("A00000001", JoinStep(1, 1, "Ann"))});
    EXPECT_FALSE(broken.Ok);
    ASSERT_TRUE(WaitFor([&] { return !s.LostWhy.isEmpty(); }));
    EXPECT_TRUE(s.LostWhy[0].startsWith("the connection to the database was lost: "))
        << s.LostWhy[0].toStdString();
    EXPECT_TRUE(s.Store->Lost());
    // Its lock went with it, so a backup may claim the prefix at once.
    TOpenStore backup;
    ASSERT_TRUE(backup.Open(Server.Url(), error)) << error.toStdString();
    // Giving up the database also closes the lock's connection, which this test had left alone.
    EXPECT_TRUE(WaitFor([&] { return backup.Store->Claim("A", error); }, 10000))
        << error.toStdString();
}

#include "record/GameRecordCheck.h"
#include "record/GameRecordText.h"
#include "server/GameArchive.h"

#include <QDateTime>

namespace {

// Follows one kept game through its life: written by the table's last steps, read back as a
// record, listed by a guest's token and pruned once it is older than the days allowed.
TEST_F(PgStore, AGameOverIsKeptListedAndReadAndAGuestsGameGoesAfterItsDays) {
    const QString url = NewDatabase("kept");
    TOpenStore s;
    QString error;
    ASSERT_TRUE(s.Open(url, error)) << error.toStdString();
    ASSERT_TRUE(s.Store->Claim("A", error)) << error.toStdString();
    TStoreWrite made = Made("A00000001", 1);
    // The id is drawn before the table is written, so the test can ask for the game by it
    // afterwards.
    made.GameId = NewGameId();
    TStoreWrite over;
    over.Kind = TStoreWrite::GameOver;
    over.Code = "A00000001";
    TCommand deal{TCommand::Deal};
    TCommand pass{TCommand::Bid, TBid::Pass};
    TStoredStep leave;
    leave.Kind = TStoredStep::Leave;
    leave.Sequence = 6;
    leave.Seat = 1;
    // The steps are numbered 1 to 6 without a gap. GameOver and TableFinished both come after
    // them, as the record is made from the steps already kept.
    EXPECT_TRUE(
        s.Write({made, Step("A00000001", JoinStep(1, 1, "Ann")),
                 Step("A00000001", JoinStep(2, 2, "Computer", 2)),
                 Step("A00000001", JoinStep(3, 3, "Bo")), Step("A00000001", MoveStep(4, 2, deal)),
                 Step("A00000001", MoveStep(5, 3, pass)), Step("A00000001", leave), over,
                 Finished("A00000001")})
            .Ok);
    QByteArray record;
    bool found = false;
    ASSERT_TRUE(s.Store->ReadGame(made.GameId, record, found, error)) << error.toStdString();
    ASSERT_TRUE(found);
    TPlayedGame game;
    std::string problem;
    ASSERT_TRUE(ReadGameRecord(record, game, problem)) << problem;
    EXPECT_EQ(game.Id, made.GameId.toStdString());
    // Taken from the leave step of seat 1, which is what ended the game.
    EXPECT_EQ(game.LeftSeat, 1);
    ASSERT_EQ(game.Deals.size(), 1u);
    // The deal itself is not counted as a move, so the one pass is all there is.
    EXPECT_EQ(game.Deals[0].Moves.size(), 1u);
    EXPECT_EQ(game.Players[2].Level, "normal");
    EXPECT_TRUE(CheckPlayedGame(game).Ok);
    // Kept once, though two writes ended it.
    EXPECT_EQ(Sql(url, "SELECT count(*) FROM voru.game_players"), "3");

    std::vector<TGameSummary> games;
    TGameQuery bo;
    // The token hash JoinStep gives seat 3, which is Bo's: 0xA0 + 3. A guest has no account, so
    // the token is what finds the game.
    bo.TokenHashes = {QByteArray(32, char(0xA3))};
    ASSERT_TRUE(s.Store->ListGames(bo, games, error)) << error.toStdString();
    ASSERT_EQ(games.size(), 1u);
    EXPECT_EQ(games[0].Players[3].Name, "Bo");
    EXPECT_EQ(games[0].Players[2].ComputerLevel, 2);
    TGameQuery nobody;
    // The value seat 2 would have as a person. It is a computer here and was given no token, so
    // nothing matches.
    nobody.TokenHashes = {QByteArray(32, char(0xA2))};
    ASSERT_TRUE(s.Store->ListGames(nobody, games, error));
    EXPECT_TRUE(games.empty());

    const int64_t now = QDateTime::currentMSecsSinceEpoch();
    TStoreWrite prune;
    prune.Kind = TStoreWrite::PruneGames;
    // The line lies 90 days back and the game was kept just now, so it stays, although the table's
    // MadeMs is far older than that.
    prune.KeepFromMs = GuestGamesKeptFrom(now, 90);
    EXPECT_TRUE(s.Write({prune}).Ok);
    // A query with neither account nor tokens is not narrowed to a player.
    ASSERT_TRUE(s.Store->ListGames(TGameQuery{}, games, error));
    EXPECT_EQ(games.size(), 1u);
    // Asks as if 91 days had passed, which puts the line about a day ahead of now and the game
    // before it. The cast is needed: 91 days are 7862400000 ms, too many for a 32-bit int.
    prune.KeepFromMs = GuestGamesKeptFrom(now + int64_t(91) * 24 * 3600 * 1000, 90);
    EXPECT_TRUE(s.Write({prune}).Ok);
    ASSERT_TRUE(s.Store->ReadGame(made.GameId, record, found, error));
    EXPECT_FALSE(found);
    // The rows of the players go with their game; left behind, they would still hold the guests'
    // names.
    EXPECT_EQ(Sql(url, "SELECT count(*) FROM voru.game_players"), "0");
}

TEST_F(PgStore, ADatabaseOfVersionTwoGivesItsTablesInPlayTheirGamesIds) {
    const QString url = NewDatabase("version2");
    {
        TPgConnection db;
        std::string error;
        ASSERT_TRUE(db.Open(url.toStdString(), error)) << error;
        // Version 2 did not yet give a table a game id, so this row is written without one.
        ASSERT_TRUE(PgPrepareSchema(db, 2, error)) << error;
        ASSERT_TRUE(db.Run("INSERT INTO voru.tables (code, ordinal, made_ms, options, steps) "
                           "VALUES ('A00000002', 4, 5, '{}', 0)",
                           error))
            << error;
    }
    TOpenStore s;
    QString error;
    ASSERT_TRUE(s.Open(url, error)) << error.toStdString();
    EXPECT_EQ(Sql(url, "SELECT version FROM voru.schema_version"),
              std::to_string(PgSchemaVersion()));
    ASSERT_TRUE(s.Store->Claim("A", error));
    TStoredTables loaded;
    ASSERT_TRUE(s.Store->Load("A", loaded, error)) << error.toStdString();
    ASSERT_EQ(loaded.Tables.size(), 1u);
    // The migration has to supply the id, or the game of a table in play at the upgrade could not
    // be kept under one when it ends.
    EXPECT_TRUE(IsGameId(loaded.Tables[0].GameId)) << loaded.Tables[0].GameId.toStdString();
}

} // namespace

TEST_F(PgStore, AComputerStandingInAndAComputersSeatTakenOverLoadBack) {
    TOpenStore s;
    QString error;
    ASSERT_TRUE(s.Open(Server.Url(), error)) << error.toStdString();
    ASSERT_TRUE(s.Store->Claim("O", error)) << error.toStdString();
    TStoreWrite made = Made("OPENTABLE", 1);
    // Options other than those Made gives, to check that the text comes back unchanged.
    made.Options = R"({"level":"easy","open":true,"whenAway":"computer"})";
    TStoredStep standIn;
    standIn.Kind = TStoredStep::StandIn;
    standIn.Sequence = 4;
    standIn.Seat = 3;
    TStoredStep back = standIn;
    back.Kind = TStoredStep::Back;
    back.Sequence = 5;
    // A person's join of the computer's seat 2 takes it over.
    const std::vector<TStoredStep> steps = {JoinStep(1, 1, "Ann"),
                                            JoinStep(2, 2, "Computer (easy)", 1),
                                            JoinStep(3, 3, "Cid"),
                                            standIn,
                                            back,
                                            JoinStep(6, 2, "Bea")};
    std::vector<TStoreWrite> writes = {made};
    for (const TStoredStep& step : steps)
        writes.push_back(Step("OPENTABLE", step));
    ASSERT_TRUE(s.Write(writes).Ok);
    TStoredTables loaded;
    ASSERT_TRUE(s.Store->Load("O", loaded, error)) << error.toStdString();
    ASSERT_EQ(loaded.Tables.size(), 1u);
    const TStoredTable& t = loaded.Tables[0];
    EXPECT_EQ(t.Options, made.Options);
    // None of the six steps was passed over, so a join of a seat already taken is accepted when a
    // computer holds it.
    ASSERT_EQ(t.Steps.size(), steps.size());
    for (std::size_t i = 0; i < steps.size(); ++i)
        ExpectSameStep(steps[i], t.Steps[i]);
    // The stand-in leaves the seat's token as it was; the seat taken over is the person's.
    EXPECT_EQ(t.Seats[3].TokenHash, steps[2].TokenHash);
    EXPECT_EQ(t.Seats[2].Name, "Bea");
    // The level goes back to -1: the later join replaces the computer's level as well as its name,
    // and the seat now has Bea's token.
    EXPECT_EQ(t.Seats[2].ComputerLevel, -1);
    EXPECT_EQ(t.Seats[2].TokenHash, steps[5].TokenHash);
}
