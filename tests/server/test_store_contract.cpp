// What every table store promises the server (TableStore.h), checked on each
// implementation alike: writes come back from Load as they were queued;
// every write is reported once, in order, on the server's thread; a step out
// of turn is passed over; a finished table is not loaded again and its code
// may be taken over; Load keeps to its prefix.

#include "ServerFixture.h"
#include "ai/Strategy.h"
#include "server/SqliteTableStore.h"
#include "server/TokenHash.h"

#include <QTemporaryDir>
#include <QThread>

namespace {

// One implementation, opened on a fresh database.
struct TStoreKind {
    // Becomes the last part of each test's name, so it must be unique and made of letters, digits
    // and underscores, as GoogleTest asks.
    const char* Name;
    // Gives null and fills the error text on failure. The folder comes in by reference because the
    // fixture owns it and must outlive the store.
    std::function<std::unique_ptr<TTableStore>(const QTemporaryDir&, QString&)> Open;
};

// Every test of the suite runs once for each entry, so another implementation is put under the
// whole contract by adding one here.
const TStoreKind StoreKinds[] = {
    {"sqlite",
     [](const QTemporaryDir& dir, QString& error) -> std::unique_ptr<TTableStore> {
         return TSqliteTableStore::Open(dir.path(), error);
     }},
};

// GoogleTest builds a new fixture for each test and each kind, so a test begins with its own empty
// folder, no tables and no reports.
class StoreContract : public testing::TestWithParam<TStoreKind> {
  protected:
    void SetUp() override {
        QString error;
        Store = GetParam().Open(Dir, error);
        ASSERT_TRUE(Store) << error.toStdString();
        ASSERT_TRUE(Store->Claim("", error)) << error.toStdString();
        Store->SetReceiver(
            &Context,
            [this](const TStoreCommit& r) {
                // Reports is a plain vector without a lock, and the test reads it while it waits.
                // That holds only if the store delivers on the thread Context lives in.
                EXPECT_EQ(QThread::currentThread(), Context.thread());
                Reports.push_back(r);
            },
            [this](const QString& why) { LostWhy = why; });
    }
    // The time is derived from the ordinal so that a load can be checked against it: ordinal 1
    // gives 1700000000001. Returns the write's ticket, which Settle can wait for.
    uint64_t Made(const QString& code, int64_t ordinal) {
        TStoreWrite w;
        w.Kind = TStoreWrite::TableMade;
        w.Code = code;
        w.Ordinal = ordinal;
        w.MadeMs = 1700000000000 + ordinal;
        return Store->Queue(w);
    }
    // The sequence number is the caller's to set and is passed on unchecked, which lets a test
    // queue gaps and repeats.
    uint64_t Step(const QString& code, TStoredStep step) {
        TStoreWrite w;
        w.Kind = TStoreWrite::TableStep;
        w.Code = code;
        w.Step = std::move(step);
        return Store->Queue(w);
    }
    // Level -1 marks a person, and only a person gets a token hash, made from the seat number as
    // text: seat 3 carries TokenHash("3"). A computer's hash stays empty.
    static TStoredStep Join(int64_t seq, int seat, int level = -1) {
        TStoredStep s;
        s.Kind = TStoredStep::Join;
        s.Sequence = seq;
        s.Seat = seat;
        s.Name = "Seat " + std::to_string(seat);
        s.ComputerLevel = level;
        s.ComputerSeed = 0xfedcba9876543210ULL; // above the largest signed value
        if (level == -1) s.TokenHash = TokenHash(QString::number(seat));
        return s;
    }
    // Every report so far, once the store has settled what is queued.
    void Settle(uint64_t last) {
        // One report may cover many tickets, since UpTo is the last one it settles. The wait is
        // therefore for a ticket at or past the wanted one, not for an equal one or for a number
        // of reports.
        Store->Flush();
        ASSERT_TRUE(
            WaitForFrames([&] { return !Reports.empty() && Reports.back().UpTo >= last; }, 10000));
    }
    TStoredTables Load(const QString& prefix) {
        TStoredTables tables;
        QString error;
        // EXPECT and not ASSERT, because GoogleTest's ASSERT macros return without a value and so
        // fit only void functions. After a failure the caller gets whatever was filled in.
        EXPECT_TRUE(Store->Load(prefix, tables, error)) << error.toStdString();
        return tables;
    }

