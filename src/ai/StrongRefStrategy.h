#pragma once
// The searching player as it stood before bids and play were read and solo
// was weighed for every hand worth taking: kept unchanged as a reference the
// match runner measures the searching player against. No player picks it.
//
// The searching player. For every decision it deals the cards it cannot see
// many times over, consistently with what it knows, solves each deal
// exactly to its end, and takes the move whose average score change is best
// for its side. The bid and the lay-away come from the same search over
// sampled deals. Work is counted in search positions, never in time, so a
// seed repeats every decision on any machine.

#include "ai/Determinizer.h"
#include "ai/Solver.h"
#include "ai/Strategy.h"
#include "ai/StrongStrategy.h"

#include <random>

class TStrongRefStrategy : public TStrategy {
  public:
    // Its budget as it was, whatever the searching player's is now.
    explicit TStrongRefStrategy(uint64_t seed,
                                TSearchBudget budget = TSearchBudget{3, 40, 200000, 800000, 18})
        : Gen(seed), Budget(budget), Solver(budget.TableBits) {}

    TBid Bid(const TPlayerView& view) override;
    std::pair<uint16_t, uint16_t> LayAway(const TPlayerView& view) override;
    uint16_t ChooseCard(const TPlayerView& view) override;

  private:
    // Starts a decision's search.
    void Begin();
    // Whether another sample fits the budget.
    bool MoreSamples(int samples) const;

    std::mt19937_64 Gen;
    TSearchBudget Budget;
    TSolver Solver;
    TDeterminizer Sampler;
    uint64_t StartNodes = 0;
};
