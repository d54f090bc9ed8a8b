// Every level plays only what the rules allow (the deal model refuses any
// other move), and a seed repeats its decisions.

#include "DealHelpers.h"

#include <gtest/gtest.h>

namespace {

// The search is the slow one; fewer deals keep a sanitized build quick.
int DealsFor(TLevel level) {
    return level == TLevel::Strong ? 8 : 200;
}

TEST(Levels, EveryLevelMakesOnlyLegalMoves) {
    for (TLevel level : AllLevels) {
        SCOPED_TRACE(LevelName(level));
        int taken = 0;
        for (int i = 0; i < DealsFor(level); ++i) {
            std::mt19937_64 gen(uint64_t(1000 + i));
            TDealState deal(ShuffledDeck(gen), i % 3 + 1, i % 3);
            ASSERT_NO_THROW(PlayWithLevel(deal, level, uint64_t(i)));
            ASSERT_EQ(deal.Phase(), TDealPhase::Done);
            if (!deal.AllPassed()) ++taken;
        }
        // Every level takes some deals, so its lay-away and card play were
        // checked too.
        EXPECT_GT(taken, 0);
    }
}

TEST(Levels, ASeedRepeatsItsDecisions) {
    for (TLevel level : AllLevels) {
        SCOPED_TRACE(LevelName(level));
        for (int i = 0; i < DealsFor(level) / 2; ++i) {
            std::mt19937_64 gen(uint64_t(77 + i));
            const TDeck deck = ShuffledDeck(gen);
            TDealState first(deck, 2, 1), second(deck, 2, 1);
            PlayWithLevel(first, level, uint64_t(i));
            PlayWithLevel(second, level, uint64_t(i));
            EXPECT_EQ(MovesOf(first), MovesOf(second));
        }
    }
}

TEST(Levels, NamesRoundTrip) {
    for (TLevel level : AllLevels) {
        TLevel parsed = TLevel::Random;
        ASSERT_TRUE(ParseLevel(LevelName(level), parsed));
        EXPECT_EQ(parsed, level);
    }
    TLevel untouched = TLevel::Easy;
    EXPECT_FALSE(ParseLevel("hard", untouched));
    EXPECT_EQ(untouched, TLevel::Easy);
}

} // namespace
