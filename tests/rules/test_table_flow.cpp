// The table flow: sequences of deals (passed by all, taken and played, left)
// and what each leaves of the dealer, the pool, the rows and the stage; the
// OKs of a trick counted once per seat, or as a record counts them; the row
// posted only at the third OK of a deal's last trick; the flow taken up from
// a record without a deal model; and what each stage refuses.

#include "rules/TableFlow.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

namespace {

TDeck DeckOfSeed(uint64_t seed) {
    TShuffleGenerator gen(seed);
    return ShuffledDeck(gen);
}

void Must(const std::string& refusal) {
    EXPECT_EQ(refusal, "");
}

// A flow whose three seats are taken, and the steps a deal is made of.
class TableFlow : public ::testing::Test {
  protected:
    void SetUp() override { Flow.Begin(); }

    void DealNext() {
        Must(Flow.Deal(Flow.Dealer(), DeckOfSeed(100 + uint64_t(Flow.DealsDealt()))));
    }

    void PassAll() {
        DealNext();
        for (int i = 0; i < 3; ++i)
            Must(Flow.Move(TMove::MakeBid(Flow.CurrentDeal()->ToMove(), TBid::Pass)));
    }

    // The first chooser takes and lays the talon away again.
    void TakeFirst() {
        DealNext();
        const int taker = Flow.CurrentDeal()->ToMove();
        Must(Flow.Move(TMove::MakeBid(taker, TBid::Take)));
        const std::vector<uint16_t> talon = Flow.CurrentDeal()->Talon();
        Must(Flow.Move(TMove::MakeLayAway(taker, talon[0], talon[1])));
    }

    // The first legal card of each player until a trick is finished.
    void PlayTrick() {
        while (Flow.Stage() == TTableStage::InDeal) {
            const TDeal& deal = *Flow.CurrentDeal();
            Must(Flow.Move(TMove::MakeCard(deal.ToMove(), deal.LegalCards().front())));
        }
        ASSERT_EQ(Flow.Stage(), TTableStage::TrickDone);
    }

    void OkAll() {
        for (int seat = 1; seat <= 3; ++seat)
            Must(Flow.Ok(seat));
    }

    // Taken and played out, every trick confirmed by all three.
    void PlayDeal() {
        TakeFirst();
        while (Flow.Stage() == TTableStage::InDeal) {
            PlayTrick();
            OkAll();
        }
    }

