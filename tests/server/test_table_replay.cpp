// A table rebuilt from its log is the live table: random seeded games (seats
// taken by persons and computers, seats given up, every command the table
// allows and some it refuses; at open tables also computers standing in for
// away persons and persons taking computers' seats between deals) are
// rebuilt after every step, and every seat's
// state frame of the rebuilt table must be the live one's byte for byte. At
// the end of each game the log also goes through a real SQLite store and
// back, and is rebuilt from what was loaded.

#include "server/SqliteTableStore.h"
#include "server/StateFrames.h"
#include "server/TableReplay.h"
#include "server/TokenHash.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <random>

namespace {

// A game driven at random, its log kept as the server keeps it.
class TRandomGame {
  public:
    explicit TRandomGame(uint64_t seed, bool open = false)
        : Rng(seed), Shuffle(seed ^ 0x5eed), Live([this] { return ShuffledDeck(Shuffle); }) {
        Open = open;
    }

    // One random step; false when the game can go no further.
    bool Step() {
        if (Live.Stage() == TTableStage::Over) return false;
        const int roll = int(Rng() % 1000);
        if (Live.SeatsTaken() < 3) {
            if (roll < 200 && Live.SeatsTaken() > 0)
                Leave();
            else
                Join();
            return true;
        }
        // A leave ends a running game: now and then.
        if (roll < 2) return Leave(), true;
        // Between deals the chance is brief: a person takes a computer's seat often then.
        if (Open && (roll < 40 || (roll < 300 && Live.BetweenDeals())) && OpenStep()) return true;
        if (roll < 100) {
            // A command the table refuses changes nothing and is not logged.
            const int seat = 1 + int(Rng() % 3);
            TCommand wrong{TCommand::TKind(Rng() % 5), TBid(Rng() % 4), uint16_t(Rng() % 300),
                           uint16_t(Rng() % 300)};
            const uint64_t before = Live.Version();
            if (!Live.Command(seat, wrong).empty()) {
                EXPECT_EQ(Live.Version(), before);
                return true;
            }
            Logged(seat, wrong);
            return true;
        }
        for (int s = 1; s <= 3; ++s) {
            const TAllowedMoves allowed = Live.AllowedFor(s);
            if (!allowed.Any()) continue;
            TCommand command;
            if (allowed.Deal) {
                command.Kind = TCommand::Deal;
            } else if (!allowed.Bids.empty()) {
                command = {TCommand::Bid, allowed.Bids[Rng() % allowed.Bids.size()]};
            } else if (allowed.LayAway) {
                const TPlayerView view = Live.Deal()->ViewFor(s);
                std::vector<uint16_t> ten = view.Hand;
                ten.insert(ten.end(), view.Talon.begin(), view.Talon.end());
                std::shuffle(ten.begin(), ten.end(), Rng);
                command = {TCommand::LayAway, TBid::None, ten[0], ten[1]};
            } else if (!allowed.Cards.empty()) {
                command = {TCommand::Card, TBid::None, allowed.Cards[Rng() % allowed.Cards.size()]};
            } else {
                command.Kind = TCommand::Ok;
            }
            EXPECT_EQ(Live.Command(s, command), "");
            Logged(s, command);
            return true;
        }
        return false;
    }

    const TTable& Table() const { return Live; }
    const std::vector<TStoredStep>& Log() const { return Steps; }

