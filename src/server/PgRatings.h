#pragma once
// The ratings in the PostgreSQL store (RatedGame.h): written in the
// transaction that keeps a game (PgGameArchive.cpp).

#include "record/PlayedGame.h"
#include "server/PgConnection.h"

#include <cstdint>
#include <string>

// Rates the game just kept as id for the accounts at its seats (their
// rows in voru.game_players); false with why when the database fails.
bool PgRateGame(TPgConnection& db, const TPlayedGame& game, const std::string& id, int64_t endedMs,
                std::string& error);
