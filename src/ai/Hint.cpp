/*
 * Asks a freshly seeded strong strategy for the one decision the phase calls for, and returns it
 * in a hint whose Kind tells which fields were filled.
 */
#include "ai/Hint.h"

#include "ai/StrongStrategy.h"

THint HintFor(const TPlayerView& view, TDealPhase phase, uint64_t seed) {
    TStrongStrategy strong(seed);
    THint hint;
    switch (phase) {
    case TDealPhase::Bidding:
        hint.Kind = THint::TKind::Bid;
        hint.Bid = strong.Bid(view);
        break;
    case TDealPhase::LayAway: {
        hint.Kind = THint::TKind::LayAway;
        const auto [first, second] = strong.LayAway(view);
        hint.First = first;
        hint.Second = second;
        break;
    }
    case TDealPhase::Play:
        hint.Kind = THint::TKind::Card;
        hint.Card = strong.ChooseCard(view);
        break;
    // Nothing is left to choose, so Kind stays None.
    case TDealPhase::Done:
        break;
    }
    return hint;
}
