#pragma once
// What a bid is worth to the searching player, by what its search reads of
// the hand: the share of its sampled deals, each solved with every card
// known, that taking wins and that solo wins. A share is not a chance of
// winning: the real play knows less than a solved deal, and the lay-away
// and the other players' bids matter too, so the worth of each share was
// measured by self-play (tools/bidfit) rather than reckoned.

#include "rules/SeatView.h"

#include <array>

// What the search of a bid found over its sampled deals.
struct TBidReading {
    bool Searched = false; // false: too weak to search, or the view is unusual
    int Samples = 0;
    double TakeWins = 0.0; // the share of sampled deals taking wins
    double SoloWins = 0.0; // and solo
    // The mean of the taker's score change over the sampled deals, each
    // solved for its exact row of the score table, taking and solo.
    double TakeMean = 0.0;
    double SoloMean = 0.0;
    // The share of sampled deals at each row of the score table, lowest
    // first: taking -8, -6, -4, +2, +4, +6 and solo -14, -12, -10, +8, +10,
    // +12 (by the shares alone only a win's and a loss's rows are used).
    std::array<double, 6> TakeRows{};
    std::array<double, 6> SoloRows{};
    // What the hand is beside its search: the pool's units when the deal
    // began and the rule of thumb's measure of the hand (HandJudge.h).
    int Pool = 0;
    double Strength = 0.0;
};

// The row of the score table a taker's score change is in (0: the lowest),
// in the ordinary or the solo columns; -1 for a change in neither.
int ScoreRowOf(int change, bool solo);

// The worth of each bid, in this player's score change.
struct TBidValues {
    double Pass = 0.0;
    double Take = 0.0;
    double Solo = 0.0;
};

// The table's points: shares 0, 0.1, ..., 1; worth between them is read
// on the straight line between the two nearest.
constexpr int BidKnots = 11;

struct TBidTable {
    // Passing, by the position in the bidding (0: the first to choose, 1:
    // the second); the last to choose gets 0 for it, as nobody plays.
    std::array<std::array<double, BidKnots>, 2> Pass;
    // By the share of sampled deals taking wins, and solo wins.
    std::array<double, BidKnots> Take;
    std::array<double, BidKnots> Solo;
};

extern const TBidTable BidTable;

// The worth of each bid for a reading at this position in the bidding.
TBidValues BidValues(const TBidReading& reading, int position, const TBidTable& table = BidTable);

// The bid of most worth; of equal worth the smaller risk.
TBid BidFor(const TBidReading& reading, int position, const TBidTable& table = BidTable);
