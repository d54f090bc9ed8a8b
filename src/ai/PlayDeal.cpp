/*
 * Drives a deal to its end one move at a time: the player to move answers from its own view, and
 * the deal applies that answer before the next player is asked.
 */
#include "ai/PlayDeal.h"

#include <stdexcept>
#include <string>

namespace {

TMove AskFor(const TDeal& deal, TStrategy& strategy) {
    const int p = deal.ToMove();
    const TPlayerView view = deal.ViewFor(p);
    switch (deal.Phase()) {
    case TDealPhase::Bidding:
        return TMove::MakeBid(p, strategy.Bid(view));
    case TDealPhase::LayAway: {
        const auto [first, second] = strategy.LayAway(view);
        return TMove::MakeLayAway(p, first, second);
    }
    case TDealPhase::Play:
    // Done does not get this far, because the loop in PlayDeal ends first.
    case TDealPhase::Done:
        break;
    }
    return TMove::MakeCard(p, strategy.ChooseCard(view));
}

} // namespace

// Slot 0 may be null; the other strategies stay the caller's to delete.
void PlayDeal(TDeal& deal, const std::array<TStrategy*, 4>& strategies) {
    while (deal.Phase() != TDealPhase::Done) {
        const TMove move = AskFor(deal, *strategies[std::size_t(deal.ToMove())]);
        const std::string refusal = deal.Apply(move);
        if (!refusal.empty())
            throw std::logic_error("a computer player's move was refused: " + refusal);
    }
}
