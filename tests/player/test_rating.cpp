// The rating (Rating.h): a scripted series of games gives the table of
// ratings computed by hand, a deal's duels are the taker's with each
// defender, the figures of a played deal are what its row and its play
// say, and the level fit recovers the gaps its duels say.

#include "ai/PlayDeal.h"
#include "ai/Strategy.h"
#include "record/DealRecord.h"
#include "record/LevelRatings.h"
#include "record/Rating.h"

#include <cmath>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace {

TScoreRow Won(int taker) {
    return {taker, 2, -1};
}
TScoreRow Lost(int taker) {
    return {taker, -4, 2};
}
constexpr TScoreRow Passed{0, 0, 0};

} // namespace

TEST(Rating, AScriptedSeriesGivesTheTableComputedByHand) {
    // Three games. Seats hold: Ann and Bo (accounts, from 1500), guests at
    // 1500, the normal computer (the anchor, 1500). Each row below names
    // the duels it holds; e = 1 / (1 + 10^(-6/400)) = 0.50863383582108.
    struct TGame {
        std::array<double, 4> Before;
        std::array<bool, 4> Rated;
        std::vector<TScoreRow> Rows;
        std::array<double, 4> After; // by hand
    };
    const double normal = LevelRating("normal");
    ASSERT_EQ(normal, GuestRating);
    const TGame series[] = {
        // Ann alone with two guests: she wins her take (two duels won), a
        // guest loses his (Ann's one duel with him won), one deal passed
        // (no duel). 1500 + 4 * 3 * (1 - 0.5) = 1506.
        {{0, 1500, 1500, 1500},
         {false, true, false, false},
         {Won(1), Lost(2), Passed},
         {0, 1506, 1500, 1500}},
        // Ann (1506), Bo (new) and the normal computer: Bo wins his take
        // (Ann's duel with him lost, the computer's too), the computer
        // loses its (Ann and Bo each win their duel with it).
        // Ann: 1506 + 4 * ((0 - e) + (1 - e)) = 1505.93092931343
        // Bo:  1500 + 4 * ((1 - (1 - e)) + (1 - 0.5) + (1 - 0.5)) = 1506.03453534328
        {{0, 1506, 1500, normal},
         {false, true, true, false},
         {Won(2), Lost(3)},
         {0, 1505.9309293134313, 1506.0345353432842, normal}},
        // Ann and Bo with a guest: Ann wins her take; Bo's duel with her is
        // lost, the guest's is no account's.
        // Ann: + 4 * ((1 - E(A,B)) + (1 - E(A,1500))) = 1509.89738786002
        // Bo:  + 4 * (0 - E(B,A)) = 1504.03393893905
        {{0, 1505.9309293134313, 1506.0345353432842, 1500},
         {false, true, true, false},
         {Won(1)},
         {0, 1509.8973878600173, 1504.0339389390522, 1500}},
    };
    for (const TGame& g : series) {
        const std::array<double, 4> after = RatingsAfter(g.Before, g.Rated, g.Rows);
        for (int s = 1; s <= 3; ++s)
            EXPECT_NEAR(after[std::size_t(s)], g.After[std::size_t(s)], 1e-9) << "seat " << s;
    }
}

TEST(Rating, ADealIsADuelOfTheTakerWithEachDefender) {
    struct TCase {
        TScoreRow Row;
        int Seat, Other;
        double Result;
    };
    const TCase cases[] = {
        {Won(1), 1, 2, 1.0},  {Won(1), 2, 1, 0.0},      {Won(1), 2, 3, -1.0},
        {Lost(3), 3, 1, 0.0}, {Lost(3), 2, 3, 1.0},     {Passed, 1, 2, -1.0},
        {Won(2), 2, 2, -1.0}, {{1, 10, -5}, 1, 3, 1.0}, // a solo won
    };
    for (const TCase& c : cases)
        EXPECT_EQ(DuelResult(c.Row, c.Seat, c.Other), c.Result)
            << "taker " << c.Row.Taker << ", seat " << c.Seat << " against " << c.Other;
    EXPECT_DOUBLE_EQ(ExpectedResult(1500, 1500), 0.5);
    EXPECT_NEAR(ExpectedResult(1900, 1500), 10.0 / 11.0, 1e-12);
    EXPECT_NEAR(ExpectedResult(1500, 1900) + ExpectedResult(1900, 1500), 1.0, 1e-12);
}

