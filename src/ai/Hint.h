#pragma once
// A hint for the person at the table: what the searching player would
// choose in that person's place, from that person's view alone.

#include "rules/Deal.h"
#include "rules/SeatView.h"

#include <cstdint>

struct THint {
    enum class TKind : uint8_t { None, Bid, LayAway, Card };
    TKind Kind = TKind::None; // None: nothing to choose in this phase
    TBid Bid = TBid::None;    // a bid
    uint16_t First = 0;       // a lay-away: its two cards
    uint16_t Second = 0;
    uint16_t Card = 0; // a card to play

    bool operator==(const THint&) const = default;
};

// Exactly what the searching player seeded with seed chooses for view in
// phase (bidding, laying away or playing), which must be the phase of the
// view's own deal with the view's player to move. It sees nothing but view.
THint HintFor(const TPlayerView& view, TDealPhase phase, uint64_t seed);
