#pragma once
// What a player can work out from its view: the cards it cannot see, the
// classes each player has shown to lack by not following, how many cards
// each holds, and the points and pool so far. Cards are bits of a 64-bit
// mask by card code, so any card set can be counted.

#include "rules/SeatView.h"

#include <array>
#include <cstdint>

using TCodeMask = uint64_t;

constexpr TCodeMask CodeBit(uint16_t code) {
    return TCodeMask(1) << code;
}

template <typename Codes> TCodeMask CodeMaskOf(const Codes& codes) {
    TCodeMask mask = 0;
    for (uint16_t code : codes)
        mask |= CodeBit(code);
    return mask;
}

struct TKnowledge {
    TCodeMask Hand = 0;
    TCodeMask Played = 0;   // finished tricks and the trick on the table
    TCodeMask LaidAway = 0; // this player's own laid-away cards
    TCodeMask Talon = 0;    // seen by the taker before laying away
    TCodeMask Unseen = 0;   // cards of the deck this player cannot place
    // By player: bit (1 << class) for each class the player failed to follow.
    std::array<uint8_t, 4> Voids{};
    std::array<int, 4> CardsLeft{}; // cards in each player's hand now
    // Unseen cards in no hand: the talon while bidding, the taker's laid-away
    // cards for a defender.
    int HiddenCards = 0;
    int PoolNow = 0;
    // The taker's points from finished tricks (with the pool rule's extra
    // points), plus the laid-away cards when this player is the taker.
    int TakerPoints = 0;
    bool TakerTrick = false;
    bool DefenderTrick = false;

    bool IsVoid(int player, TCardClass c) const { return (Voids[player] >> c) & 1; }
};

TKnowledge Know(const TPlayerView& view);

// The deck the game is played with: the standard deck plus any other card
// this view shows, so an unusual card set is still counted sensibly.
TCodeMask DeckMaskFor(const TPlayerView& view);