    // Declared before the store and so destroyed after it: the database is closed before its
    // folder is removed.
    QTemporaryDir Dir;
    QObject Context;
    std::unique_ptr<TTableStore> Store;
    std::vector<TStoreCommit> Reports;
    // Stays empty unless the store calls the second callback of SetReceiver.
    QString LostWhy;
};

} // namespace

// The store is to keep steps, not to judge them by the rules of the game: seat 3 lays away right
// after the deal with no bid logged, and that step must come back like the others.
TEST_P(StoreContract, WritesComeBackAsQueuedAndEveryTicketIsReportedOnceInOrder) {
    Made("ABCD1234", 1);
    Step("ABCD1234", Join(1, 1));
    Step("ABCD1234", Join(2, 2, int(TLevel::Strong)));
    Step("ABCD1234", Join(3, 3));
    // Kind is left alone here and in the lay-away below, as a step is a Move unless told
    // otherwise.
    TStoredStep deal;
    deal.Sequence = 4;
    deal.Seat = 2;
    deal.Command.Kind = TCommand::Deal;
    // A fixed seed gives the same deck on every run. The loaded deck is compared with this one
    // card for card.
    TShuffleGenerator gen(5);
    deal.Deck = ShuffledDeck(gen);
    Step("ABCD1234", deal);
    TStoredStep lay;
    lay.Sequence = 5;
    lay.Seat = 3;
    lay.Command = {TCommand::LayAway, TBid::None, 47, 52};
    Step("ABCD1234", lay);
    TStoredStep leave;
    leave.Kind = TStoredStep::Leave;
    leave.Sequence = 6;
    leave.Seat = 1;
    Step("ABCD1234", leave);
    // A line of a watcher, said from no seat.
    TStoredStep talk;
    talk.Kind = TStoredStep::Talk;
    talk.Sequence = 7;
    talk.Seat = 0;
    // A talk step carries its whole JSON line in Name. The letters outside ASCII show that the
    // text survives the way into the database and back.
    talk.Name = R"({"name":"W","phrase":false,"seat":0,"text":"ünïcode ☺","watcher":1})";
    Step("ABCD1234", talk);
    TStoreWrite row;
    row.Kind = TStoreWrite::ScoreRow;
    row.Code = "ABCD1234";
    row.Row = {3, 120, -60};
    // Queued last, so its ticket is the highest, and settling it settles the eight writes before
    // it too.
    const uint64_t last = Store->Queue(row);
    Settle(last);

    uint64_t reported = 0;
    for (const TStoreCommit& r : Reports) {
        EXPECT_TRUE(r.Ok) << r.Error.toStdString();
        // Strictly rising from 0, so no ticket is reported twice or out of order. Nine writes may
        // come in nine reports or in one; together with the check after the loop, each of them is
        // covered.
        EXPECT_GT(r.UpTo, reported);
        reported = r.UpTo;
    }
    EXPECT_EQ(reported, last);
    EXPECT_TRUE(Store->Healthy());
    // Only a lower bound, since how many writes share a commit is left to the store.
    EXPECT_GE(Store->Counters().Commits, 1u);
    EXPECT_TRUE(LostWhy.isEmpty());

    const TStoredTables tables = Load("");
    ASSERT_EQ(tables.Tables.size(), 1u);
    const TStoredTable& t = tables.Tables[0];
    EXPECT_EQ(t.Code, "ABCD1234");
    EXPECT_EQ(t.Ordinal, 1);
    EXPECT_EQ(t.MadeMs, 1700000000001);
    ASSERT_EQ(t.Steps.size(), 7u);
    for (std::size_t i = 0; i < t.Steps.size(); ++i)
        EXPECT_EQ(t.Steps[i].Sequence, int64_t(i + 1));
    // The log still holds the hash seat 1 joined with, although the leave in step 6 clears it from
    // the seat's row, as checked below.
    EXPECT_EQ(t.Steps[0].TokenHash, TokenHash("1"));
    EXPECT_EQ(t.Steps[1].ComputerLevel, int(TLevel::Strong));
    // SQLite's integers are signed 64-bit, so a seed with the top bit set must come through with
    // its bits unchanged.
    EXPECT_EQ(t.Steps[1].ComputerSeed, 0xfedcba9876543210ULL);
    EXPECT_TRUE(t.Steps[1].TokenHash.isEmpty());
    EXPECT_EQ(t.Steps[3].Command.Kind, TCommand::Deal);
    EXPECT_EQ(t.Steps[3].Deck, deal.Deck);
    EXPECT_EQ(t.Steps[4].Command.Kind, TCommand::LayAway);
    EXPECT_EQ(t.Steps[4].Command.First, 47);
    EXPECT_EQ(t.Steps[4].Command.Second, 52);
    EXPECT_EQ(t.Steps[5].Kind, TStoredStep::Leave);
    EXPECT_EQ(t.Steps[6].Kind, TStoredStep::Talk);
    EXPECT_EQ(t.Steps[6].Seat, 0);
    EXPECT_EQ(t.Steps[6].Name, talk.Name);
    // The seat given up keeps its row, but no token opens it.
    EXPECT_TRUE(t.Seats[1].Taken);
    EXPECT_TRUE(t.Seats[1].TokenHash.isEmpty());
    EXPECT_EQ(t.Seats[3].TokenHash, TokenHash("3"));
    EXPECT_EQ(t.Seats[2].Name, "Seat 2");
    ASSERT_EQ(t.Rows.size(), 1u);
    EXPECT_EQ(t.Rows[0], (TScoreRow{3, 120, -60}));
}

