#pragma once
// The ratings in the SQLite store (RatedGame.h): written by the store's
// writer in the transaction that keeps a game, read on connections of
// their own.

#include "record/PlayedGame.h"
#include "server/KeptRatings.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <vector>

struct sqlite3;

// Rates the game just kept as id for the accounts at its seats (their
// rows in game_players); false with why only when the database fails.
bool SqliteRateGame(sqlite3* db, const TPlayedGame& game, const QByteArray& id, int64_t endedMs,
                    QString& error);
// The account's rating and its course are gone.
bool SqliteForgetRating(sqlite3* db, const QByteArray& account, QString& error);
// The leaderboard's first limit rows and a player's page, read on a
// connection of their own to the database at path.
bool SqliteListRatings(const QString& path, int limit, std::vector<TRatedPlayer>& players,
                       QString& error);
bool SqliteReadRating(const QString& path, const QString& name, TPlayerRating& player, bool& found,
                      QString& error);
