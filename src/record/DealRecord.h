#pragma once
// One deal played apart from any table (the match runner's), kept as a game
// of that one deal: its dealer and pool as it began, its deck, its moves in
// order with every seat's OK after each trick, and its row.

#include "record/PlayedGame.h"
#include "rules/Deal.h"

// The game of deal, played to its end, with players in seats 1..3.
TPlayedGame PlayedGameOfDeal(const TDeal& deal, const std::array<TGamePlayer, 4>& players);
