#include "ai/BidModel.h"

std::array<double, BidFeatures> BidFeaturesOf(const TBidReading& reading) {
    return {1.0, reading.TakeMean, reading.TakeWins, reading.SoloMean, reading.SoloWins};
}

// Fitted by self-play on 3,835 deals: voru-bidfit --deals 3000 --seed
// 20270104 --threads 5 --bid-by table --play-budget 8, and 835 deals of
// --seed 20270105 --play-budget 1 (players at the full budget, a run
// stopped for time), 10,609 readings, of them 6,810 reached in play. On
// the half of the deals it was not fitted to it bids +0.096 (se 0.032) a
// reading better than the shares' table, and its worth of taking misses the outcome by 2.98 (root
// mean square) where the mean outcome alone misses by 3.70. The weight of
// taking's mean is below 1: the search sees every card, and the real play
// makes less of a good hand and more of a bad one.
const TBidModel BidModel = {{{
    // constant, take mean, take share, solo mean, solo share
    {-0.0823, 0.2452, -0.5682, 0.0898, -0.1681}, // pass, first to choose
    {0.5283, 0.5331, -1.1354, 0.0157, -0.3767},  // pass, second to choose
    {1.3381, 0.8580, -0.6062, 0.0145, -0.2618},  // take
    {3.6384, 1.7558, -1.1406, 0.1693, -0.5661},  // solo
}}};

TBidValues ModelBidValues(const TBidReading& reading, int position, const TBidModel& model) {
    const std::array<double, BidFeatures> features = BidFeaturesOf(reading);
    auto worth = [&](int bid) {
        double sum = 0.0;
        for (int f = 0; f < BidFeatures; ++f)
            sum += model.Weights[std::size_t(bid)][std::size_t(f)] * features[std::size_t(f)];
        return sum;
    };
    TBidValues values;
    values.Pass = position < 2 ? worth(position) : 0.0;
    values.Take = worth(2);
    values.Solo = worth(3);
    return values;
}

TBid ModelBidFor(const TBidReading& reading, int position, const TBidModel& model) {
    const TBidValues values = ModelBidValues(reading, position, model);
    if (values.Solo > values.Take && values.Solo > values.Pass) return TBid::Solo;
    return values.Take > values.Pass ? TBid::Take : TBid::Pass;
}
