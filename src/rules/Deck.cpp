/*
 * Cuts a deck into hands and talon by position, shuffles card sets into decks, and checks a deck
 * against its card set. The ShuffledDeck overloads all end in ShuffledBy, which takes its random
 * numbers from a caller's function or a generator, and in DeckOf, which fits the result to the
 * deck's size.
 */
#include "rules/Deck.h"

#include <algorithm>

std::vector<uint16_t> HandOf(const TDeck& deck, int player) {
    if (player < 1 || player > 3) return {};
    const auto first = deck.begin() + FirstHandPosition(player);
    return {first, first + HandCards};
}

std::vector<uint16_t> TalonOf(const TDeck& deck) {
    return {deck.begin() + FirstTalonPosition, deck.end()};
}

namespace {
std::vector<uint16_t> ShuffledBy(std::vector<uint16_t> cards,
                                 const std::function<uint64_t(uint64_t)>& draw) {
    // Fisher-Yates from the back.
    for (std::size_t i = cards.size(); i > 1; --i) {
        // The remainder keeps j within 0 to i - 1 whatever draw returns. A card may stay where it
        // is, and 26 cards take 25 draws.
        const std::size_t j = std::size_t(draw(uint64_t(i)) % uint64_t(i));
        std::swap(cards[i - 1], cards[j]);
    }
    return cards;
}

// A longer list is cut off; a shorter one leaves zeros at the end, which DeckProblem reports as no
// card.
TDeck DeckOf(const std::vector<uint16_t>& cards) {
    TDeck deck{};
    std::copy_n(cards.begin(), std::min<std::size_t>(cards.size(), deck.size()), deck.begin());
    return deck;
}
} // namespace

std::vector<uint16_t> Shuffled(std::vector<uint16_t> cards, TShuffleGenerator& gen) {
    return ShuffledBy(std::move(cards), [&gen](uint64_t n) { return gen() % n; });
}

std::vector<uint16_t> StandardCardSet() {
    return {StandardDeck.begin(), StandardDeck.end()};
}

TDeck ShuffledDeck(TShuffleGenerator& gen) {
    return ShuffledDeck(StandardCardSet(), gen);
}

TDeck ShuffledDeck(const std::vector<uint16_t>& cardSet, TShuffleGenerator& gen) {
    return DeckOf(Shuffled(cardSet, gen));
}

TDeck ShuffledDeck(const std::vector<uint16_t>& cardSet,
                   const std::function<uint64_t(uint64_t)>& draw) {
    return DeckOf(ShuffledBy(cardSet, draw));
}

// Sorting copies puts equal codes side by side and lets the last comparison ignore the order of
// the deal. A set of another size also fails there.
std::string DeckProblem(const TDeck& deck, const std::vector<uint16_t>& cardSet) {
    std::vector<uint16_t> dealt(deck.begin(), deck.end());
    std::vector<uint16_t> set = cardSet;
    std::sort(dealt.begin(), dealt.end());
    std::sort(set.begin(), set.end());
    for (uint16_t code : dealt)
        if (!IsCardCode(code))
            return "the deck holds " + std::to_string(code) + ", which is no card";
    if (std::adjacent_find(dealt.begin(), dealt.end()) != dealt.end())
        return "the deck holds card " +
               std::to_string(*std::adjacent_find(dealt.begin(), dealt.end())) + " twice";
    if (dealt != set) return "the deck holds cards that are not in the card set";
    return {};
}
