#pragma once
// The words every part uses for what happens in a deal: a bid, a finished
// trick, and what one seat may know of the deal in play. The deal model
// (Deal.h) makes them, the shared-file copies and the game server carry
// them, and the computer players decide from a view alone.

#include "rules/Trick.h"

#include <array>
#include <cstdint>
#include <vector>

enum class TBid : uint8_t { None, Pass, Take, Solo };

// A finished trick as every player saw it.
struct TSeenTrick {
    int Leader = 0;
    TTrickCards Cards{}; // by player, slots 1..3
    int Winner = 0;
    int Points = 0; // the card points of the three cards

    bool operator==(const TSeenTrick&) const = default;
};

// What one seat may know of the deal in play: exactly what that player's own
// window shows or has shown, and nothing of the other hands.
struct TPlayerView {
    int Me = 0;     // 1..3
    int Dealer = 0; // 1..3
    int Pool = 0;   // pool units when the deal began

    // The bidding so far, by player (slot 0 unused): None while a player has
    // not chosen yet in this deal.
    std::array<TBid, 4> Bids{};
    int Taker = 0; // 0 while the bidding runs
    bool Solo = false;

    // This player's cards still in hand.
    std::vector<uint16_t> Hand;
    // The two talon cards: only in the taker's view, after taking and before
    // laying away. Nobody else ever sees them.
    std::vector<uint16_t> Talon;
    // The two cards this player laid away: only in the taker's view.
    std::vector<uint16_t> LaidAway;

    // The deal's finished tricks in order, then the trick on the table.
    std::vector<TSeenTrick> Tricks;
    int Leader = 0;             // who leads the trick on the table
    TTrickCards CurrentTrick{}; // cards on the table by player, 0 = not yet
    int SidePoints = 0;         // the points this player's window shows for its side

    // The card led to the trick on the table, 0 when this player leads.
    uint16_t Led() const { return Leader >= 1 && Leader <= 3 ? CurrentTrick[Leader] : 0; }

    bool operator==(const TPlayerView&) const = default;
};