    TTableFlow Flow;
};

TEST_F(TableFlow, BeginsWithTheFirstDealerAndNoPool) {
    EXPECT_EQ(Flow.Stage(), TTableStage::NewDeal);
    EXPECT_EQ(Flow.Dealer(), FirstDealer);
    EXPECT_EQ(Flow.Pool(), 0);
    EXPECT_EQ(Flow.DealsDealt(), 0);
    EXPECT_EQ(Flow.CurrentDeal(), nullptr);
    for (int seat = 1; seat <= 3; ++seat) {
        const TAllowedMoves allowed = Flow.AllowedFor(seat);
        EXPECT_EQ(allowed.Deal, seat == FirstDealer) << seat;
        EXPECT_TRUE(allowed.Bids.empty() && !allowed.LayAway && allowed.Cards.empty() &&
                    !allowed.Ok);
    }
    EXPECT_EQ(Flow.Deal(1, DeckOfSeed(1)), "player 2 deals, not player 1");
    EXPECT_EQ(Flow.DealsDealt(), 0);
    // Beginning again changes nothing once the game runs.
    DealNext();
    Flow.Begin();
    EXPECT_EQ(Flow.Stage(), TTableStage::InDeal);
    EXPECT_EQ(Flow.CurrentDeal()->Dealer(), FirstDealer);
}

TEST(TableFlowWaiting, RefusesEverythingAndALeaveChangesNothing) {
    TTableFlow flow;
    const std::string waiting = "the game begins when three players have joined";
    EXPECT_EQ(flow.Stage(), TTableStage::Waiting);
    EXPECT_EQ(flow.Deal(FirstDealer, DeckOfSeed(1)), waiting);
    EXPECT_EQ(flow.Move(TMove::MakeBid(3, TBid::Pass)), waiting);
    EXPECT_EQ(flow.Ok(1), waiting);
    for (int seat = 1; seat <= 3; ++seat)
        EXPECT_FALSE(flow.AllowedFor(seat).Any());
    flow.Leave(1);
    EXPECT_EQ(flow.Stage(), TTableStage::Waiting);
    EXPECT_EQ(flow.LeftSeat(), 0);
}

// One step of a table's sequence of deals.
enum class TStep { PassAll, Play, Leave1, Leave3 };

struct TSequenceCase {
    const char* Name;
    std::vector<TStep> Steps;
    TTableStage Stage;
    int Dealer;
    int Pool;
    int DealsDealt;
    int Rows;
    int LeftSeat;
};

const std::vector<TStep> FivePassed(5, TStep::PassAll);

std::vector<TStep> Then(std::vector<TStep> steps, TStep step) {
    steps.push_back(step);
    return steps;
}

const TSequenceCase SequenceCases[] = {
    {"passed by all", {TStep::PassAll}, TTableStage::NewDeal, 3, 1, 1, 0, 0},
    {"passed by all three times",
     {TStep::PassAll, TStep::PassAll, TStep::PassAll},
     TTableStage::NewDeal,
     2,
     3,
     3,
     0,
     0},
    {"played", {TStep::Play}, TTableStage::NewDeal, 3, 0, 1, 1, 0},
    {"passed, then played", {TStep::PassAll, TStep::Play}, TTableStage::NewDeal, 1, 0, 2, 1, 0},
    {"played, passed, played",
     {TStep::Play, TStep::PassAll, TStep::Play},
     TTableStage::NewDeal,
     2,
     0,
     3,
     2,
     0},
    // These decks leave part of the pool of five unused, and it is carried on.
    {"passed five times, then played", Then(FivePassed, TStep::Play), TTableStage::NewDeal, 2, 3, 6,
     1, 0},
    {"left before the first deal", {TStep::Leave1}, TTableStage::Over, 2, 0, 0, 0, 1},
    {"left after a played deal", {TStep::Play, TStep::Leave3}, TTableStage::Over, 3, 0, 1, 1, 3},
    {"the first leave is the one named",
     {TStep::PassAll, TStep::Leave3, TStep::Leave1},
     TTableStage::Over,
     3,
     1,
     1,
     0,
     3},
};

class TableFlowSequence : public TableFlow, public ::testing::WithParamInterface<TSequenceCase> {};

TEST_P(TableFlowSequence, MovesTheDealerAndCarriesThePool) {
    const TSequenceCase& c = GetParam();
    int pool = 0;
    for (TStep step : c.Steps) {
        const int dealer = Flow.Dealer();
        const std::size_t rows = Flow.Rows().size();
        switch (step) {
        case TStep::PassAll:
            PassAll();
            // A deal passed by all posts no row; the pool grows by one.
            EXPECT_EQ(Flow.Pool(), pool + 1);
            EXPECT_EQ(Flow.Rows().size(), rows);
            EXPECT_EQ(Flow.Dealer(), NextDealer(dealer));
            break;
        case TStep::Play:
            PlayDeal();
            // The pool left after the deal's last trick is the next deal's.
            EXPECT_EQ(Flow.Pool(), Flow.CurrentDeal()->PoolNow());
            EXPECT_EQ(Flow.Rows().size(), rows + 1);
            EXPECT_EQ(Flow.Dealer(), NextDealer(dealer));
            break;
        case TStep::Leave1:
        case TStep::Leave3:
            Flow.Leave(step == TStep::Leave1 ? 1 : 3);
            EXPECT_EQ(Flow.Pool(), pool);
            EXPECT_EQ(Flow.Dealer(), dealer);
            break;
        }
        pool = Flow.Pool();
        if (Flow.Stage() == TTableStage::NewDeal) {
            // The next deal starts from the pool and the dealer the flow holds.
            EXPECT_TRUE(Flow.AllowedFor(Flow.Dealer()).Deal);
        }
    }
    EXPECT_EQ(Flow.Stage(), c.Stage);
    EXPECT_EQ(Flow.Dealer(), c.Dealer);
    EXPECT_EQ(Flow.Pool(), c.Pool);
    EXPECT_EQ(Flow.DealsDealt(), c.DealsDealt);
    EXPECT_EQ(int(Flow.Rows().size()), c.Rows);
    EXPECT_EQ(Flow.LeftSeat(), c.LeftSeat);
    if (c.Stage == TTableStage::Over) {
        for (int seat = 1; seat <= 3; ++seat)
            EXPECT_FALSE(Flow.AllowedFor(seat).Any()) << seat;
        const std::string over = "the game at this table is over";
        EXPECT_EQ(Flow.Deal(Flow.Dealer(), DeckOfSeed(1)), over);
        EXPECT_EQ(Flow.Move(TMove::MakeBid(1, TBid::Pass)), over);
        EXPECT_EQ(Flow.Ok(1), over);
    }
}

INSTANTIATE_TEST_SUITE_P(Sequences, TableFlowSequence, ::testing::ValuesIn(SequenceCases),
                         [](const auto& info) {
                             std::string name;
                             for (const char* p = info.param.Name; *p; ++p)
                                 if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
                             return name;
                         });

TEST_F(TableFlow, ANextDealStartsWithThePoolAndDealerCarriedOn) {
    PassAll();
    PassAll();
    DealNext();
    EXPECT_EQ(Flow.CurrentDeal()->Dealer(), 1);
    EXPECT_EQ(Flow.CurrentDeal()->PoolAtStart(), 2);
}

TEST_F(TableFlow, CountsEachSeatsOkOfATrickOnce) {
    TakeFirst();
    PlayTrick();
    EXPECT_FALSE(Flow.RowDueOnLastOk());
    EXPECT_EQ(Flow.Move(TMove::MakeCard(1, Flow.CurrentDeal()->Hand(1).front())),
              "the trick waits for every player's OK");
    Must(Flow.Ok(2));
    EXPECT_EQ(Flow.Ok(2), "this player has confirmed the trick already");
    EXPECT_TRUE(Flow.Confirmed(2));
    EXPECT_FALSE(Flow.AllowedFor(2).Ok);
    EXPECT_TRUE(Flow.AllowedFor(1).Ok);
    Must(Flow.Ok(1));
    EXPECT_EQ(Flow.Ok(1), "this player has confirmed the trick already");
    EXPECT_EQ(Flow.Stage(), TTableStage::TrickDone);
    Must(Flow.Ok(3));
    // All three: the next trick is led, and no more OK is taken.
    EXPECT_EQ(Flow.Stage(), TTableStage::InDeal);
    EXPECT_EQ(Flow.Ok(3), "there is no finished trick to confirm");
    EXPECT_TRUE(Flow.Rows().empty());
    // The next finished trick asks every seat again.
    PlayTrick();
    for (int seat = 1; seat <= 3; ++seat) {
        EXPECT_FALSE(Flow.Confirmed(seat)) << seat;
        EXPECT_TRUE(Flow.AllowedFor(seat).Ok) << seat;
    }
}

TEST_F(TableFlow, PostsTheRowAtTheThirdOkOfTheLastTrick) {
    TakeFirst();
    for (;;) {
        PlayTrick();
        if (Flow.CurrentDeal()->Phase() == TDealPhase::Done) break;
        EXPECT_FALSE(Flow.RowDueOnLastOk());
        OkAll();
    }
    const int dealer = Flow.Dealer();
    ASSERT_TRUE(Flow.RowDueOnLastOk());
    for (int seat : {3, 1}) {
        Must(Flow.Ok(seat));
        EXPECT_TRUE(Flow.Rows().empty()) << "after the OK of seat " << seat;
        EXPECT_EQ(Flow.Dealer(), dealer);
        EXPECT_EQ(Flow.Stage(), TTableStage::TrickDone);
    }
    Must(Flow.Ok(2));
    const TDealResult result = Flow.CurrentDeal()->Result();
    ASSERT_EQ(Flow.Rows().size(), 1u);
    EXPECT_EQ(Flow.Rows()[0],
              (TScoreRow{result.Taker, result.Change.Taker, result.Change.Defender}));
    EXPECT_FALSE(Flow.RowDueOnLastOk());
    EXPECT_EQ(Flow.Stage(), TTableStage::NewDeal);
    EXPECT_EQ(Flow.Dealer(), NextDealer(dealer));
    for (int seat = 1; seat <= 3; ++seat) {
        EXPECT_EQ(Flow.Total(seat),
                  seat == result.Taker ? result.Change.Taker : result.Change.Defender);
        // The OKs of the last trick stay given until the next deal.
        EXPECT_TRUE(Flow.Confirmed(seat));
    }
    DealNext();
    for (int seat = 1; seat <= 3; ++seat)
        EXPECT_FALSE(Flow.Confirmed(seat));
}

// A copy of the shared file knows its own OK by name and the others' only by
// the record's count: however the OKs of a deal arrive, named or counted, the
// flow ends every trick and posts the row as three named OKs do.
enum class TOks { Named, Counted, OwnThenCount };

class TableFlowOks : public TableFlow, public ::testing::WithParamInterface<TOks> {
  protected:
    void ConfirmTrick() {
        switch (GetParam()) {
        case TOks::Named:
            OkAll();
            break;
        case TOks::Counted:
            for (int count = 1; count <= 2; ++count) {
                Must(Flow.OksCounted(count));
                EXPECT_EQ(Flow.Stage(), TTableStage::TrickDone) << count;
                EXPECT_EQ(Flow.OksCounted(), count);
            }
            Must(Flow.OksCounted(3));
            break;
        case TOks::OwnThenCount:
            Must(Flow.Ok(2));
            EXPECT_EQ(Flow.OksCounted(), 1);
            EXPECT_TRUE(Flow.Confirmed(2));
            EXPECT_FALSE(Flow.AllowedFor(2).Ok);
            Must(Flow.OksCounted(3));
            break;
        }
    }
};

TEST_P(TableFlowOks, EndTricksAndPostTheRowAsNamedOksDo) {
    PlayDeal();
    const TTableFlow named = Flow;
    // The same deal again, its OKs given as the case says.
    Flow = TTableFlow();
    Flow.Begin();
    TakeFirst();
    while (Flow.Stage() == TTableStage::InDeal) {
        PlayTrick();
        EXPECT_EQ(Flow.LastTrick(), Flow.CurrentDeal()->Phase() == TDealPhase::Done);
        ConfirmTrick();
    }
    EXPECT_EQ(Flow.Stage(), TTableStage::NewDeal);
    EXPECT_EQ(Flow.Rows(), named.Rows());
    EXPECT_EQ(Flow.Dealer(), named.Dealer());
    EXPECT_EQ(Flow.Pool(), named.Pool());
    for (int seat = 1; seat <= 3; ++seat)
        EXPECT_TRUE(Flow.Confirmed(seat)) << seat;
    EXPECT_EQ(Flow.OksCounted(3), "there is no finished trick to confirm");
}

INSTANTIATE_TEST_SUITE_P(Oks, TableFlowOks,
                         ::testing::Values(TOks::Named, TOks::Counted, TOks::OwnThenCount));

// The file's codec holds no deal model: it takes the flow up where the record
// stands and says what happened; the flow says what follows.
struct TResumedCase {
    const char* Name;
    int Dealer, Pool;
    enum { Passed, Trick, LastTrick } Event;
    int Count; // the OKs the record counts after the event
    TTableStage Stage;
    int DealerAfter, PoolAfter;
};

// clang-format off
const TResumedCase ResumedCases[] = {
    {"passed by all",                   2, 0, TResumedCase::Passed,    0, TTableStage::NewDeal,   3, 1},
    {"passed by all, the third dealer", 3, 4, TResumedCase::Passed,    0, TTableStage::NewDeal,   1, 5},
    {"a trick with two OKs",            1, 2, TResumedCase::Trick,     2, TTableStage::TrickDone, 1, 2},
    {"a trick with three OKs",          1, 2, TResumedCase::Trick,     3, TTableStage::InDeal,    1, 2},
    {"the last trick with two OKs",     3, 1, TResumedCase::LastTrick, 2, TTableStage::TrickDone, 3, 1},
    {"the last trick with three OKs",   3, 1, TResumedCase::LastTrick, 3, TTableStage::NewDeal,   1, 1},
    {"a count above three",             2, 0, TResumedCase::LastTrick, 4, TTableStage::NewDeal,   3, 0},
};
// clang-format on

class TableFlowResumed : public ::testing::TestWithParam<TResumedCase> {};

TEST_P(TableFlowResumed, SaysWhatFollowsWithoutADealModel) {
    const TResumedCase& c = GetParam();
    TTableFlow flow;
    flow.Resume(TTableStage::InDeal, c.Dealer, c.Pool);
    EXPECT_EQ(flow.CurrentDeal(), nullptr);
    EXPECT_EQ(flow.CommandRefusal(), "");
    if (c.Event == TResumedCase::Passed) {
        flow.PassedByAll();
    } else {
        flow.TrickFinished(c.Event == TResumedCase::LastTrick);
        EXPECT_EQ(flow.OksCounted(), 0);
        EXPECT_EQ(flow.RowDueOnLastOk(), c.Event == TResumedCase::LastTrick);
        Must(flow.OksCounted(c.Count));
    }
    EXPECT_EQ(flow.Stage(), c.Stage);
    EXPECT_EQ(flow.Dealer(), c.DealerAfter);
    EXPECT_EQ(flow.Pool(), c.PoolAfter);
    // The record keeps the score; a flow without a deal posts no row.
    EXPECT_TRUE(flow.Rows().empty());
    // Nor does it take a move of a deal it does not know.
    if (flow.Stage() == TTableStage::InDeal) {
        EXPECT_NE(flow.Move(TMove::MakeBid(1, TBid::Pass)), "");
        for (int seat = 1; seat <= 3; ++seat)
            EXPECT_FALSE(flow.AllowedFor(seat).Any()) << seat;
    }
}

INSTANTIATE_TEST_SUITE_P(Records, TableFlowResumed, ::testing::ValuesIn(ResumedCases),
                         [](const auto& info) {
                             std::string name;
                             for (const char* p = info.param.Name; *p; ++p)
                                 if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
                             return name;
                         });

// What each stage refuses, whoever asks.
TEST_F(TableFlow, RefusesWhatTheStageDoesNotAllowAndChangesNothing) {
    EXPECT_EQ(Flow.Move(TMove::MakeBid(3, TBid::Pass)), "the cards are not dealt yet");
    EXPECT_EQ(Flow.Ok(1), "there is no finished trick to confirm");
    DealNext();
    EXPECT_EQ(Flow.Deal(Flow.Dealer(), DeckOfSeed(1)), "the cards are dealt already");
    EXPECT_EQ(Flow.Ok(1), "there is no finished trick to confirm");
    // A move the deal refuses leaves the flow as it was.
    const int chooser = Flow.CurrentDeal()->ToMove();
    EXPECT_NE(Flow.Move(TMove::MakeBid(NextPlayer(uint16_t(chooser)), TBid::Take)), "");
    EXPECT_EQ(Flow.Stage(), TTableStage::InDeal);
    EXPECT_EQ(Flow.CurrentDeal()->ToMove(), chooser);
    EXPECT_TRUE(Flow.CurrentDeal()->Moves().empty());
    EXPECT_EQ(Flow.DealsDealt(), 1);
    // Only the seat to move has moves; the bids are the three choices.
    for (int seat = 1; seat <= 3; ++seat)
        EXPECT_EQ(Flow.AllowedFor(seat).Bids.size(), seat == chooser ? 3u : 0u) << seat;
}

} // namespace
