#pragma once
// The computer levels' fixed ratings (Rating.h), fitted by FitLevelRatings
// to the duels of the match runner's committed run (bench/level-ratings.txt;
// docs/rating.md says how it is made again). A test fits them anew from
// that file and compares.

struct TFixedRating {
    const char* Level;
    double Rating;
};

inline constexpr TFixedRating FixedLevelRatings[] = {
    {"random", 1230.9},
    {"easy", 1306.2},
    {"normal", 1500.0},
    {"strong", 1545.4},
};
