// The searching player's bid: what its search reads of a hand, and the
// model that turns the reading into a bid.

#include "DealHelpers.h"
#include "ai/BidModel.h"
#include "ai/StrongStrategy.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Each bid worth its constant plus its share of a reading (pass first,
// pass second, take, solo), so a case sets the worths by hand.
TBidModel ModelOf(double pass0, double pass1, double take, double solo) {
    TBidModel model{};
    model.Weights[0][0] = pass0;
    model.Weights[1][0] = pass1;
    model.Weights[2][0] = take;
    model.Weights[3][0] = solo;
    return model;
}

TEST(BidModel, ChoosesTheBidOfMostWorthAndOfEqualWorthTheSmallerRisk) {
    struct TCase {
        const char* Name;
        TBidModel Model;
        int Position;
        TBid Expected;
    };
    const TCase cases[] = {
        {"solo worth most", ModelOf(-1, -1, 1, 2), 0, TBid::Solo},
        {"solo beats a take worth more than passing", ModelOf(0.5, 0.5, 1, 1.5), 1, TBid::Solo},
        {"take worth as much as solo", ModelOf(-1, -1, 1, 1), 0, TBid::Take},
        {"passing worth most", ModelOf(0.5, 0.5, 0, -1), 0, TBid::Pass},
        {"passing second worth most", ModelOf(-5, 0.5, 0.2, -1), 1, TBid::Pass},
        {"take and passing alike", ModelOf(0, 0, 0, -1), 0, TBid::Pass},
        // Nobody plays when the last passes: a take worth a little wins.
        {"last to choose", ModelOf(5, 5, 0.1, -1), 2, TBid::Take},
        {"last to choose, nothing worth it", ModelOf(5, 5, -0.1, -0.2), 2, TBid::Pass},
    };
    const TBidReading reading{true, 10, 0.5, 0.5, 0.0, 0.0};
    for (const TCase& c : cases)
        EXPECT_EQ(ModelBidFor(reading, c.Position, c.Model), c.Expected) << c.Name;
}

TEST(BidModel, WorthIsTheWeightedSumOfTheReadingsFeatures) {
    TBidModel model{};
    model.Weights[2] = {0.5, 1.0, 2.0};
    model.Weights[3] = {-1.0, 0.0, 0.0, 1.0, 3.0};
    const TBidReading reading{true, 8, 0.75, 0.25, 1.5, -2.0};
    const TBidValues values = ModelBidValues(reading, 2, model);
    EXPECT_DOUBLE_EQ(values.Take, 0.5 + 1.5 + 2.0 * 0.75);
    EXPECT_DOUBLE_EQ(values.Solo, -1.0 - 2.0 + 3.0 * 0.25);
    EXPECT_DOUBLE_EQ(values.Pass, 0.0);
}

TEST(BidModel, FeaturesReadTheRowsThePoolAndThePosition) {
    TBidReading reading{true, 10, 0.5, 0.25, -1.0, -3.0};
    reading.TakeRows = {0.25, 0, 0.25, 0, 0, 0.5};
    reading.Pool = 2;
    reading.Strength = 9.5;
    struct TCase {
        int Position;
        double Second, Last;
    };
    for (const TCase& c : {TCase{0, 0, 0}, TCase{1, 1, 0}, TCase{2, 0, 1}}) {
        SCOPED_TRACE(c.Position);
        const std::array<double, BidFeatures> x = BidFeaturesOf(reading, c.Position);
        EXPECT_DOUBLE_EQ(x[0], 1.0);
        EXPECT_DOUBLE_EQ(x[1], -1.0);
        EXPECT_DOUBLE_EQ(x[4], 0.25);
        // The mean square of the take's scores, by tenths.
        EXPECT_DOUBLE_EQ(x[5], (0.25 * 64 + 0.25 * 16 + 0.5 * 36) / 10.0);
        EXPECT_DOUBLE_EQ(x[6], 0.25);
        EXPECT_DOUBLE_EQ(x[7], 0.5);
        EXPECT_DOUBLE_EQ(x[8], 2.0);
        EXPECT_DOUBLE_EQ(x[9], c.Second);
        EXPECT_DOUBLE_EQ(x[10], c.Last);
        EXPECT_DOUBLE_EQ(x[11], 1.5);
    }
}

// The reading of real hands: its means lie in the score table's range and
// agree with its shares; without the pool each sampled deal's solo is its
// take moved 6 away from zero, so the means differ by exactly that.
TEST(BidModel, TheReadingsMeansAgreeWithItsShares) {
    TSearchBudget budget;
    budget.BidMinSamples = 4;
    budget.BidNodes = 200000;
    budget.BidHardNodes = 600000;
    int searched = 0;
    for (uint64_t seed = 1; seed <= 24; ++seed) {
        TDeal deal(DeckOfSeed(seed), int(seed % 3) + 1, int(seed % 3));
        TStrongStrategy strong(seed, budget);
        const TBidReading reading = strong.ReadBid(deal.ViewFor(deal.ToMove()));
        if (!reading.Searched) continue;
        ++searched;
        SCOPED_TRACE(seed);
        EXPECT_GE(reading.TakeMean, -8.0);
        EXPECT_LE(reading.TakeMean, 6.0);
        EXPECT_GE(reading.SoloMean, -14.0);
        EXPECT_LE(reading.SoloMean, 12.0);
        EXPECT_LE(reading.SoloWins, reading.TakeWins);
        // A mean above the lowest win needs a share of wins, one below
        // the highest loss a share of losses.
        if (reading.TakeMean > -4.0) {
            EXPECT_GT(reading.TakeWins, 0.0);
        }
        if (reading.TakeMean < 2.0) {
            EXPECT_LT(reading.TakeWins, 1.0);
        }
        // The rows of the score table hold every sampled deal and give
        // the means and the shares again.
        constexpr double TakeRows[] = {-8, -6, -4, 2, 4, 6},
                         SoloRows[] = {-14, -12, -10, 8, 10, 12};
        double takeShare = 0, soloShare = 0, takeMean = 0, soloMean = 0, takeWins = 0, soloWins = 0;
        for (std::size_t row = 0; row < 6; ++row) {
            takeShare += reading.TakeRows[row];
            soloShare += reading.SoloRows[row];
            takeMean += reading.TakeRows[row] * TakeRows[row];
            soloMean += reading.SoloRows[row] * SoloRows[row];
            if (row >= 3) {
                takeWins += reading.TakeRows[row];
                soloWins += reading.SoloRows[row];
            }
        }
        EXPECT_NEAR(takeShare, 1.0, 1e-9);
        EXPECT_NEAR(soloShare, 1.0, 1e-9);
        EXPECT_NEAR(takeMean, reading.TakeMean, 1e-9);
        EXPECT_NEAR(soloMean, reading.SoloMean, 1e-9);
        EXPECT_NEAR(takeWins, reading.TakeWins, 1e-9);
        EXPECT_NEAR(soloWins, reading.SoloWins, 1e-9);
        EXPECT_EQ(reading.Pool, deal.PoolNow());
        if (deal.PoolNow() == 0) {
            EXPECT_DOUBLE_EQ(reading.SoloWins, reading.TakeWins);
            EXPECT_NEAR(reading.SoloMean, reading.TakeMean + 6.0 * (2.0 * reading.TakeWins - 1.0),
                        1e-9);
        }
    }
    // Enough hands were worth a search for the test to mean something.
    EXPECT_GT(searched, 6);
}

} // namespace
