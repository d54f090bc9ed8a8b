// A seat's own step reaches the record through WriteStep (WriteDeal,
// WriteLeave), from the flow that took the move. It must write what the game
// component's operation of the same move writes from the record alone: every
// byte of the record, for the deal, every move of seeded deals played out,
// passed by all, taken and solo, and a leave at the end with the OKs counted.

#include "GameCopies.h"
#include "game/StepRecord.h"
#include "game/Voru.h"

#include <cstring>
#include <gtest/gtest.h>

namespace {

// The one copy makes each move as the mover's copy would.
void ActAs(TVoru& voru, int player) {
    voru.HoldForTest(voru.Record(), uint16_t(player));
}

void SetConfirms(TVoru& voru, int oks) {
    TGameRecord rec = voru.Record();
    rec.Confirms = uint16_t(oks);
    voru.HoldForTest(rec, voru.MyNumber());
}

// The game component's own operation for move, made by the mover's copy.
void Operate(TVoru& voru, const TMove& move) {
    ActAs(voru, move.Player);
    switch (move.Kind) {
    case TMove::Bid:
        if (move.Choice == TBid::Pass)
            voru.Pass();
        else
            voru.Take(move.Choice == TBid::Solo);
        break;
    case TMove::LayAway:
        voru.StartPlay(uint16_t(move.Points));
        break;
    case TMove::Card:
        voru.PlayCard(move.First);
        break;
    }
}

// The record after a leave as the game file has always held it, written
// out field by field: the game emptied, the deck, the taker and the solo
// left, the OKs counted kept and the leaver named.
TGameRecord LeftRecord(TGameRecord rec, int leaver) {
    const uint16_t oks = rec.Confirms;
    rec.Players = rec.Dealer = rec.Leader = rec.Pool = 0;
    rec.TakerPoints = rec.DefenderPoints = 0;
    rec.DefenderTrick = rec.TakerTrick = 0;
    rec.Trick = {};
    for (int n = 1; n <= 3; ++n) {
        rec.Names[n].Length = 0;
        rec.Actions[n] = actLeft;
    }
    rec.Confirms = oks;
    rec.Active = uint16_t(leaver);
    return rec;
}

bool SameBytes(const TGameRecord& a, const TGameRecord& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// The move of seed's game at this point: bids by the seed, the talon laid
// away as dealt, a legal card by the seed.
TMove MoveOf(const TDeal& deal, TShuffleGenerator& gen) {
    const int mover = deal.ToMove();
    switch (deal.Phase()) {
    case TDealPhase::Bidding: {
        const TBid bids[] = {TBid::Pass, TBid::Pass, TBid::Take, TBid::Solo};
        return TMove::MakeBid(mover, bids[gen() % 4]);
    }
    case TDealPhase::LayAway: {
        const std::vector<uint16_t> talon = deal.Talon();
        return TMove::MakeLayAway(mover, talon[0], talon[1]);
    }
    default: {
        const std::vector<uint16_t> legal = deal.LegalCards();
        return TMove::MakeCard(mover, legal[gen() % legal.size()]);
    }
    }
}

} // namespace

TEST(StepRecord, WritesEveryByteTheOperationOfTheSameMoveWrites) {
    int played = 0, passed = 0;
    for (uint64_t seed = 1; seed <= 24; ++seed) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        GameFolder folder;
        auto copy = NewCopy(folder);
        TVoru& voru = *copy->Voru;
        voru.Join("Ann");
        TGameRecord running = voru.Record();
        running.Players = 3; // a game in progress; the others are not there
        voru.HoldForTest(running, voru.MyNumber());
        voru.SetActions(actIdle);
        voru.WriteRecord();
        TShuffleGenerator gen(seed);
        const TDeck deck = ShuffledDeck(gen);
        TTableFlow flow;
        flow.Begin();
        ASSERT_EQ(flow.Deal(FirstDealer, deck), "");
        TGameRecord dealt = voru.Record();
        const TAction dealtAction = WriteDeal(dealt, flow);
        for (int n = 1; n <= 3; ++n)
            dealt.Actions[n] = dealtAction;
        // The deal as the file has always held it: the deck and actDealt.
        TGameRecord expectedDeal = voru.Record();
        for (int i = 1; i <= DeckCards; ++i)
            expectedDeal.Deck[i] = deck[std::size_t(i - 1)];
        for (int n = 1; n <= 3; ++n)
            expectedDeal.Actions[n] = actDealt;
        ActAs(voru, FirstDealer);
        voru.Deal(deck);
        ASSERT_FALSE(voru.PostingWaits());
        EXPECT_TRUE(SameBytes(folder.Record(), dealt)) << "the deal";
        EXPECT_TRUE(SameBytes(folder.Record(), expectedDeal)) << "the deal";
        // Every copy has taken up the last action, so the next posting is
        // written at once.
        const auto takenUp = [&voru] {
            voru.SetActions(actIdle);
            voru.WriteRecord();
        };
        while (flow.Stage() == TTableStage::InDeal || flow.Stage() == TTableStage::TrickDone) {
            if (flow.Stage() == TTableStage::TrickDone) {
                if (flow.LastTrick()) break;
                // The third OK of the trick, as the game component counts it.
                flow.OksCounted(3);
                SetConfirms(voru, 3);
                takenUp();
                voru.NextTrick();
            }
            const TMove move = MoveOf(*flow.CurrentDeal(), gen);
            takenUp();
            TGameRecord written = voru.Record();
            ASSERT_EQ(flow.Move(move), "");
            const TAction action = WriteStep(written, flow, move);
            for (int n = 1; n <= 3; ++n)
                written.Actions[n] = action;
            Operate(voru, move);
            // Written to the file, not kept waiting.
            ASSERT_FALSE(voru.PostingWaits());
            const TGameRecord inFile = folder.Record();
            ASSERT_EQ(std::memcmp(&written, &inFile, sizeof written), 0)
                << "move " << flow.CurrentDeal()->Moves().size() << ", action " << int(action);
        }
        if (flow.CurrentDeal()->AllPassed())
            ++passed;
        else
            ++played;

        // A player leaves, with some OKs of the last trick counted.
        const int leaver = int(seed % 3) + 1;
        if (flow.Stage() == TTableStage::TrickDone) {
            const int oks = int(seed % 4);
            flow.OksCounted(oks);
            SetConfirms(voru, oks);
        }
        takenUp();
        const TGameRecord expectedLeave = LeftRecord(voru.Record(), leaver);
        TGameRecord left = voru.Record();
        flow.Leave(leaver);
        const TAction leftAction = WriteLeave(left, flow, leaver);
        for (int n = 1; n <= 3; ++n)
            left.Actions[n] = leftAction;
        ActAs(voru, leaver);
        voru.Leave();
        EXPECT_TRUE(SameBytes(folder.Record(), left)) << "the leave";
        EXPECT_TRUE(SameBytes(folder.Record(), expectedLeave)) << "the leave";
    }
    // The seeds give both ends of a deal.
    EXPECT_GT(played, 0);
    EXPECT_GT(passed, 0);
}
