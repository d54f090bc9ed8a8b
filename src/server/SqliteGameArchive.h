#pragma once
// The kept games in the SQLite store (GameArchive.h): written by the store's
// writer in the transaction of the write that ends a game, read on
// connections of their own (SqliteListGames and SqliteReadGame).

#include "server/KeptGames.h"

#include <QByteArray>
#include <QString>
#include <cstdint>

struct sqlite3;

// Keeps the game of the table code from its log, once; a table whose log
// holds no game keeps nothing. False with why only when the database fails.
bool SqliteKeepGame(sqlite3* db, const QByteArray& code, int64_t endedMs, QString& error);
// The seat of table code was taken by account (0: a guest or a computer).
bool SqliteSeatAccount(sqlite3* db, const QByteArray& code, int seat, int64_t account,
                       QString& error);
// Removes the games that ended before keepFromMs and have no player with an account.
bool SqlitePruneGames(sqlite3* db, int64_t keepFromMs, QString& error);
// The account's games are kept as guests' games from now on.
bool SqliteForgetAccount(sqlite3* db, const QByteArray& account, QString& error);
// The games the query asks for, read on a connection of their own to the
// database at path; false with why when it cannot be read.
bool SqliteListGames(const QString& path, const TGameQuery& query, std::vector<TGameSummary>& games,
                     QString& error);
// The record of game id; found is false when there is none.
bool SqliteReadGame(const QString& path, const QString& id, QByteArray& record, bool& found,
                    QString& error);
