// The taker's exchange with the talon: swaps of hand cards with the two
// places, what the hand and the places hold after each, and the swaps that
// are refused.

#include "rules/TalonExchange.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <utility>
#include <vector>

namespace {

const std::vector<uint16_t> Hand8 = {5, 9, 13, 17, 21, 25, 29, 33};
const std::vector<uint16_t> Talon2 = {1, 3};

struct TExchangeCase {
    const char* Name;
    std::vector<std::pair<uint16_t, int>> Swaps; // card, place
    std::vector<bool> Taken;                     // each swap taken
    uint16_t Place0, Place1;
    std::vector<uint16_t> Hand;
};

// clang-format off
const TExchangeCase ExchangeCases[] = {
    {"none", {}, {}, 1, 3, Hand8},
    {"one card into the first place", {{13, 0}}, {true}, 13, 3, {5, 9, 17, 21, 25, 29, 33, 1}},
    {"one card into the second place", {{33, 1}}, {true}, 1, 33, {5, 9, 13, 17, 21, 25, 29, 3}},
    {"both places", {{5, 0}, {9, 1}}, {true, true}, 5, 9, {13, 17, 21, 25, 29, 33, 1, 3}},
    {"a talon card back into its place", {{13, 0}, {1, 0}}, {true, true}, 1, 3, Hand8},
    {"a talon card into the other place", {{13, 0}, {1, 1}}, {true, true}, 13, 1,
     {5, 9, 17, 21, 25, 29, 33, 3}},
    {"a card in a place is not in the hand", {{3, 0}}, {false}, 1, 3, Hand8},
    {"a card of nobody's", {{2, 0}}, {false}, 1, 3, Hand8},
    {"no third place", {{5, 2}, {5, -1}}, {false, false}, 1, 3, Hand8},
};
// clang-format on

class TalonExchange : public ::testing::TestWithParam<TExchangeCase> {};

TEST_P(TalonExchange, SwapsHandCardsWithThePlaces) {
    const TExchangeCase& c = GetParam();
    TTalonExchange exchange;
    exchange.Begin(Hand8, Talon2);
    ASSERT_TRUE(exchange.Running());
    for (std::size_t i = 0; i < c.Swaps.size(); ++i)
        EXPECT_EQ(exchange.Swap(c.Swaps[i].first, c.Swaps[i].second), c.Taken[i]) << i;
    EXPECT_EQ(exchange.Place(0), c.Place0);
    EXPECT_EQ(exchange.Place(1), c.Place1);
    EXPECT_EQ(exchange.Hand(), c.Hand);
    // Whatever was swapped, the exchange holds the same ten cards.
    EXPECT_TRUE(exchange.Holds(Hand8, Talon2));
    EXPECT_FALSE(exchange.Holds(Hand8, {1, 2}));
}

INSTANTIATE_TEST_SUITE_P(Swaps, TalonExchange, ::testing::ValuesIn(ExchangeCases),
                         [](const auto& info) {
                             std::string name;
                             for (const char* p = info.param.Name; *p; ++p)
                                 if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
                             return name;
                         });

TEST(TalonExchangeEnded, HoldsNothingAndTakesNoSwap) {
    TTalonExchange exchange;
    EXPECT_FALSE(exchange.Running());
    EXPECT_FALSE(exchange.Swap(5, 0));
    exchange.Begin(Hand8, Talon2);
    exchange.End();
    EXPECT_FALSE(exchange.Running());
    EXPECT_FALSE(exchange.Swap(5, 0));
    EXPECT_EQ(exchange.Place(0), 0);
    EXPECT_TRUE(exchange.Hand().empty());
    EXPECT_FALSE(exchange.Holds(Hand8, Talon2));
    // A talon that is not two cards starts no exchange.
    exchange.Begin(Hand8, {1});
    EXPECT_FALSE(exchange.Running());
}

} // namespace
