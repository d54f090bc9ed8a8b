// Reading the others' cards: the true deal explains plays made by the rule
// completely, and plays made at random less; a deal is weighed, never
// ruled out.

#include "DealHelpers.h"
#include "ai/PlayReader.h"

#include <gtest/gtest.h>

namespace {

// The true deal as the player to move would sample it.
TSampledDeal TrueSample(const TDeal& deal, int me) {
    TSampledDeal sample;
    for (int p = 1; p <= 3; ++p)
        MaskOfCodes(deal.Hand(p), sample.Hands[std::size_t(p - 1)]);
    if (deal.Taker() != me) MaskOfCodes(deal.LaidAway(), sample.Hidden);
    return sample;
}

// Weight of the true deal for the player to move after cards cards, the
// others played by level.
double TrueWeight(uint64_t seed, TLevel level, int cards) {
    TDeal deal(DeckOfSeed(seed), int(seed % 3) + 1, 1);
    Bid(deal, TBid::Take);
    const TPlayerView takerView = deal.ViewFor(deal.ToMove());
    const auto laid = MakeStrategy(TLevel::Normal, 1)->LayAway(takerView);
    LayAway(deal, laid.first, laid.second);
    auto strategy = MakeStrategy(level, seed);
    for (int i = 0; i < cards; ++i)
        Play(deal, strategy->ChooseCard(deal.ViewFor(deal.ToMove())));
    const int me = deal.ToMove();
    const TPlayerView view = deal.ViewFor(me);
    TPlayReader reader;
    EXPECT_TRUE(reader.Prepare(view));
    return reader.Weight(TrueSample(deal, me));
}

TEST(PlayReader, TheTrueDealExplainsRulePlaysFullyAndRandomPlaysLess) {
    double randomWeights = 0.0;
    int deals = 0;
    for (uint64_t seed = 1; seed <= 20; ++seed)
        for (int cards : {2, 7, 13}) {
            EXPECT_DOUBLE_EQ(TrueWeight(seed, TLevel::Normal, cards), 1.0)
                << "seed " << seed << " cards " << cards;
            const double weight = TrueWeight(seed, TLevel::Random, cards);
            EXPECT_GT(weight, 0.0);
            EXPECT_LE(weight, 1.0);
            randomWeights += weight;
            ++deals;
        }
    EXPECT_LT(randomWeights / deals, 0.8);
}

TEST(PlayReader, NothingToReadBeforeAnotherPlayerPlays) {
    TDeal deal(DeckOfSeed(4), 3, 0);
    Bid(deal, TBid::Take);
    const TPlayerView view = deal.ViewFor(deal.ToMove());
    LayAway(deal, view.Talon[0], view.Talon[1]);
    TPlayReader reader;
    EXPECT_FALSE(reader.Prepare(deal.ViewFor(deal.ToMove())));
}

} // namespace
