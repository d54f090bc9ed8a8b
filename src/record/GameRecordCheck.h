#pragma once
// A played game checked against the rules: every deal dealt by the seat
// whose turn it was to deal, from a deck of 26 different cards, and every
// move given to the table's flow (TableFlow.h) and the deal model in order,
// as the table that played it did. The rows the replay posts must be the
// rows the record names.

#include "record/PlayedGame.h"

#include <optional>
#include <string>
#include <vector>

struct TGameCheck {
    bool Ok = false;
    // Where and why the record breaks the rules ("deal 3, move 14 (seat 2,
    // card 17): ..."); empty when it does not.
    std::string Problem;
    // The rows the replay posted and each seat's total after them.
    std::vector<TScoreRow> Rows;
    std::array<int, 4> Totals{};
    // Deals dealt; those passed by all three; the deal the game stopped in
    // unfinished (0 when none was).
    int Deals = 0;
    int PassedDeals = 0;
    bool LastDealUnfinished = false;
};

TGameCheck CheckPlayedGame(const TPlayedGame& game);

// The table flow with the game replayed up to deal (from 1) and moves of it
// (the deal freshly dealt for moves 0); null with why when the record breaks
// the rules before that point. For a replay shown move by move.
std::optional<TTableFlow> FlowAt(const TPlayedGame& game, int deal, int moves,
                                 std::string& problem);
