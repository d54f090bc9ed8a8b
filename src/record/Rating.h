#pragma once
// The rating of a server's players (docs/rating.md): Elo over the duels of
// each deal. A deal that someone took is a duel of the taker with each
// defender, won by whichever of the two the deal's row gives more; a deal
// all three passed is no duel. After a game each rated seat moves by
// DuelK times the sum over its duels of (result - expected), the expected
// result taken from the ratings before the game: 1 / (1 + 10^((them - me) / 400)).
//
// Only people with accounts are rated. A computer is an opponent of its
// level's fixed rating (measured by the match runner, LevelRatings.h), a
// guest one of GuestRating, and neither moves; a new account begins at
// GuestRating too. The same games in the same order give the same
// ratings, so the ratings can always be recomputed from the kept games.

#include "record/PlayedGame.h"

#include <array>
#include <string>
#include <vector>

inline constexpr double GuestRating = 1500.0;
inline constexpr double DuelK = 4.0;

// The fixed rating of a computer level ("random", "easy", "normal",
// "strong"); GuestRating for a level it does not know.
double LevelRating(const std::string& level);

// The expected result of a duel of rating against opponent, in (0, 1).
double ExpectedResult(double rating, double opponent);

// The duels of a row: seat's result against other, 1 or 0; -1 when the two
// did not duel in it (all passed, or both defended).
double DuelResult(const TScoreRow& row, int seat, int other);

// The ratings after a game of rows (seats 1..3; index 0 unused), from the
// ratings before: a seat not rated keeps its own.
std::array<double, 4> RatingsAfter(const std::array<double, 4>& before,
                                   const std::array<bool, 4>& rated,
                                   const std::vector<TScoreRow>& rows);

// What a seat did in one game, for a player's figures.
struct TSeatFigures {
    int Deals = 0;      // deals played to their end (passed ones too)
    int Taken = 0;      // as taker
    int Solo = 0;       // as taker, solo
    int WonAsTaker = 0; // as taker, with a row in the taker's favour
    int Points = 0;     // the seat's score change over the game
    int PoolUnits = 0;  // pool units the seat used up as taker
    TSeatFigures& operator+=(const TSeatFigures& other);
    bool operator==(const TSeatFigures&) const = default;
};

// Each seat's figures in game (by the rules' replay of it); false with why
// when the record breaks the rules.
bool FiguresOf(const TPlayedGame& game, std::array<TSeatFigures, 4>& figures, std::string& why);

// Won and lost duels of one computer level against another, from the match
// runner's duplicate deals, and the fixed ratings fitted to them.
struct TLevelDuels {
    std::string Level, Opponent;
    long long Won = 0, Lost = 0;
};
// The ratings of levels (in their order) whose rating differences best
// fit the duels' results (least squares over the pairs, each weighted by
// its duels), the level anchor fixed at anchorRating.
std::vector<double> FitLevelRatings(const std::vector<std::string>& levels,
                                    const std::vector<TLevelDuels>& duels,
                                    const std::string& anchor, double anchorRating);