TEST(Rating, TheFiguresOfAPlayedDealAreWhatItsRowAndPlaySay) {
    for (uint64_t seed = 1; seed <= 30; ++seed) {
        TShuffleGenerator gen(seed);
        TDeal deal(ShuffledDeck(gen), 1, int(seed % 3));
        std::vector<std::unique_ptr<TStrategy>> owned;
        std::array<TStrategy*, 4> players{};
        for (int p = 1; p <= 3; ++p) {
            owned.push_back(MakeStrategy(TLevel::Normal, seed * 10 + uint64_t(p)));
            players[std::size_t(p)] = owned.back().get();
        }
        PlayDeal(deal, players);
        const TPlayedGame game = PlayedGameOfDeal(deal, {});
        std::array<TSeatFigures, 4> figures;
        std::string why;
        ASSERT_TRUE(FiguresOf(game, figures, why)) << why;
        for (int s = 1; s <= 3; ++s) {
            const TSeatFigures& f = figures[std::size_t(s)];
            const bool taker = deal.Taker() == s;
            EXPECT_EQ(f.Deals, 1);
            EXPECT_EQ(f.Taken, taker ? 1 : 0);
            EXPECT_EQ(f.Solo, taker && deal.Solo() ? 1 : 0);
            EXPECT_EQ(f.WonAsTaker, taker && deal.ScoreChange(s) > 0 ? 1 : 0);
            EXPECT_EQ(f.Points, deal.ScoreChange(s));
            EXPECT_EQ(f.PoolUnits, taker ? deal.PoolAtStart() - deal.PoolNow() : 0)
                << "seed " << seed;
        }
    }
}

TEST(Rating, TheLevelFitRecoversTheGapsItsDuelsSay) {
    // 3 : 1 is a gap of 400 log10(3) = 190.85 (with the half duels:
    // 400 log10(300.5 / 100.5) = 190.37); consistent gaps fit exactly.
    const std::vector<std::string> levels = {"a", "b", "c"};
    const std::vector<TLevelDuels> duels = {
        {"b", "a", 300, 100}, {"c", "b", 300, 100}, {"c", "a", 900, 100}};
    const std::vector<double> r = FitLevelRatings(levels, duels, "b", 1500);
    const double gap = 400 * std::log10(300.5 / 100.5);
    const double wide = 400 * std::log10(900.5 / 100.5);
    ASSERT_EQ(r.size(), 3u);
    EXPECT_DOUBLE_EQ(r[1], 1500);
    // The weighted fit, by hand: with x = b - a = c - b (by symmetry),
    // 400 (x - gap)^2 * 2 + 1000 (2x - wide)^2 is least at
    // x = (1600 gap + 4000 wide) / 9600.
    const double x = (1600 * gap + 4000 * wide) / 9600;
    EXPECT_NEAR(r[1] - r[0], x, 1e-9);
    EXPECT_NEAR(r[2] - r[1], x, 1e-9);
    // Two levels alone: the gap itself.
    const std::vector<double> two = FitLevelRatings({"a", "b"}, {{"b", "a", 300, 100}}, "a", 1000);
    EXPECT_NEAR(two[1] - two[0], gap, 1e-9);
    EXPECT_DOUBLE_EQ(two[0], 1000);
}

TEST(Rating, TheLevelsFixedRatingsAreWhatTheCommittedRunGives) {
    std::ifstream run(VORU_LEVEL_RUN);
    ASSERT_TRUE(run) << "cannot read " << VORU_LEVEL_RUN;
    std::vector<TLevelDuels> duels;
    std::vector<std::pair<std::string, double>> printed;
    std::string line;
    while (std::getline(run, line)) {
        std::istringstream words(line);
        std::string kind;
        words >> kind;
        if (kind == "duels") {
            TLevelDuels d;
            words >> d.Level >> d.Opponent >> d.Won >> d.Lost;
            ASSERT_TRUE(words) << line;
            duels.push_back(d);
        } else if (kind == "rating") {
            std::pair<std::string, double> p;
            words >> p.first >> p.second;
            printed.push_back(p);
        }
    }
    // Every pair of the four levels played.
    ASSERT_EQ(duels.size(), 6u);
    const std::vector<std::string> levels = {"random", "easy", "normal", "strong"};
    const std::vector<double> fitted = FitLevelRatings(levels, duels, "normal", GuestRating);
    ASSERT_EQ(printed.size(), levels.size());
    for (std::size_t i = 0; i < levels.size(); ++i) {
        EXPECT_EQ(printed[i].first, levels[i]);
        EXPECT_NEAR(printed[i].second, fitted[i], 0.05) << levels[i];
        EXPECT_NEAR(LevelRating(levels[i]), fitted[i], 0.05) << levels[i];
    }
    for (const TFixedRating& fixed : FixedLevelRatings)
        EXPECT_NE(std::find(levels.begin(), levels.end(), fixed.Level), levels.end());
    // Stronger levels rate higher.
    EXPECT_LT(fitted[0], fitted[1]);
    EXPECT_LT(fitted[1], fitted[2]);
    EXPECT_LT(fitted[2], fitted[3]);
}