TEST_P(StoreContract, AnOpenTablesOptionsAndItsSeatChangesComeBackAsQueued) {
    TStoreWrite made;
    made.Kind = TStoreWrite::TableMade;
    made.Code = "OPEN1234";
    made.Ordinal = 1;
    // Compared as text after loading, so the store must hand the options back as given, without
    // reordering keys or changing the spacing.
    made.Options = R"({"level":"easy","open":true,"whenAway":"computer"})";
    Store->Queue(made);
    Step("OPEN1234", Join(1, 1));
    Step("OPEN1234", Join(2, 2, int(TLevel::Easy)));
    Step("OPEN1234", Join(3, 3));
    TStoredStep standIn;
    standIn.Kind = TStoredStep::StandIn;
    standIn.Sequence = 4;
    standIn.Seat = 3;
    Step("OPEN1234", standIn);
    // The copy keeps seat 3; only the kind and the sequence number change.
    TStoredStep back = standIn;
    back.Kind = TStoredStep::Back;
    back.Sequence = 5;
    Step("OPEN1234", back);
    // A person's join of the computer's seat 2 takes it over.
    TStoredStep takeOver = Join(6, 2);
    takeOver.Name = "Bea";
    Settle(Step("OPEN1234", takeOver));
    const TStoredTables tables = Load("");
    ASSERT_EQ(tables.Tables.size(), 1u);
    const TStoredTable& t = tables.Tables[0];
    EXPECT_EQ(t.Options, made.Options);
    ASSERT_EQ(t.Steps.size(), 6u);
    EXPECT_EQ(t.Steps[3].Kind, TStoredStep::StandIn);
    EXPECT_EQ(t.Steps[3].Seat, 3);
    EXPECT_EQ(t.Steps[4].Kind, TStoredStep::Back);
    EXPECT_EQ(t.Steps[5].Kind, TStoredStep::Join);
    EXPECT_EQ(t.Steps[5].Name, "Bea");
    // The stand-in leaves the seat's token; the seat taken over is the person's.
    EXPECT_EQ(t.Seats[3].TokenHash, TokenHash("3"));
    EXPECT_EQ(t.Seats[2].Name, "Bea");
    // The level of a person, in place of the Easy that step 2 wrote to this seat.
    EXPECT_EQ(t.Seats[2].ComputerLevel, -1);
    EXPECT_EQ(t.Seats[2].TokenHash, TokenHash("2"));
}

