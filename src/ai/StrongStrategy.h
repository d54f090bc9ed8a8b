#pragma once
// The searching player. For every decision it deals the cards it cannot see
// many times over, consistently with what it knows, solves each deal
// exactly to its end, and takes the move whose average score change is best
// for its side. The bid and the lay-away come from the same search over
// sampled deals. Work is counted in search positions, never in time, so a
// seed repeats every decision on any machine.

#include "Determinizer.h"
#include "Solver.h"
#include "Strategy.h"

#include <random>

// The work of one decision, in search positions. Sampling goes on while
// another sample is likely to fit Nodes (and at least MinSamples are in);
// a decision never visits more than HardNodes, a sample cut short by it is
// not counted.
struct TSearchBudget {
    int MinSamples = 3;
    int MaxSamples = 40;
    uint64_t Nodes = 200000;
    uint64_t HardNodes = 800000;
    int TableBits = 18; // the transposition table holds 2^TableBits positions
};

class TStrongStrategy : public TStrategy {
  public:
    explicit TStrongStrategy(uint64_t seed, TSearchBudget budget = {})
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
