#pragma once
// One game as it was played at a table: who sat where, what they agreed on,
// every deal's deck and every move in order, how it ended, and the score
// rows it posted. Everything else (the hands, the talon, the tricks, the
// points) follows from the deck and the moves through the rules, so a game
// is kept, sent and checked in this form. Its text is a JSON object
// (GameRecordText.h, docs/game-record.md); GameRecordCheck.h replays it.

#include "rules/Deck.h"
#include "rules/SeatView.h"
#include "rules/TableFlow.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// The version of the record's text this program writes and reads.
inline constexpr int GameRecordVersion = 1;

struct TGamePlayer {
    std::string Name;
    // The computer's level ("random", "easy", "normal", "strong"); empty for a person.
    std::string Level;
    bool operator==(const TGamePlayer&) const = default;
};

// One move of a deal: a bid, the lay-away, a card, or a seat's OK of the
// finished trick.
struct TRecordMove {
    enum TKind : uint8_t { Bid, LayAway, Card, Ok };
    TKind Kind = Ok;
    int Seat = 0;
    TBid Choice = TBid::None; // a bid
    uint16_t First = 0;       // a card, or the first card laid away
    uint16_t Second = 0;      // the second card laid away
    bool operator==(const TRecordMove&) const = default;
};

struct TRecordDeal {
    int Dealer = 0; // 1..3
    TDeck Deck{};
    std::vector<TRecordMove> Moves;
    bool operator==(const TRecordDeal&) const = default;
};

struct TPlayedGame {
    // Where the game was kept (a server's game id); empty when nowhere.
    std::string Id;
    // When the game began and ended, in milliseconds since the epoch (UTC); 0 unknown.
    int64_t StartedMs = 0;
    int64_t EndedMs = 0;
    std::array<TGamePlayer, 4> Players{}; // seats 1..3
    // The table's options as a JSON object's text.
    std::string Options = "{}";
    // Who deals first and the pool's units then: seat 2 and none at a table;
    // a deal played apart (the match runner's) may begin otherwise.
    int FirstDealer = ::FirstDealer;
    int StartPool = 0;
    std::vector<TRecordDeal> Deals;
    // The seat whose leave ended the game; 0 when it ended otherwise (the
    // table was closed, the runner's games were done).
    int LeftSeat = 0;
    // The score rows the game posted, in order.
    std::vector<TScoreRow> Rows;
    bool operator==(const TPlayedGame&) const = default;
};
