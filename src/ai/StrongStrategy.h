#pragma once
// The searching player. For every decision it deals the cards it cannot see
// many times over, consistently with what it knows, solves each deal
// exactly to its end, and takes the move whose average score change is best
// for its side. The lay-away and the bid come from the same kind of search
// over sampled deals; the bid asks of each sampled deal only whether taking
// and solo win, and a table measured in self-play (BidTable.h) says what
// those shares are worth. Work is counted in search positions, never in
// time, so a seed repeats every decision on any machine.

#include "BidTable.h"
#include "Determinizer.h"
#include "PlayReader.h"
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
    // A bid and a lay-away are read over whole deals from their first card,
    // dear to solve, and their sampled deals disagree the most: they get a
    // budget of their own.
    int BidMinSamples = 8;
    uint64_t BidNodes = 1200000;
    uint64_t BidHardNodes = 2500000;
    // So are the first tricks, with EarlyFrom cards in hand or more: they
    // solve whole deals for every card and know the least, and under the
    // common budget they saw three samples.
    int EarlyFrom = 6;
    int EarlyMinSamples = 20;
    uint64_t EarlyNodes = 3000000;
    uint64_t EarlyHardNodes = 5000000;
};

// What the searching player weighs beyond the search itself; each can be
// turned off to measure what it brings.
struct TStrongOptions {
    // How far the others' bids are believed in the sampled deals.
    TBelief Belief;
    // The lay-aways the search weighs, the rule's best first; 1: the rule's
    // choice alone.
    int LayAwayCandidates = 3;
    // Deals in play are weighed by the cards the others played in the first
    // ReadTricks tricks, a play off the rule by OffRuleWeight. Off: against
    // searching players the rule-based model of their play cost more than
    // it told.
    bool ReadPlay = false;
    int ReadTricks = 8;
    double OffRuleWeight = 0.35;
    // With this many cards in hand or fewer, moves of equal score are told
    // apart by card points; 0: never. Off: with it from four cards on, 100
    // deals against the frozen reference scored the same as without it.
    int PointsTieFrom = 0;
};

// For each of the legal cards the position in legal of the first card it
// equals: of the same class and points, with every card between the two
// played in a finished trick (or laid away by this player). In every deal
// consistent with the view the two score alike, so one search serves both.
std::vector<std::size_t> EqualCards(const std::vector<uint16_t>& legal, const TPlayerView& view,
                                    const TKnowledge& known);

class TStrongStrategy : public TStrategy {
  public:
    explicit TStrongStrategy(uint64_t seed, TSearchBudget budget = {}, TStrongOptions options = {})
        : Gen(seed), Budget(budget), Options(options), Solver(budget.TableBits) {}

    TBid Bid(const TPlayerView& view) override;
    std::pair<uint16_t, uint16_t> LayAway(const TPlayerView& view) override;
    uint16_t ChooseCard(const TPlayerView& view) override;
    void ReleaseMemory() override { Solver.Release(); }

    // The search behind a bid, without the choice.
    TBidReading ReadBid(const TPlayerView& view);

  private:
    // Starts a decision's search, of the bid's budget when bid, of the
    // first tricks' when early.
    void Begin(bool bid = false, bool early = false);
    // Whether another sample fits the budget.
    bool MoreSamples(int samples) const;

    std::mt19937_64 Gen;
    TSearchBudget Budget;
    TStrongOptions Options;
    TSolver Solver;
    TDeterminizer Sampler;
    TPlayReader Reader;
    uint64_t StartNodes = 0;
    int MinSamples = 3;
    uint64_t Nodes = 0;
};
