/*
 * Plays by simple rules on the player's own view, without any search. Weakest and Strongest rank
 * cards for both the lay-away and the play. The generator is used by ChooseCard alone, so the bid
 * and the lay-away follow from the cards.
 */
#include "ai/EasyStrategy.h"

#include "ai/HandJudge.h"

#include <algorithm>

namespace {

// One card in this many is a careless one.
constexpr uint64_t MistakeOneIn = 4;

// Fewest points come first, then plain cards before trumps, then lower strength. The list must not
// be empty.
uint16_t Weakest(const std::vector<uint16_t>& cards) {
    return *std::min_element(cards.begin(), cards.end(), [](uint16_t a, uint16_t b) {
        if (PointsOf(a) != PointsOf(b)) return PointsOf(a) < PointsOf(b);
        if (IsTrump(a) != IsTrump(b)) return !IsTrump(a);
        return StrengthOf(a) < StrengthOf(b);
    });
}

uint16_t Strongest(const std::vector<uint16_t>& cards) {
    return *std::max_element(cards.begin(), cards.end(), [](uint16_t a, uint16_t b) {
        if (IsTrump(a) != IsTrump(b)) return !IsTrump(a);
        return StrengthOf(a) < StrengthOf(b);
    });
}

} // namespace

TBid TEasyStrategy::Bid(const TPlayerView& view) {
    return BidStrength(view.Hand) >= TakeStrength - 0.5 ? TBid::Take : TBid::Pass;
}

std::pair<uint16_t, uint16_t> TEasyStrategy::LayAway(const TPlayerView& view) {
    std::vector<uint16_t> cards = view.Hand;
    cards.insert(cards.end(), view.Talon.begin(), view.Talon.end());
    const uint16_t first = Weakest(cards);
    // The first card is removed from the copy so the second choice cannot be the same card.
    cards.erase(std::find(cards.begin(), cards.end(), first));
    return {first, Weakest(cards)};
}

uint16_t TEasyStrategy::ChooseCard(const TPlayerView& view) {
    const std::vector<uint16_t> legal = LegalCards(view.Hand, view.Led());
    // Even a careless card is drawn from the legal ones.
    if (Gen() % MistakeOneIn == 0) return legal[Gen() % legal.size()];
    if (view.Led() == 0) return Strongest(legal);
    TTrickCards trick = view.CurrentTrick;
    std::vector<uint16_t> winners;
    for (uint16_t card : legal) {
        // Each card is tried in this player's slot; winning here means beating the cards played so
        // far, not those still to come.
        trick[view.Me] = card;
        if (TrickWinner(trick, view.Leader) == view.Me) winners.push_back(card);
    }
    return winners.empty() ? Weakest(legal) : Strongest(winners);
}
