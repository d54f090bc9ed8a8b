#pragma once
// The text of a played game: one JSON object (docs/game-record.md). Reading
// takes apart what a record says and checks its form (fields, types, ranges,
// sizes); whether the moves obey the rules is GameRecordCheck.h's question.

#include "record/PlayedGame.h"

#include <QByteArray>
#include <string>

// The largest record read, and the most deals and moves in one: far above
// any game played, far below what could hurt the reader.
inline constexpr qsizetype MaxGameRecordBytes = 8 * 1024 * 1024;
inline constexpr int MaxRecordDeals = 5000;
inline constexpr int MaxRecordMoves = 200; // per deal: 3 bids, a lay-away, 24 cards, 24 OKs

// The record as compact JSON text, ending in a newline.
QByteArray GameRecordText(const TPlayedGame& game);

// Reads a record; false with why (naming the field and the deal and move
// where it breaks), and then game is unspecified.
bool ReadGameRecord(const QByteArray& text, TPlayedGame& game, std::string& problem);

// The name of a bid in a record ("pass", "take", "solo"); empty for None.
const char* RecordBidName(TBid bid);
