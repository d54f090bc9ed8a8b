// Every level plays only what the rules allow (the deal model refuses any
// other move), and a seed repeats its decisions.

#include "DealHelpers.h"
#include "ai/PlayDeal.h"
#include "ai/StrongRef2Strategy.h"
#include "ai/StrongRefStrategy.h"
#include "ai/StrongStrategy.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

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
            TDeal deal(DeckOfSeed(uint64_t(1000 + i)), i % 3 + 1, i % 3);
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
            const TDeck deck = DeckOfSeed(uint64_t(77 + i));
            TDeal first(deck, 2, 1), second(deck, 2, 1);
            PlayWithLevel(first, level, uint64_t(i));
            PlayWithLevel(second, level, uint64_t(i));
            EXPECT_EQ(MovesOf(first), MovesOf(second));
        }
    }
}

// A server gives a strong seat's search memory back after each decision;
// the next decision maps it anew and must be the one it would have been.
class TReleasingStrong : public TStrategy {
  public:
    TReleasingStrong(uint64_t seed, TSearchBudget budget) : Strong(seed, budget) {}
    TBid Bid(const TPlayerView& view) override { return Released(Strong.Bid(view)); }
    std::pair<uint16_t, uint16_t> LayAway(const TPlayerView& view) override {
        return Released(Strong.LayAway(view));
    }
    uint16_t ChooseCard(const TPlayerView& view) override {
        return Released(Strong.ChooseCard(view));
    }

  private:
    template <class T> T Released(T choice) {
        Strong.ReleaseMemory();
        return choice;
    }
    TStrongStrategy Strong;
};

TEST(Levels, StrongDecidesAlikeWhenItsSearchMemoryIsGivenBackAfterEachDecision) {
    // A small budget keeps it quick; a small table, where the entries of
    // earlier decisions are met often, is where a fresh one could differ.
    TSearchBudget budget{2, 4, 20000, 100000, 12};
    budget.EarlyMinSamples = 2;
    budget.EarlyNodes = 20000;
    budget.EarlyHardNodes = 100000;
    for (int i = 0; i < 4; ++i) {
        const TDeck deck = DeckOfSeed(uint64_t(900 + i));
        TDeal kept(deck, i % 3 + 1, 0), released(deck, i % 3 + 1, 0);
        TStrongStrategy k1(11, budget), k2(12, budget), k3(13, budget);
        TReleasingStrong r1(11, budget), r2(12, budget), r3(13, budget);
        PlayDeal(kept, {nullptr, &k1, &k2, &k3});
        PlayDeal(released, {nullptr, &r1, &r2, &r3});
        EXPECT_EQ(MovesOf(kept), MovesOf(released));
    }
}

TEST(Levels, TheFrozenReferencesMakeOnlyLegalMovesAndRepeatThemselves) {
    // Small budgets: what is checked is the rules and the seed, not the play.
    using TMaker = std::unique_ptr<TStrategy> (*)(uint64_t);
    const std::pair<const char*, TMaker> references[] = {
        {"strong-ref",
         [](uint64_t seed) -> std::unique_ptr<TStrategy> {
             return std::make_unique<TStrongRefStrategy>(seed,
                                                         TSearchBudget{1, 2, 5000, 50000, 12});
         }},
        {"strong-ref2",
         [](uint64_t seed) -> std::unique_ptr<TStrategy> {
             return std::make_unique<TStrongRef2Strategy>(
                 seed, TSearchBudget{1, 2, 5000, 50000, 12, 1, 20000, 60000, 6, 1, 20000, 60000});
         }},
    };
    for (const auto& [name, make] : references) {
        SCOPED_TRACE(name);
        for (int i = 0; i < 4; ++i) {
            const TDeck deck = DeckOfSeed(uint64_t(500 + i));
            std::array<TDeal, 2> deals = {TDeal(deck, i % 3 + 1, 1), TDeal(deck, i % 3 + 1, 1)};
            for (TDeal& deal : deals) {
                std::vector<std::unique_ptr<TStrategy>> owned;
                std::array<TStrategy*, 4> players{};
                for (int p = 1; p <= 3; ++p) {
                    owned.push_back(make(uint64_t(i * 3 + p)));
                    players[std::size_t(p)] = owned.back().get();
                }
                ASSERT_NO_THROW(PlayDeal(deal, players));
            }
            EXPECT_EQ(MovesOf(deals[0]), MovesOf(deals[1]));
        }
    }
}

// Takes, lays the talon away, then answers a card it does not hold.
class TCheat : public TStrategy {
  public:
    TBid Bid(const TPlayerView&) override { return TBid::Take; }
    std::pair<uint16_t, uint16_t> LayAway(const TPlayerView& view) override {
        return {view.Talon[0], view.Talon[1]};
    }
    uint16_t ChooseCard(const TPlayerView& view) override {
        for (uint16_t card : StandardDeck)
            if (std::find(view.Hand.begin(), view.Hand.end(), card) == view.Hand.end()) return card;
        return 0;
    }
};

TEST(Levels, PlayingADealStopsAtTheFirstRefusedAnswer) {
    TCheat cheat;
    // Player 2 chooses first and takes, then leads a card of another hand.
    TDeal deal(DeckOfSeed(5), 1, 0);
    try {
        PlayDeal(deal, {nullptr, &cheat, &cheat, &cheat});
        FAIL() << "the card was taken";
    } catch (const std::logic_error& e) {
        EXPECT_NE(std::string(e.what()).find("player 2 does not hold that card"), std::string::npos)
            << e.what();
    }
    EXPECT_EQ(deal.Phase(), TDealPhase::Play);
    EXPECT_EQ(deal.ToMove(), 2);
    EXPECT_EQ(deal.Moves().size(), 2u);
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
