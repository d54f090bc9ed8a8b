#pragma once
// Whole deals played by computer players alone, through the rules' deal
// model: the match runner and the tests play this way, with no game file.

#include "ai/Strategy.h"
#include "rules/Deal.h"

#include <array>

// Plays deal to its end with one strategy per player (slot 0 unused). Each
// player decides from its own view, and every answer goes through the model;
// an answer the model refuses throws std::logic_error with the refusal.
void PlayDeal(TDeal& deal, const std::array<TStrategy*, 4>& strategies);
