/*
 * Rates hands by fixed rules of thumb. BidStrength sums up a whole hand for the bidding, while
 * RankedLayAways scores every pair of cards by what laying it away gains and what the remaining
 * hand loses. The two scales are separate and their numbers cannot be compared.
 */
#include "ai/HandJudge.h"

#include "rules/Cards.h"

#include <algorithm>
#include <array>

namespace {

std::array<int, 5> ClassCounts(const std::vector<uint16_t>& cards) {
    std::array<int, 5> counts{};
    for (uint16_t card : cards)
        ++counts[ClassOf(card)];
    return counts;
}

bool Holds(const std::vector<uint16_t>& cards, uint16_t card) {
    return std::find(cards.begin(), cards.end(), card) != cards.end();
}

// What a card is worth in the hand that keeps it, in points alike.
double KeepValue(uint16_t card, const std::vector<uint16_t>& cards,
                 const std::array<int, 5>& counts) {
    // A plain ten shows the cases: 9 beside its own ace, 4 without it among three or more cards of
    // its suit, otherwise 1.
    const TCardClass c = ClassOf(card);
    if (c == ccTrump) return 12.0 + StrengthOf(card);
    if (c == ccNone) return 0.0;
    const int value = CardValueOf(card);
    const int suit = CardSuitOf(card);
    if (value == 1) return 15.0;
    if (value == 10)
        // A ten behind its own ace wins a trick later; alone it is lost.
        return Holds(cards, CardCode(1, suit)) ? 9.0 : counts[c] >= 3 ? 4.0 : 1.0;
    if (value == 13) return Holds(cards, CardCode(1, suit)) ? 3.0 : 1.5;
    return 0.5;
}

double LayAwayValue(uint16_t a, uint16_t b, const std::vector<uint16_t>& cards,
                    const std::array<int, 5>& counts) {
    double value =
        PointsOf(a) + PointsOf(b) - KeepValue(a, cards, counts) - KeepValue(b, cards, counts);
    std::array<int, 5> left = counts;
    --left[ClassOf(a)];
    --left[ClassOf(b)];
    // Only a suit the pair itself empties earns the bonus: two lone cards of different suits earn
    // 10, the only two of one suit 5, and a suit missing from the start nothing.
    for (TCardClass c : {ccSpades, ccClubs, ccHearts})
        if (counts[c] > 0 && left[c] == 0) value += 5.0;
    return value;
}

} // namespace

// Example: trumps of strength 12, 8, 3 and 2 count 2 + 1.5 + 1 + 1 = 5.5. All four spades add 1
// for the ace and 0.5 for the ten behind it. Clubs and hearts are empty, which adds 1 more, so the
// hand measures 8.
double BidStrength(const std::vector<uint16_t>& hand) {
    const std::array<int, 5> counts = ClassCounts(hand);
    double strength = 0.0;
    for (uint16_t card : hand) {
        const TCardClass c = ClassOf(card);
        if (c == ccTrump) {
            const int s = StrengthOf(card);
            strength += 1.0 + (s >= 11 ? 1.0 : s >= 7 ? 0.5 : 0.0);
        } else if (c != ccNone) {
            const int value = CardValueOf(card);
            if (value == 1)
                strength += 1.0;
            else if (value == 10 && Holds(hand, CardCode(1, CardSuitOf(card))))
                strength += 0.5;
        }
    }
    // Empty suits count only beside at least four trumps.
    if (counts[ccTrump] >= 4)
        for (TCardClass c : {ccSpades, ccClubs, ccHearts})
            if (counts[c] == 0) strength += 0.5;
    return strength;
}

std::vector<std::pair<uint16_t, uint16_t>> RankedLayAways(const std::vector<uint16_t>& cards,
                                                          std::size_t count) {
    const std::array<int, 5> counts = ClassCounts(cards);
    struct TScored {
        double Value;
        std::pair<uint16_t, uint16_t> Pair;
    };
    std::vector<TScored> scored;
    // Starting j after i takes each pair once and never a card with itself: ten cards give 45
    // pairs.
    for (std::size_t i = 0; i < cards.size(); ++i)
        for (std::size_t j = i + 1; j < cards.size(); ++j)
            scored.push_back(
                {LayAwayValue(cards[i], cards[j], cards, counts), {cards[i], cards[j]}});
    // Stable, so equal values keep the order of the cards: the same cards
    // give the same choice.
    std::stable_sort(scored.begin(), scored.end(),
                     [](const TScored& x, const TScored& y) { return x.Value > y.Value; });
    std::vector<std::pair<uint16_t, uint16_t>> pairs;
    for (std::size_t i = 0; i < scored.size() && i < count; ++i)
        pairs.push_back(scored[i].Pair);
    return pairs;
}

// Needs at least two cards; with fewer there is no pair and front() would read an empty list.
std::pair<uint16_t, uint16_t> HeuristicLayAway(const std::vector<uint16_t>& cards) {
    return RankedLayAways(cards, 1).front();
}