  private:
    // A computer stands in for a person or gives the seat back, or a person
    // takes a computer's seat between deals; false when none can now.
    bool OpenStep() {
        int seat = 1 + int(Rng() % 3);
        for (int c = 1; c <= 3; ++c)
            if (Live.BetweenDeals() && Live.Seat(c).Computer) seat = c;
        const TTableSeat& s = Live.Seat(seat);
        if (s.Computer) {
            if (!Live.BetweenDeals()) return false;
            const std::string name = "Taker " + std::to_string(Steps.size());
            EXPECT_TRUE(Live.TakeComputerSeat(seat, name));
            TStoredStep step;
            step.Kind = TStoredStep::Join;
            step.Seat = seat;
            step.Name = name;
            step.TokenHash = TokenHash(QString::number(Rng()));
            Tokens[std::size_t(seat)] = true;
            Add(step);
            return true;
        }
        if (!Tokens[std::size_t(seat)]) return false;
        const bool standIn = !s.StandIn;
        Live.SetStandIn(seat, standIn);
        Live.SetAway(seat, standIn);
        TStoredStep step;
        step.Kind = standIn ? TStoredStep::StandIn : TStoredStep::Back;
        step.Seat = seat;
        Add(step);
        return true;
    }
    void Join() {
        const bool computer = Rng() % 3 == 0;
        std::string refusal;
        const std::string name = "Seat " + std::to_string(Steps.size());
        const int seat = Live.Join(name, computer, refusal);
        ASSERT_NE(seat, 0) << refusal;
        TStoredStep step;
        step.Kind = TStoredStep::Join;
        step.Seat = seat;
        step.Name = name;
        step.ComputerLevel = computer ? 1 + int(Rng() % 3) : -1;
        step.ComputerSeed = Rng();
        if (!computer) step.TokenHash = TokenHash(QString::number(Rng()));
        Tokens[std::size_t(seat)] = !computer;
        Add(step);
    }
    void Leave() {
        int seat;
        do
            seat = 1 + int(Rng() % 3);
        while (!Live.Seat(seat).Taken);
        Live.Leave(seat);
        Tokens[std::size_t(seat)] = false;
        TStoredStep step;
        step.Kind = TStoredStep::Leave;
        step.Seat = seat;
        Add(step);
    }
    void Logged(int seat, const TCommand& command) {
        TStoredStep step;
        step.Seat = seat;
        step.Command = command;
        if (command.Kind == TCommand::Deal) step.Deck = Live.Deal()->Deck();
        Add(step);
    }
    void Add(TStoredStep step) {
        step.Sequence = int64_t(Steps.size()) + 1;
        Steps.push_back(std::move(step));
    }

    std::mt19937_64 Rng;
    TShuffleGenerator Shuffle;
    TTable Live;
    std::vector<TStoredStep> Steps;
    bool Open = false;
    // The seats of persons whose token still opens them.
    std::array<bool, 4> Tokens{};
};

// No deal of a rebuilt table comes from anywhere but its log.
TDeck NoFreshDeck(int) {
    ADD_FAILURE() << "a rebuilt table asked for a new deck";
    return {};
}

// Every seat's state frame of the two tables, byte for byte.
void ExpectSameFrames(const TTable& live, const TTable& rebuilt, const char* where) {
    TSheetJson liveSheet, rebuiltSheet;
    const TStateFrames a(live, "ABCD1234", liveSheet);
    const TStateFrames b(rebuilt, "ABCD1234", rebuiltSheet);
    for (int s = 1; s <= 3; ++s)
        ASSERT_EQ(a.For(s).toStdString(), b.For(s).toStdString()) << where << ", seat " << s;
    ASSERT_EQ(live.Rows(), rebuilt.Rows()) << where;
    ASSERT_EQ(live.Version(), rebuilt.Version()) << where;
}

} // namespace

