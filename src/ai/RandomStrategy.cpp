/*
 * Draws each choice from one generator that moves on with every draw, so repeating a run takes the
 * same seed and the same order of calls.
 */
#include "ai/RandomStrategy.h"

TBid TRandomStrategy::Bid(const TPlayerView&) {
    return std::uniform_int_distribution<int>(0, 2)(Gen) == 0 ? TBid::Take : TBid::Pass;
}

std::pair<uint16_t, uint16_t> TRandomStrategy::LayAway(const TPlayerView& view) {
    std::vector<uint16_t> cards = view.Hand;
    cards.insert(cards.end(), view.Talon.begin(), view.Talon.end());
    // Every pair equally likely: the second is drawn from the cards left
    // after the first.
    const std::size_t first = std::uniform_int_distribution<std::size_t>(0, cards.size() - 1)(Gen);
    std::size_t second = std::uniform_int_distribution<std::size_t>(0, cards.size() - 2)(Gen);
    // Steps over the first card's place: with first at 3, a drawn 3 becomes 4 and a 2 stays.
    if (second >= first) ++second;
    return {cards[first], cards[second]};
}

uint16_t TRandomStrategy::ChooseCard(const TPlayerView& view) {
    const std::vector<uint16_t> legal = LegalCards(view.Hand, view.Led());
    return legal[std::uniform_int_distribution<std::size_t>(0, legal.size() - 1)(Gen)];
}
