#pragma once
// The searching player as it stood before it bid by the score it expects
// (it bid by the shares of sampled deals that taking and solo win, read
// through a table of its own): kept unchanged, its table and budget with
// it, as a second reference the match runner measures the searching player
// against. No player picks it.

#include "ai/BidTable.h"
#include "ai/Determinizer.h"
#include "ai/Solver.h"
#include "ai/Strategy.h"
#include "ai/StrongStrategy.h"

#include <random>

// Its budget as it was, whatever the searching player's is now.
constexpr TSearchBudget StrongRef2Budget{3,       40,      200000, 800000, 18,      8,
                                         1200000, 2500000, 6,      20,     3000000, 5000000};

class TStrongRef2Strategy : public TStrategy {
  public:
    explicit TStrongRef2Strategy(uint64_t seed, TSearchBudget budget = StrongRef2Budget)
        : Gen(seed), Budget(budget), Solver(budget.TableBits) {}

    TBid Bid(const TPlayerView& view) override;
    std::pair<uint16_t, uint16_t> LayAway(const TPlayerView& view) override;
    uint16_t ChooseCard(const TPlayerView& view) override;

  private:
    TBidReading ReadBid(const TPlayerView& view);
    void Begin(bool bid = false, bool early = false);
    bool MoreSamples(int samples) const;

    std::mt19937_64 Gen;
    TSearchBudget Budget;
    TBelief Belief{TakeStrength + 1.0, TakeStrength - 2.0};
    TSolver Solver;
    TDeterminizer Sampler;
    uint64_t StartNodes = 0;
    int MinSamples = 3;
    uint64_t Nodes = 0;
};
