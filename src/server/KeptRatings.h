#pragma once
// What the store answers about the ratings it keeps (Rating.h): the
// leaderboard's rows and a player's page.

#include "record/Rating.h"

#include <QString>
#include <cstdint>
#include <vector>

// A rated account, as the leaderboard lists it.
struct TRatedPlayer {
    QString Name;
    double Rating = 0;
    int Games = 0;
    int Deals = 0;
};

// The rating after one game.
struct TRatingPoint {
    QString GameId;
    int64_t EndedMs = 0;
    double Rating = 0;
};

// A rated account's page: its row, its figures over every rated game, and
// the course of its rating, oldest first (the latest MaxCoursePoints).
struct TPlayerRating {
    TRatedPlayer Player;
    TSeatFigures Figures;
    std::vector<TRatingPoint> Course;
};

inline constexpr int MaxLeaderboard = 100;
inline constexpr int MaxCoursePoints = 200;
