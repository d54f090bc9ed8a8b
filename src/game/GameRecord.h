#pragma once
// The one record of the shared game file, byte for byte as it lies on disk.
// All numbers are little-endian; the layout is checked at compile time.

#include "platform/Arrays.h"
#include "rules/Cards.h"

#include <bit>
#include <cstddef>
#include <cstdint>

static_assert(std::endian::native == std::endian::little,
              "the game record is read and written as little-endian memory");

enum TAction : uint8_t {
    actJoined = 0,
    actIdle = 1,
    actLeft = 2,
    actNewDeal = 3,
    actDealt = 4,
    actTaken = 5,
    actNextChoice = 6,
    actTurn = 7,
    actTrickDone = 8,
};
constexpr int ActionCount = 9;

constexpr int MaxNameLength = 25;

// A length byte, then 25 character bytes; only the first Length count.
struct TPlayerName {
    uint8_t Length;
    char Chars[MaxNameLength];
};
static_assert(sizeof(TPlayerName) == 26);

struct TGameRecord {
    uint16_t Players;
    uint16_t Active;
    TArray<TAction, 1, 3> Actions;
    TArray<TPlayerName, 1, 3> Names;
    uint8_t Padding1;
    uint16_t Dealer;
    uint16_t Leader;
    TArray<uint16_t, 1, DeckCards> Deck;
    uint16_t Pool;
    TArray<uint16_t, 0, 3> Trick;
    uint16_t Taker;
    uint16_t TakerPoints;
    uint16_t DefenderPoints;
    uint16_t Confirms;
    // Booleans are kept as bytes: a file may hold any value in them.
    uint8_t Solo;
    uint8_t DefenderTrick;
    uint8_t TakerTrick;
    uint8_t Padding2;
};

constexpr std::size_t GameRecordSize = 164;
static_assert(sizeof(TGameRecord) == GameRecordSize);
static_assert(offsetof(TGameRecord, Players) == 0);
static_assert(offsetof(TGameRecord, Active) == 2);
static_assert(offsetof(TGameRecord, Actions) == 4);
static_assert(offsetof(TGameRecord, Names) == 7);
static_assert(offsetof(TGameRecord, Padding1) == 85);
static_assert(offsetof(TGameRecord, Dealer) == 86);
static_assert(offsetof(TGameRecord, Leader) == 88);
static_assert(offsetof(TGameRecord, Deck) == 90);
static_assert(offsetof(TGameRecord, Pool) == 142);
static_assert(offsetof(TGameRecord, Trick) == 144);
static_assert(offsetof(TGameRecord, Taker) == 152);
static_assert(offsetof(TGameRecord, TakerPoints) == 154);
static_assert(offsetof(TGameRecord, DefenderPoints) == 156);
static_assert(offsetof(TGameRecord, Confirms) == 158);
static_assert(offsetof(TGameRecord, Solo) == 160);
static_assert(offsetof(TGameRecord, DefenderTrick) == 161);
static_assert(offsetof(TGameRecord, TakerTrick) == 162);
static_assert(offsetof(TGameRecord, Padding2) == 163);

// A player has left: the leaving copy (or one on its behalf) wrote actLeft
// into every entry of an emptied record. The one test of it.
inline bool LeaveWasPosted(const TGameRecord& rec) {
    for (int n = 1; n <= 3; ++n)
        if (rec.Actions[n] == actLeft) return true;
    return false;
}

// No game to move in: fewer than three players, or a leave was posted.
inline bool GameHasEnded(const TGameRecord& rec) {
    return rec.Players < 3 || LeaveWasPosted(rec);
}
