// The searching player's own pieces: cards it treats as equal score alike
// in every deal it may sample, whoever holds the cards it cannot see.

#include "DealHelpers.h"
#include "ai/Determinizer.h"
#include "ai/Solver.h"

#include <gtest/gtest.h>

namespace {

// Every card decision of deals played by Normal players, the taker the
// first to choose; for each, sampled deals of that player's view.
TEST(StrongSearch, EqualCardsScoreAlikeInEverySampledDeal) {
    auto normal = MakeStrategy(TLevel::Normal, 1);
    TSolver solver(14);
    std::mt19937_64 gen(5);
    int shared = 0;
    for (uint64_t seed = 1; seed <= 40; ++seed) {
        TDeal deal(DeckOfSeed(seed), int(seed % 3) + 1, int(seed % 2));
        Bid(deal, seed % 4 == 0 ? TBid::Solo : TBid::Take);
        const TPlayerView taker = deal.ViewFor(deal.ToMove());
        const auto [first, second] = normal->LayAway(taker);
        LayAway(deal, first, second);
        while (deal.Phase() == TDealPhase::Play) {
            const TPlayerView view = deal.ViewFor(deal.ToMove());
            const std::vector<uint16_t> legal = LegalCards(view.Hand, view.Led());
            TDeterminizer sampler;
            ASSERT_TRUE(sampler.Prepare(view));
            const std::vector<std::size_t> equal = EqualCards(legal, view, sampler.Known());
            ASSERT_EQ(equal.size(), legal.size());
            for (std::size_t i = 0; i < legal.size(); ++i) {
                ASSERT_LE(equal[i], i);
                if (equal[i] == i) continue;
                ++shared;
                for (int s = 0; s < 3; ++s) {
                    const TCompactDeal position = sampler.PlayPosition(sampler.Sample(gen));
                    solver.Clear();
                    EXPECT_EQ(solver.ValueAfter(position, IndexOfCode(legal[i])),
                              solver.ValueAfter(position, IndexOfCode(legal[equal[i]])))
                        << "seed " << seed << " cards " << legal[i] << " and "
                        << legal[equal[i]];
                }
            }
            Play(deal, normal->ChooseCard(view));
        }
    }
    // The deals hold such cards often enough for the test to mean something.
    EXPECT_GT(shared, 40);
}

} // namespace
