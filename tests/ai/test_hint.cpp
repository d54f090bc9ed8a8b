// The hint for the person: at every kind of decision it is the searching
// player's own choice for the same view and seed, and a move the deal
// model accepts.

#include "DealHelpers.h"
#include "ai/Hint.h"

#include <gtest/gtest.h>

namespace {

// The searching player's choice for view, as a hint.
THint StrongChoice(const TPlayerView& view, TDealPhase phase, uint64_t seed) {
    TStrongStrategy strong(seed);
    THint hint;
    if (phase == TDealPhase::Bidding) {
        hint.Kind = THint::TKind::Bid;
        hint.Bid = strong.Bid(view);
    } else if (phase == TDealPhase::LayAway) {
        hint.Kind = THint::TKind::LayAway;
        std::tie(hint.First, hint.Second) = strong.LayAway(view);
    } else {
        hint.Kind = THint::TKind::Card;
        hint.Card = strong.ChooseCard(view);
    }
    return hint;
}

TMove MoveOf(const THint& hint, int player) {
    switch (hint.Kind) {
    case THint::TKind::Bid:
        return TMove::MakeBid(player, hint.Bid);
    case THint::TKind::LayAway:
        return TMove::MakeLayAway(player, hint.First, hint.Second);
    case THint::TKind::Card:
    case THint::TKind::None:
        break;
    }
    return TMove::MakeCard(player, hint.Card);
}

TEST(Hint, IsTheSearchingPlayersOwnChoiceAndALegalMove) {
    int checked[3] = {};
    for (uint64_t seed = 1; seed <= 4; ++seed) {
        // Every deal is taken by its first chooser, so it comes to play;
        // the hint is asked at the bid, the lay-away and a few cards.
        TDeal deal(DeckOfSeed(300 + seed), int(seed % 3) + 1, int(seed % 3));
        auto normal = MakeStrategy(TLevel::Normal, seed);
        int step = 0;
        while (deal.Phase() != TDealPhase::Done) {
            const int me = deal.ToMove();
            const TPlayerView view = deal.ViewFor(me);
            const TDealPhase phase = deal.Phase();
            if (step++ % 5 == 0 || phase != TDealPhase::Play) {
                SCOPED_TRACE("seed " + std::to_string(seed) + " step " + std::to_string(step));
                const THint hint = HintFor(view, phase, seed * 11);
                EXPECT_EQ(hint, StrongChoice(view, phase, seed * 11));
                EXPECT_EQ(deal.Refusal(MoveOf(hint, me)), "");
                ++checked[int(phase)];
            }
            if (phase == TDealPhase::Bidding)
                Bid(deal, TBid::Take);
            else if (phase == TDealPhase::LayAway)
                LayAway(deal, normal->LayAway(view).first, normal->LayAway(view).second);
            else
                Play(deal, normal->ChooseCard(view));
        }
    }
    for (int count : checked)
        EXPECT_GT(count, 0);
}

TEST(Hint, NothingToChooseOnceTheDealIsDone) {
    TDeal deal(DeckOfSeed(9), 1, 0);
    for (int i = 0; i < 3; ++i)
        Bid(deal, TBid::Pass);
    ASSERT_EQ(deal.Phase(), TDealPhase::Done);
    EXPECT_EQ(HintFor(deal.ViewFor(1), TDealPhase::Done, 1).Kind, THint::TKind::None);
}

} // namespace
