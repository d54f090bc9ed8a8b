#include "ai/BidTable.h"

#include <algorithm>

// Measured by self-play: voru-bidfit --deals 445 --seed 5 --threads 2, from
// 1,241 readings. Solo pays from a share of about 0.45, below the even
// chance it would need if a share were a chance: real defenders know less
// than those of a solved deal. Passing costs about a point while a later
// player may still take.
const TBidTable BidTable = {
    {{
        // first to choose
        {-1.58, -1.80, -1.19, -1.07, -0.62, -0.36, 0.26, -0.72, -0.29, 1.00, 0.58},
        // second to choose
        {-1.39, -0.47, -0.76, -0.18, -0.51, -0.32, -0.41, -0.17, -0.05, -0.10, 0.37},
    }},
    // take
    {-3.99, -2.69, -1.86, -1.05, -0.69, -0.16, 0.00, 0.89, 1.81, 2.07, 2.65},
    // solo
    {-8.53, -5.88, -3.28, -1.23, -0.43, 0.69, 1.09, 3.37, 4.77, 5.71, 7.24},
};

int ScoreRowOf(int change, bool solo) {
    static constexpr std::array<std::array<int, 6>, 2> Rows = {
        {{-8, -6, -4, 2, 4, 6}, {-14, -12, -10, 8, 10, 12}}};
    const std::array<int, 6>& rows = Rows[solo ? 1 : 0];
    const auto at = std::find(rows.begin(), rows.end(), change);
    return at == rows.end() ? -1 : int(at - rows.begin());
}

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
