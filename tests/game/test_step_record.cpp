// A seat's own step reaches the record through WriteStep, from the flow that
// took the move. It must write what the game component's operation of the
// same move writes from the record alone: every byte of the record, for
// every move of seeded deals played out, passed by all, taken and solo.

#include "GameCopies.h"
#include "game/StepRecord.h"
#include "game/Voru.h"

#include <cstring>
#include <gtest/gtest.h>

namespace {

// The game component's own operation for move, made by the mover's copy.
void Operate(TVoru& voru, const TMove& move) {
    voru.MyNumber = uint16_t(move.Player);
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
        voru.Rec.Players = 3; // a game in progress; the others are not there
        voru.SetActions(actIdle);
        voru.WriteRecord();
        TShuffleGenerator gen(seed);
        const TDeck deck = ShuffledDeck(gen);
        for (int i = 1; i <= DeckCards; ++i)
            voru.Deck[i] = deck[std::size_t(i - 1)];
        voru.MyNumber = uint16_t(FirstDealer);
        voru.Deal();
        ASSERT_EQ(folder.Record().Actions[1], actDealt);
        // Every copy has taken up the last action, so the next posting is
        // written at once.
        const auto takenUp = [&voru] {
            voru.SetActions(actIdle);
            voru.WriteRecord();
        };
        TTableFlow flow;
        flow.Begin();
        ASSERT_EQ(flow.Deal(FirstDealer, deck), "");
        while (flow.Stage() == TTableStage::InDeal || flow.Stage() == TTableStage::TrickDone) {
            if (flow.Stage() == TTableStage::TrickDone) {
                if (flow.LastTrick()) break;
                // The third OK of the trick, as the game component counts it.
                flow.OksCounted(3);
                voru.Rec.Confirms = 3;
                takenUp();
                voru.NextTrick();
            }
            const TMove move = MoveOf(*flow.CurrentDeal(), gen);
            takenUp();
            TGameRecord written = voru.Rec;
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
    }
    // The seeds give both ends of a deal.
    EXPECT_GT(played, 0);
    EXPECT_GT(passed, 0);
}
