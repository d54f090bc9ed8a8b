/*
 * Turns what a seat may do now into one TCheckedMove. AskStrategy looks at the allowed moves in a
 * fixed order, bids, then the lay-away, then cards, and puts just that one question to the
 * strategy. An answer that fails its check goes through Fallen, which takes the move of
 * FallbackMove and adds the reason, so a caller can tell a replaced move by its non-empty
 * Violation.
 */
#include "ai/CheckedMove.h"

#include <algorithm>

namespace {

template <typename T> bool Holds(const std::vector<T>& list, T value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

// The hand and the talon together: the cards a lay-away is made of.
std::vector<uint16_t> TenCards(const TPlayerView& view) {
    // The talon goes in behind the hand, because FallbackMove takes the last two of this list as
    // the talon.
    std::vector<uint16_t> ten = view.Hand;
    ten.insert(ten.end(), view.Talon.begin(), view.Talon.end());
    return ten;
}

TCheckedMove BidMove(TBid bid) {
    TCheckedMove move;
    move.Kind = TMove::Bid;
    move.Bid = bid;
    return move;
}

TCheckedMove CardsMove(TMove::TKind kind, uint16_t first, uint16_t second = 0) {
    TCheckedMove move;
    move.Kind = kind;
    move.First = first;
    move.Second = second;
    return move;
}

TCheckedMove Fallen(const TPlayerView& view, const TAllowedMoves& allowed, std::string why) {
    TCheckedMove move = FallbackMove(view, allowed);
    move.Violation = std::move(why);
    return move;
}

} // namespace

// Tests the allowed moves in the same order as AskStrategy, so the replacement is of the kind that
// was asked for.
TCheckedMove FallbackMove(const TPlayerView& view, const TAllowedMoves& allowed) {
    if (!allowed.Bids.empty()) return BidMove(TBid::Pass);
    if (allowed.LayAway) {
        const std::vector<uint16_t> ten = TenCards(view);
        // The game goes on with the talon as dealt.
        if (ten.size() >= 2) return CardsMove(TMove::LayAway, ten[ten.size() - 2], ten.back());
        // With fewer than two cards there is no pair to take, so both codes are 0.
        return CardsMove(TMove::LayAway, 0);
    }
    return CardsMove(TMove::Card, allowed.Cards.empty() ? uint16_t(0) : allowed.Cards.front());
}

TCheckedMove AskStrategy(TStrategy& strategy, const TPlayerView& view,
                         const TAllowedMoves& allowed) {
    if (!allowed.Bids.empty()) {
        const TBid bid = strategy.Bid(view);
        if (!Holds(allowed.Bids, bid)) return Fallen(view, allowed, "the strategy made no bid");
        return BidMove(bid);
    }
    if (allowed.LayAway) {
        const auto [first, second] = strategy.LayAway(view);
        const std::vector<uint16_t> ten = TenCards(view);
        // One card named twice would pass both membership tests, so the two are compared with each
        // other first.
        if (first == second || !Holds(ten, first) || !Holds(ten, second))
            return Fallen(view, allowed, "the strategy laid away an impossible pair of cards");
        return CardsMove(TMove::LayAway, first, second);
    }
    // A strategy reads its hand for a card; with none allowed there is
    // nothing to ask it.
    if (allowed.Cards.empty()) return Fallen(view, allowed, "no card may be played");
    const uint16_t card = strategy.ChooseCard(view);
    if (!Holds(allowed.Cards, card))
        return Fallen(view, allowed,
                      "the strategy chose card " + std::to_string(card) +
                          ", which may not be played");
    return CardsMove(TMove::Card, card);
}
