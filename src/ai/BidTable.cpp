#include "BidTable.h"

#include <algorithm>

// A first table, as if a share were the chance to win and passing were
// worth nothing: taking then pays from two thirds, solo from five ninths.
const TBidTable BidTable = {
    {{{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}}},
    {-4.0, -3.4, -2.8, -2.2, -1.6, -1.0, -0.4, 0.2, 0.8, 1.4, 2.0},
    {-10.0, -8.2, -6.4, -4.6, -2.8, -1.0, 0.8, 2.6, 4.4, 6.2, 8.0},
};

TBidValues BidValues(const TBidReading& reading, int position, const TBidTable& table) {
    auto at = [](const std::array<double, BidKnots>& knots, double share) {
        const double x = std::clamp(share, 0.0, 1.0) * (BidKnots - 1);
        const int low = std::min(BidKnots - 2, int(x));
        return knots[std::size_t(low)] +
               (knots[std::size_t(low + 1)] - knots[std::size_t(low)]) * (x - low);
    };
    TBidValues values;
    values.Pass = position < 2 ? at(table.Pass[std::size_t(position)], reading.TakeWins) : 0.0;
    values.Take = at(table.Take, reading.TakeWins);
    values.Solo = at(table.Solo, reading.SoloWins);
    return values;
}

TBid BidFor(const TBidReading& reading, int position, const TBidTable& table) {
    const TBidValues values = BidValues(reading, position, table);
    if (values.Solo > values.Take && values.Solo > values.Pass) return TBid::Solo;
    return values.Take > values.Pass ? TBid::Take : TBid::Pass;
}
