// The order a hand is sorted in for its player: the game's own, from the
// card tables.

#include "rules/Cards.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <random>

TEST(CardOrder, AnyHandSortsIntoTheDecksOrderTrumpsFirstThenEachGroupByRank) {
    std::mt19937 random(7);
    for (int round = 0; round < 50; ++round) {
        std::vector<uint16_t> deck(StandardDeck.begin(), StandardDeck.end());
        std::shuffle(deck.begin(), deck.end(), random);
        std::vector<uint16_t> hand(deck.begin(), deck.begin() + 10);
        SortInGameOrder(hand);
        // The standard deck lists the trumps from the highest, then spades,
        // clubs and hearts from the strongest: a sorted hand keeps that order.
        std::vector<uint16_t> expected;
        for (uint16_t code : StandardDeck)
            if (std::find(deck.begin(), deck.begin() + 10, code) != deck.begin() + 10)
                expected.push_back(code);
        EXPECT_EQ(hand, expected);
    }
    // Named cards: the queen of clubs leads, the nine of hearts comes last.
    std::vector<uint16_t> hand{CardCode(9, 3), CardCode(1, 0), CardCode(12, 2), CardCode(7, 1),
                               CardCode(10, 2)};
    SortInGameOrder(hand);
    EXPECT_EQ(hand, (std::vector<uint16_t>{CardCode(12, 2), CardCode(7, 1), CardCode(1, 0),
                                           CardCode(10, 2), CardCode(9, 3)}));
    // A code outside the deck goes last rather than among the cards.
    std::vector<uint16_t> odd{CardCode(2, 0), CardCode(12, 2)};
    SortInGameOrder(odd);
    EXPECT_EQ(odd, (std::vector<uint16_t>{CardCode(12, 2), CardCode(2, 0)}));
}