TEST(TableReplay, RandomGamesRebuiltAtEveryStepShowEverySeatTheSameFrames) {
    QTemporaryDir dir;
    QString error;
    std::unique_ptr<TSqliteTableStore> store = TSqliteTableStore::Open(dir.path(), error);
    ASSERT_TRUE(store) << error.toStdString();
    // The games must reach far: score rows, and games ended by a leave.
    std::size_t rows = 0, over = 0, standIns = 0, takenOver = 0;
    // Private tables, then open ones.
    for (uint64_t seed = 1; seed <= 100; ++seed) {
        SCOPED_TRACE(seed);
        const bool open = seed > 60;
        TRandomGame game(seed, open);
        // Rebuilt step by step, and from the whole log at every step.
        TReplayedTable stepwise(NoFreshDeck);
        for (int n = 0; n < 3000 && game.Step(); ++n) {
            if (game.Log().size() > std::size_t(stepwise.Steps())) {
                ASSERT_EQ(stepwise.Apply(game.Log().back()), "");
            }
            ExpectSameFrames(game.Table(), stepwise.Table(), "stepwise");
            if (n % 7 == 0) {
                std::string problem;
                auto whole = ReplayTable(game.Log(), game.Log().size(), NoFreshDeck, problem);
                ASSERT_TRUE(whole) << problem;
                ExpectSameFrames(game.Table(), whole->Table(), "whole");
            }
        }
        rows += game.Table().Rows().size();
        over += game.Table().Stage() == TTableStage::Over;
        for (const TStoredStep& step : game.Log()) {
            standIns += step.Kind == TStoredStep::StandIn;
            takenOver += step.Kind == TStoredStep::Join && step.Name.rfind("Taker", 0) == 0;
        }
        // Through the database and back.
        const QString code = QString("T%1").arg(seed, 7, 10, QChar('0'));
        TStoreWrite made;
        made.Kind = TStoreWrite::TableMade;
        made.Code = code;
        made.Ordinal = int64_t(seed);
        store->Queue(made);
        for (const TStoredStep& step : game.Log()) {
            TStoreWrite write;
            write.Kind = TStoreWrite::TableStep;
            write.Code = code;
            write.Step = step;
            store->Queue(write);
        }
        store->Flush();
        TStoredTables loaded;
        ASSERT_TRUE(store->Load(code, loaded, error)) << error.toStdString();
        ASSERT_EQ(loaded.Tables.size(), 1u);
        std::string problem;
        auto rebuilt = ReplayTable(loaded.Tables[0].Steps, loaded.Tables[0].Steps.size(),
                                   NoFreshDeck, problem);
        ASSERT_TRUE(rebuilt) << problem;
        ExpectSameFrames(game.Table(), rebuilt->Table(), "loaded");
        for (int s = 1; s <= 3; ++s)
            EXPECT_EQ(loaded.Tables[0].Seats[std::size_t(s)].TokenHash,
                      rebuilt->Seats()[std::size_t(s)].TokenHash);
    }
    EXPECT_EQ(store->Counters().Failures, 0u);
    EXPECT_GT(rows, 60u);
    EXPECT_GT(over, 10u);
    EXPECT_GT(standIns, 10u);
    EXPECT_GT(takenOver, 5u);
}

TEST(TableReplay, AStepTheTableRefusesStopsTheRebuildWithItsReason) {
    TRandomGame game(99);
    while (game.Log().size() < 40 && game.Step()) {
    }
    ASSERT_GE(game.Log().size(), 40u);
    struct TCase {
        const char* Name;
        std::function<void(TStoredStep&)> Spoil;
        const char* Reason;
    };
    const TCase cases[] = {
        {"a gap in the sequence", [](TStoredStep& s) { s.Sequence += 1; }, "where step"},
        {"no such seat", [](TStoredStep& s) { s.Seat = 4; }, "no such seat"},
        {"no such step", [](TStoredStep& s) { s.Kind = TStoredStep::TKind(9); }, "no such step"},
        {"no such command",
         [](TStoredStep& s) {
             s.Kind = TStoredStep::Move;
             s.Command.Kind = TCommand::TKind(7);
         },
         "no such command"},
    };
    for (const TCase& c : cases) {
        for (std::size_t at : {std::size_t(0), std::size_t(10), std::size_t(39)}) {
            std::vector<TStoredStep> log = game.Log();
            c.Spoil(log[at]);
            std::string problem;
            EXPECT_FALSE(ReplayTable(log, log.size(), NoFreshDeck, problem)) << c.Name;
            EXPECT_NE(problem.find(c.Reason), std::string::npos) << c.Name << ": " << problem;
            EXPECT_EQ(problem.rfind("step " + std::to_string(at + 1) + ":", 0), 0u) << problem;
        }
    }
    // A deal whose stored deck is not a deck.
    std::vector<TStoredStep> log = game.Log();
    for (TStoredStep& step : log)
        if (step.Kind == TStoredStep::Move && step.Command.Kind == TCommand::Deal) {
            step.Deck[3] = step.Deck[4];
            break;
        }
    std::string problem;
    EXPECT_FALSE(ReplayTable(log, log.size(), NoFreshDeck, problem));
    EXPECT_NE(problem.find("not a deck"), std::string::npos) << problem;
}
