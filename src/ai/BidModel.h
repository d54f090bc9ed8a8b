#pragma once
// What a bid is worth to the searching player, by the score its search
// expects: each sampled deal is solved for its row of the score table
// taking and solo, and a small linear model, fitted by self-play on deals
// played out every way (tools/bidfit), turns the means and the shares of
// won deals, the spread of the scores, the pool, the passes before and the
// hand's look into the worth of passing, taking and solo. The search sees
// every card of a sampled deal, so its means are not the worth itself: the
// real play knows less, and passing is worth what the later players make
// of the deal.

#include "ai/BidTable.h"

#include <array>

// What the model reads of a reading at a position in the bidding (0: the
// first to choose): a constant, the means and the shares of taking and
// solo, how far taking's sampled scores spread (the mean of their squares)
// and how often they reach its lowest and highest rows, the pool, the
// passes before, and the rule of thumb's measure of the hand. All but the
// last four are means over the sampled deals, so the worth is a mean of
// the samples' worths.
constexpr int BidFeatures = 12;
std::array<double, BidFeatures> BidFeaturesOf(const TBidReading& reading, int position);

struct TBidModel {
    // Weights of the features, by bid: passing first and second to choose
    // (the last to choose gets 0 for it, as nobody plays), taking, solo.
    std::array<std::array<double, BidFeatures>, 4> Weights;
};

extern const TBidModel BidModel;

// The worth of each bid for a reading at this position in the bidding.
TBidValues ModelBidValues(const TBidReading& reading, int position,
                          const TBidModel& model = BidModel);

// The bid of most worth; of equal worth the smaller risk. Solo is chosen
// whenever it is worth more than taking, whatever the hand's look.
TBid ModelBidFor(const TBidReading& reading, int position, const TBidModel& model = BidModel);
