#pragma once
// The game a table played, taken from its log (TableStore.h) as the game
// record (PlayedGame.h) that the store keeps once the game is over: who sat
// where, every deal's deck, every accepted move in order, how it ended, and
// the rows the rules post for it. The store makes it on its writer's thread
// from the log it has just written, so keeping a game costs the event loop
// nothing and the server holds no copy of a log.
//
// A game's id is random (GameIdBits bits from the system's secure source):
// one id tells nothing of another, so the link of a finished game, which
// anyone may open, leads to no game still in play.

#include "record/PlayedGame.h"
#include "server/KeptGames.h"
#include "server/TableStore.h"

#include <QString>
#include <string>

inline constexpr int GameIdBits = 80;

// A new game id: 20 lower-case hex digits.
QString NewGameId();
// Whether text has the form of a game id (so a request's path can be checked
// before any lookup).
bool IsGameId(const QString& text);

// A game kept: its record and what a list of games shows of it.
struct TKeptGame {
    TPlayedGame Game;
    TGameSummary Summary;
    // The SHA-256 of each person's seat token (empty for a computer), for
    // the list of a seat's games.
    std::array<QByteArray, 4> TokenHashes;
    QByteArray Text; // the record (GameRecordText.h)
};

// The game of table's log, ended at endedMs; false with why when the log
// holds no game (no deal was dealt) or the rules refuse it.
bool KeptGameOf(const TStoredTable& table, int64_t endedMs, TKeptGame& kept, std::string& why);

// The first moment (ms since the epoch) whose games of guests are kept, at
// nowMs with keepDays days kept.
int64_t GuestGamesKeptFrom(int64_t nowMs, int keepDays);
