#include "ai/BidModel.h"

std::array<double, BidFeatures> BidFeaturesOf(const TBidReading& reading, int position) {
    constexpr std::array<double, 6> TakeRows = {-8, -6, -4, 2, 4, 6};
    double squares = 0.0;
    for (std::size_t row = 0; row < 6; ++row)
        squares += reading.TakeRows[row] * TakeRows[row] * TakeRows[row];
    return {1.0,
            reading.TakeMean,
            reading.TakeWins,
            reading.SoloMean,
            reading.SoloWins,
            squares / 10.0,
            reading.TakeRows[0],
            reading.TakeRows[5],
            double(reading.Pool),
            position == 1 ? 1.0 : 0.0,
            position == 2 ? 1.0 : 0.0,
            reading.Strength - 8.0};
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
//
// The features read beside the means and shares weigh 0. Fitted again with
// them on 20,000 deals (tools/bidfit/fit-20270201.md) the model bids +0.09
// to +0.15 a reading better on the held-out half, but against strong-ref2,
// deal by deal against these weights, it measured +0.012 (-0.023 to
// +0.046) a seat and deal over 1,200 deals: not shown to pay, so these
// weights stay.
const TBidModel BidModel = {{{
    // constant, take mean, take share, solo mean, solo share, take square,
    // take at -8, take at +6, pool, second, last, strength
    {-0.0823, 0.2452, -0.5682, 0.0898, -0.1681, 0, 0, 0, 0, 0, 0, 0}, // pass, first to choose
    {0.5283, 0.5331, -1.1354, 0.0157, -0.3767, 0, 0, 0, 0, 0, 0, 0},  // pass, second to choose
    {1.3381, 0.8580, -0.6062, 0.0145, -0.2618, 0, 0, 0, 0, 0, 0, 0},  // take
    {3.6384, 1.7558, -1.1406, 0.1693, -0.5661, 0, 0, 0, 0, 0, 0, 0},  // solo
}}};

TBidValues ModelBidValues(const TBidReading& reading, int position, const TBidModel& model) {
    const std::array<double, BidFeatures> features = BidFeaturesOf(reading, position);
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
