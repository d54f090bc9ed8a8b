#pragma once
// Deals and moves shared by the computer players' tests.

#include "ai/PlayDeal.h"
#include "ai/Strategy.h"
#include "ai/StrongStrategy.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

constexpr TLevel AllLevels[] = {TLevel::Random, TLevel::Easy, TLevel::Normal, TLevel::Strong};

inline TDeck DeckOfSeed(uint64_t seed) {
    TShuffleGenerator gen(seed);
    return ShuffledDeck(gen);
}

// The moves of the player to move, which the test knows to be legal: a
// refusal fails the test.
inline void Bid(TDeal& deal, TBid bid) {
    EXPECT_EQ(deal.Apply(TMove::MakeBid(deal.ToMove(), bid)), "");
}
inline void LayAway(TDeal& deal, uint16_t first, uint16_t second) {
    EXPECT_EQ(deal.Apply(TMove::MakeLayAway(deal.ToMove(), first, second)), "");
}
inline void Play(TDeal& deal, uint16_t card) {
    EXPECT_EQ(deal.Apply(TMove::MakeCard(deal.ToMove(), card)), "");
}

// Every move of a deal as text, so two runs can be compared whole.
inline std::string MovesOf(const TDeal& deal) {
    std::string moves;
    for (const TSeenTrick& trick : deal.Tricks())
        for (int p = 1; p <= 3; ++p)
            moves += std::to_string(trick.Cards[p]) + " ";
    moves += "taker " + std::to_string(deal.Taker()) + (deal.Solo() ? " solo" : "");
    for (int p = 1; p <= 3; ++p)
        moves += " " + std::to_string(deal.ScoreChange(p));
    return moves;
}

// A strategy of the level; the search with a small budget, so the tests stay
// quick in a sanitized build while walking the same code.
inline std::unique_ptr<TStrategy> MakeTestStrategy(TLevel level, uint64_t seed) {
    if (level == TLevel::Strong) {
        TSearchBudget budget{1, 2, 5000, 50000, 12};
        budget.EarlyMinSamples = 1;
        budget.EarlyNodes = 5000;
        budget.EarlyHardNodes = 50000;
        return std::make_unique<TStrongStrategy>(seed, budget);
    }
    return MakeStrategy(level, seed);
}

// Plays deal with three strategies of one level, seeded from seed.
inline void PlayWithLevel(TDeal& deal, TLevel level, uint64_t seed) {
    std::vector<std::unique_ptr<TStrategy>> owned;
    std::array<TStrategy*, 4> players{};
    for (int p = 1; p <= 3; ++p) {
        owned.push_back(MakeTestStrategy(level, seed * 3 + uint64_t(p)));
        players[p] = owned.back().get();
    }
    PlayDeal(deal, players);
}

inline bool SameView(const TPlayerView& a, const TPlayerView& b) {
    auto sameTricks = [](const std::vector<TSeenTrick>& x, const std::vector<TSeenTrick>& y) {
        if (x.size() != y.size()) return false;
        for (std::size_t i = 0; i < x.size(); ++i)
            if (x[i].Leader != y[i].Leader || x[i].Cards != y[i].Cards ||
                x[i].Winner != y[i].Winner || x[i].Points != y[i].Points)
                return false;
        return true;
    };
    return a.Me == b.Me && a.Dealer == b.Dealer && a.Pool == b.Pool && a.Bids == b.Bids &&
           a.Taker == b.Taker && a.Solo == b.Solo && a.Hand == b.Hand && a.Talon == b.Talon &&
           a.LaidAway == b.LaidAway && sameTricks(a.Tricks, b.Tricks) && a.Leader == b.Leader &&
           a.CurrentTrick == b.CurrentTrick && a.SidePoints == b.SidePoints;
}
