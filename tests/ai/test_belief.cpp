// How the sampler believes the bidding and the lay-away it saw: under the
// soft belief the deals it draws lean the way the others' choices point, yet
// stay consistent with the view and repeat for a seed.

#include "DealHelpers.h"
#include "ai/Determinizer.h"
#include "ai/HandJudge.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Clearing the lowest set bit each round yields the codes in rising index order: bits 1 and 3 give
// the code of index 1, then that of index 3. An empty mask gives an empty list.
std::vector<uint16_t> CodesOfMask(TCardMask mask) {
    std::vector<uint16_t> codes;
    for (; mask; mask &= mask - 1)
        codes.push_back(CodeOfIndex(LowestIndex(mask)));
    return codes;
}

// What the samples of one view say on average about the others' hands.
struct TLean {
    // These hold running sums until LeanOf divides them at its end.
    double PasserStrength = 0.0;
    double TakerStrength = 0.0;
    double RankedLayAway = 0.0; // share of samples with the taker's pair among the rule's first
    int Passers = 0;
    int Takers = 0;
    int Samples = 0;
};

// Deals bid and laid away by Normal players, each seen by a defender at its
// first card, sampled under belief.
TLean LeanOf(const TBelief& belief) {
    auto normal = MakeStrategy(TLevel::Normal, 1);
    // The fixed seeds give every call the same deals and views, so two results differ only through
    // the belief passed in.
    std::mt19937_64 gen(11);
    TLean lean;
    for (uint64_t seed = 1; seed <= 60; ++seed) {
        TDeal deal(DeckOfSeed(seed), int(seed % 3) + 1, 0);
        while (deal.Phase() == TDealPhase::Bidding)
            Bid(deal, normal->Bid(deal.ViewFor(deal.ToMove())));
        // If all passed or the taker went solo, there is no lay-away to judge.
        if (deal.Phase() != TDealPhase::LayAway) continue;
        const auto [first, second] = normal->LayAway(deal.ViewFor(deal.ToMove()));
        LayAway(deal, first, second);
        // The taker may lead, so its card is played first; the view below is then a defender's.
        while (deal.Phase() == TDealPhase::Play && deal.ToMove() == deal.Taker())
            Play(deal, normal->ChooseCard(deal.ViewFor(deal.ToMove())));
        if (deal.Phase() != TDealPhase::Play) continue;
        const TPlayerView view = deal.ViewFor(deal.ToMove());
        TDeterminizer sampler;
        EXPECT_TRUE(sampler.Prepare(view, belief));
        for (int s = 0; s < 40; ++s) {
            const TSampledDeal sample = sampler.Sample(gen);
            ++lean.Samples;
            for (int p = 1; p <= 3; ++p) {
                if (p == view.Me) continue;
                TCardMask held = sample.Hands[std::size_t(p - 1)];
                // A card on the table has left the sampled hand. Adding it back gives the full
                // hand held when play began, so strengths compare evenly.
                if (const uint16_t card = view.CurrentTrick[std::size_t(p)]; card != 0)
                    held |= TCardMask(1) << IndexOfCode(card);
                const double strength = BidStrength(CodesOfMask(held));
                // A player who never got to bid is neither passer nor taker and is not counted.
                if (view.Bids[std::size_t(p)] == TBid::Pass) {
                    lean.PasserStrength += strength;
                    ++lean.Passers;
                }
                if (p != view.Taker) continue;
                lean.TakerStrength += strength;
                ++lean.Takers;
                const std::vector<uint16_t> laid = CodesOfMask(sample.Hidden);
                // Hand and hidden cards together are the ten the taker chose its two from.
                const auto ranked = RankedLayAways(CodesOfMask(held | sample.Hidden), 3);
                lean.RankedLayAway += std::any_of(ranked.begin(), ranked.end(), [&](auto pair) {
                    // Ordering both pairs first makes (5, 1) match (1, 5).
                    return std::minmax(pair.first, pair.second) == std::minmax(laid[0], laid[1]);
                });
            }
        }
    }
    // The floor of 1 avoids dividing by zero when nothing was counted.
    lean.PasserStrength /= std::max(1, lean.Passers);
    lean.TakerStrength /= std::max(1, lean.Takers);
    lean.RankedLayAway /= std::max(1, lean.Takers);
    return lean;
}

TEST(SamplerBelief, SoftBeliefLeansTheWayTheBidsAndLayAwayPoint) {
    // Nothing believed: the bids and the lay-away tell nothing.
    const TLean blind = LeanOf(TBelief{100.0, -100.0});
    const TLean soft = LeanOf(TBelief{TakeStrength + 1.0, TakeStrength - 2.0, 0.7, 0.0, 3, 0.2});
    // One view adds 40 takers and at most 40 passers, so passing 100 takes at least three deals.
    ASSERT_GT(blind.Passers, 100);
    ASSERT_GT(blind.Takers, 100);
    EXPECT_LT(soft.PasserStrength, blind.PasserStrength - 0.3);
    EXPECT_GT(soft.TakerStrength, blind.TakerStrength + 0.3);
    EXPECT_GT(soft.RankedLayAway, blind.RankedLayAway + 0.1);
}

TEST(SamplerBelief, SoftSamplesKeepTheViewAndRepeatForASeed) {
    auto normal = MakeStrategy(TLevel::Normal, 2);
    const TBelief belief{TakeStrength + 1.0, TakeStrength - 2.0, 0.7, 9.5, 3, 0.3};
    for (uint64_t seed = 1; seed <= 20; ++seed) {
        TDeal deal(DeckOfSeed(seed), int(seed % 3) + 1, 0);
        // The first chooser always plays, so no deal is passed out; seeds 4, 8, 12, 16 and 20 go
        // solo and skip the lay-away.
        Bid(deal, seed % 4 == 0 ? TBid::Solo : TBid::Take);
        if (deal.Phase() == TDealPhase::LayAway) {
            const auto [first, second] = normal->LayAway(deal.ViewFor(deal.ToMove()));
            LayAway(deal, first, second);
        }
        // Views are taken with 0 to 6 cards played, covering leads and half-finished tricks.
        for (int card = 0; card < 7 && deal.Phase() == TDealPhase::Play; ++card) {
            const TPlayerView view = deal.ViewFor(deal.ToMove());
            TDeterminizer sampler;
            ASSERT_TRUE(sampler.Prepare(view, belief));
            // Equal generators drawn in turn from one sampler must agree, so a sample may not
            // depend on earlier calls.
            std::mt19937_64 one(seed), two(seed);
            for (int s = 0; s < 5; ++s) {
                const TSampledDeal a = sampler.Sample(one), b = sampler.Sample(two);
                EXPECT_EQ(a.Hands, b.Hands);
                EXPECT_EQ(a.Hidden, b.Hidden);
                EXPECT_EQ(CodesOfMask(a.Hands[std::size_t(view.Me - 1)]).size(), view.Hand.size());
                // The union grows hand by hand; a card placed twice meets its own bit: 0b0011 and
                // 0b0110 share 0b0010.
                TCardMask all = a.Hidden;
                for (int p = 0; p < 3; ++p) {
                    EXPECT_EQ(all & a.Hands[std::size_t(p)], 0u) << "a card dealt twice";
                    all |= a.Hands[std::size_t(p)];
                }
                // With the equal size checked above, finding each card proves the sampled own hand
                // is exactly the view's.
                for (uint16_t card : view.Hand)
                    EXPECT_TRUE(a.Hands[std::size_t(view.Me - 1)] >> IndexOfCode(card) & 1);
            }
            Play(deal, normal->ChooseCard(view));
        }
    }
}

} // namespace
