/*
 * Turns the score rows of a game into new player ratings, gathers each seat's figures from a game,
 * and fits ratings for computer levels. RatingsAfter asks DuelResult who won each pairing in a row
 * and compares that with ExpectedResult. FiguresOf walks the game deal by deal through FlowAt and
 * reads the row each deal posted. FitLevelRatings stands apart and solves a small linear system
 * over duel counts. The functions share no state, so each result depends on the arguments and the
 * fixed constants.
 */
#include "record/Rating.h"

#include "record/GameRecordCheck.h"
#include "record/LevelRatings.h"

#include <algorithm>
#include <cmath>

double LevelRating(const std::string& level) {
    for (const TFixedRating& fixed : FixedLevelRatings)
        if (level == fixed.Level) return fixed.Rating;
    return GuestRating;
}

// Equal ratings give 0.5, and 1500 against 1900 gives 1 / (1 + 10), about 0.09. The expectations
// of the two sides add up to 1.
double ExpectedResult(double rating, double opponent) {
    return 1.0 / (1.0 + std::pow(10.0, (opponent - rating) / 400.0));
}

double DuelResult(const TScoreRow& row, int seat, int other) {
    if (row.Taker == 0 || seat == other || (row.Taker != seat && row.Taker != other)) return -1;
    // Equal deltas count as a win for the defender. The comparison below then turns the outcome
    // round for a defending seat: when the taker won, the taker's seat gets 1 and the defender's
    // 0.
    const bool takerWon = row.TakerDelta > row.DefenderDelta;
    return (row.Taker == seat) == takerWon ? 1.0 : 0.0;
}

std::array<double, 4> RatingsAfter(const std::array<double, 4>& before,
                                   const std::array<bool, 4>& rated,
                                   const std::vector<TScoreRow>& rows) {
    // Reads come from before and writes go to after, so the order of the seats does not matter.
    // With three equal ratings, a taker who wins one deal gains 4 * (0.5 + 0.5) = 4 and each
    // defender loses 2.
    std::array<double, 4> after = before;
    for (int seat = 1; seat <= 3; ++seat) {
        if (!rated[std::size_t(seat)]) continue;
        double sum = 0.0;
        for (int other = 1; other <= 3; ++other) {
            if (other == seat) continue;
            const double expected =
                ExpectedResult(before[std::size_t(seat)], before[std::size_t(other)]);
            for (const TScoreRow& row : rows) {
                const double result = DuelResult(row, seat, other);
                if (result >= 0) sum += result - expected;
            }
        }
        after[std::size_t(seat)] = before[std::size_t(seat)] + DuelK * sum;
    }
    return after;
}

TSeatFigures& TSeatFigures::operator+=(const TSeatFigures& other) {
    Deals += other.Deals;
    Taken += other.Taken;
    Solo += other.Solo;
    WonAsTaker += other.WonAsTaker;
    Points += other.Points;
    PoolUnits += other.PoolUnits;
    return *this;
}

bool FiguresOf(const TPlayedGame& game, std::array<TSeatFigures, 4>& figures, std::string& why) {
    figures = {};
    std::size_t rows = 0;
    for (std::size_t d = 0; d < game.Deals.size(); ++d) {
        const auto flow = FlowAt(game, int(d + 1), int(game.Deals[d].Moves.size()), why);
        if (!flow) return false;
        // A deal the game stopped in counts for nobody; one passed by all
        // posts no row.
        if (flow->Stage() != TTableStage::NewDeal || !flow->CurrentDeal()) continue;
        for (int seat = 1; seat <= 3; ++seat)
            ++figures[std::size_t(seat)].Deals;
        // Rows pile up over the game, so an unchanged count means this deal posted none and back()
        // would be an earlier deal's row.
        if (flow->Rows().size() == rows) continue;
        rows = flow->Rows().size();
        const TScoreRow& row = flow->Rows().back();
        const TDeal& deal = *flow->CurrentDeal();
        for (int seat = 1; seat <= 3; ++seat) {
            TSeatFigures& f = figures[std::size_t(seat)];
            f.Points += row.Taker == seat ? row.TakerDelta : row.DefenderDelta;
            if (row.Taker != seat) continue;
            ++f.Taken;
            if (deal.Solo()) ++f.Solo;
            if (row.TakerDelta > row.DefenderDelta) ++f.WonAsTaker;
            f.PoolUnits += std::max(0, deal.PoolAtStart() - deal.PoolNow());
        }
    }
    return true;
}

std::vector<double> FitLevelRatings(const std::vector<std::string>& levels,
                                    const std::vector<TLevelDuels>& duels,
                                    const std::string& anchor, double anchorRating) {
    const std::size_t n = levels.size();
    const auto index = [&](const std::string& level) {
        return std::size_t(std::find(levels.begin(), levels.end(), level) - levels.begin());
    };
    // The normal equations of the weighted least squares, with the anchor's
    // row replaced by its fixed value.
    std::vector<std::vector<double>> a(n, std::vector<double>(n + 1, 0.0));
    for (const TLevelDuels& d : duels) {
        const std::size_t i = index(d.Level), j = index(d.Opponent);
        if (i >= n || j >= n || i == j || d.Won + d.Lost == 0) continue;
        // Half a duel either way keeps a clean sweep finite.
        const double gap = 400.0 * std::log10((double(d.Won) + 0.5) / (double(d.Lost) + 0.5));
        const double w = double(d.Won + d.Lost);
        a[i][i] += w;
        a[j][j] += w;
        a[i][j] -= w;
        a[j][i] -= w;
        a[i][n] += w * gap;
        a[j][n] -= w * gap;
    }
    // Duels fix only the differences between levels, so one level has to be pinned to give the
    // ratings an absolute height.
    const std::size_t fixed = index(anchor);
    if (fixed < n) {
        std::fill(a[fixed].begin(), a[fixed].end(), 0.0);
        a[fixed][fixed] = 1.0;
        a[fixed][n] = anchorRating;
    }
    // Gaussian elimination with partial pivoting.
    for (std::size_t c = 0; c < n; ++c) {
        std::size_t pivot = c;
        for (std::size_t r = c + 1; r < n; ++r)
            if (std::abs(a[r][c]) > std::abs(a[pivot][c])) pivot = r;
        std::swap(a[c], a[pivot]);
        // A level without counted duels has an empty column. Its diagonal stays 0, and it keeps
        // the anchorRating it is given below.
        if (a[c][c] == 0.0) continue;
        for (std::size_t r = 0; r < n; ++r) {
            if (r == c) continue;
            const double f = a[r][c] / a[c][c];
            for (std::size_t k = c; k <= n; ++k)
                a[r][k] -= f * a[c][k];
        }
    }
    std::vector<double> ratings(n, anchorRating);
    for (std::size_t i = 0; i < n; ++i)
        if (a[i][i] != 0.0) ratings[i] = a[i][n] / a[i][i];
    return ratings;
}