// After step 1 the table accepts only step 2, so both 3 and a second 1 are dropped. A dropped step
// still counts as settled: its ticket is reported with Ok, not as a failure.
TEST_P(StoreContract, AStepOutOfTurnOrOfATableNotStoredIsPassedOver) {
    Made("ABCD1234", 1);
    Step("ABCD1234", Join(1, 1));
    Step("ABCD1234", Join(3, 2)); // a gap: step 2 was never stored
    Step("ABCD1234", Join(1, 3)); // step 1 again
    const uint64_t last = Step("NONE0000", Join(1, 1));
    Settle(last);
    for (const TStoreCommit& r : Reports)
        EXPECT_TRUE(r.Ok) << r.Error.toStdString();
    const TStoredTables tables = Load("");
    ASSERT_EQ(tables.Tables.size(), 1u);
    ASSERT_EQ(tables.Tables[0].Steps.size(), 1u);
    // The repeated step 1 came from seat 3, so seat 1 here shows that the first one was not
    // overwritten.
    EXPECT_EQ(tables.Tables[0].Steps[0].Seat, 1);
    // The table goes on from its last stored step.
    Settle(Step("ABCD1234", Join(2, 2)));
    // Two and not three: the step 3 dropped earlier was not kept back to be added once the gap
    // closed.
    EXPECT_EQ(Load("").Tables[0].Steps.size(), 2u);
}

TEST_P(StoreContract, AFinishedTableIsNotLoadedAndItsCodeMayBeTakenOver) {
    Made("ABCD1234", 1);
    Step("ABCD1234", Join(1, 1));
    Made("ABCE0000", 2);
    Made("XYZW0000", 3);
    TStoreWrite finished;
    finished.Kind = TStoreWrite::TableFinished;
    finished.Code = "ABCD1234";
    Settle(Store->Queue(finished));
    TStoredTables tables = Load("");
    EXPECT_EQ(tables.LastOrdinal, 3);
    ASSERT_EQ(tables.Tables.size(), 2u);
    // The prefix leaves out XYZW0000, and ABCD1234 is left out as finished.
    tables = Load("AB");
    ASSERT_EQ(tables.Tables.size(), 1u);
    EXPECT_EQ(tables.Tables[0].Code, "ABCE0000");
    // The last ordinal is taken over the whole store, not just the tables returned: 3 belongs to
    // XYZW0000, which this prefix does not match.
    EXPECT_EQ(tables.LastOrdinal, 3);

    // A new table of the finished one's code starts with no steps, seats or rows.
    Made("ABCD1234", 4);
    // The sequence starts at 1 again, which would be passed over if the old table's count of steps
    // were still there. Seat 2 joins this time, so anything left of the old seat 1 would show.
    Settle(Step("ABCD1234", Join(1, 2)));
    tables = Load("ABCD1234");
    ASSERT_EQ(tables.Tables.size(), 1u);
    EXPECT_EQ(tables.Tables[0].Ordinal, 4);
    ASSERT_EQ(tables.Tables[0].Steps.size(), 1u);
    EXPECT_EQ(tables.Tables[0].Steps[0].Seat, 2);
    EXPECT_FALSE(tables.Tables[0].Seats[1].Taken);
}

INSTANTIATE_TEST_SUITE_P(Stores, StoreContract, testing::ValuesIn(StoreKinds),
                         [](const testing::TestParamInfo<TStoreKind>& info) {
                             // Without this, GoogleTest would number the kinds; with it a failing
                             // test ends in "/sqlite".
                             return std::string(info.param.Name);
                         });
