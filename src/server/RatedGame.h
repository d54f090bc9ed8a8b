#pragma once
// What keeping a game changes in the ratings (Rating.h): the stores call it
// on their writer, in the transaction that keeps the game, so a rating is
// never ahead of or behind the games kept.

#include "record/Rating.h"

#include <QString>
#include <functional>
#include <vector>

struct TRatedSeat {
    int Seat = 0;
    QString Account; // the account's id as text
    std::string Name;
    double Before = 0, After = 0;
    TSeatFigures Figures;
};

// The seats of game rated for their accounts (accounts[seat], empty for a
// guest or a computer), each account's rating before from ratingOf (its
// GuestRating when it has none). An account at two seats of one game is
// not rated by it; a game without a finished deal rates nobody.
std::vector<TRatedSeat> RateKeptGame(const TPlayedGame& game,
                                     const std::array<QString, 4>& accounts,
                                     const std::function<double(const QString&)>& ratingOf);
