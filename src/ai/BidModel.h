#pragma once
// What a bid is worth to the searching player, by the score its search
// expects: each sampled deal is solved for its row of the score table
// taking and solo, and a small linear model, fitted by self-play on deals
// played out every way (tools/bidfit), turns the means and the shares of
// won deals into the worth of passing, taking and solo. The search sees
// every card of a sampled deal, so its means are not the worth itself: the
// real play knows less, and passing is worth what the later players make
// of the deal.

#include "ai/BidTable.h"

#include <array>

// What the model reads of a reading: a constant, the means and the shares.
constexpr int BidFeatures = 5;
std::array<double, BidFeatures> BidFeaturesOf(const TBidReading& reading);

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
