#pragma once
// The one place where a computer player's strategy is asked for a move: its
// answer is checked against the moves the seat may make now, and one that
// breaks them is replaced by the fallback (a pass, the talon laid away as
// dealt, the first card allowed), so the game goes on. The headless player,
// the network player and the server's computers all ask here; each says in
// its own way that a strategy broke the rules (Violation).

#include "ai/Strategy.h"
#include "rules/TableFlow.h"

#include <cstdint>
#include <string>

struct TCheckedMove {
    TMove::TKind Kind = TMove::Bid;
    TBid Bid = TBid::None;
    // A lay-away: both cards; a card: First.
    uint16_t First = 0;
    uint16_t Second = 0;
    // Why the strategy's answer was not taken; empty when it was.
    std::string Violation;
};

// The move that allowed asks for (a bid, the lay-away or a card), as the
// strategy chooses it from view, or the fallback. allowed lists the bids or
// the cards, or says a lay-away is due; nothing else is asked here.
TCheckedMove AskStrategy(TStrategy& strategy, const TPlayerView& view,
                         const TAllowedMoves& allowed);
// The move given when the strategy's is not: a pass, the talon laid away as
// dealt (the last two of the hand and the talon), the first card allowed.
TCheckedMove FallbackMove(const TPlayerView& view, const TAllowedMoves& allowed);
