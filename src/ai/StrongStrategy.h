#pragma once
// The searching player. For every decision it deals the cards it cannot see
// many times over, consistently with what it knows, solves each deal
// exactly to its end, and takes the move whose average score change is best
// for its side. The lay-away and the bid come from the same kind of search
// over sampled deals; the bid solves each sampled deal for the score taking
// and solo would bring, and a model fitted by self-play (BidModel.h) says
// what those means and shares are worth. Work is counted in search positions, never in
// time, so a seed repeats every decision on any machine.

#include "ai/BidModel.h"
#include "ai/Determinizer.h"
#include "ai/PlayReader.h"
#include "ai/Solver.h"
#include "ai/Strategy.h"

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
    // budget of their own. A bid solves each deal for its row of the score
    // table, some three times the work of asking whether it wins, and its
    // budget grew by 2.5 so that it reads about as many deals as before.
    // The hard caps keep the dearest decision within 300 ms on one thread.
    int BidMinSamples = 8;
    uint64_t BidNodes = 3000000;
    uint64_t BidHardNodes = 5000000;
    // So are the first tricks, with EarlyFrom cards in hand or more: they
    // solve whole deals for every card and know the least, and under the
    // common budget they saw three samples.
    int EarlyFrom = 6;
    int EarlyMinSamples = 20;
    uint64_t EarlyNodes = 3000000;
    uint64_t EarlyHardNodes = 4500000;
};

// What the searching player weighs beyond the search itself; each can be
// turned off to measure what it brings.
struct TStrongOptions {
    // How far the others' bids are believed in the sampled deals, and in
    // those of a defender's card. A soft belief fitted to this player's own
    // bidding (TBelief: a pass likely below 7.5, a solo above 8, the rule's
    // three best lay-aways) lost against the hard cut-offs, a seat and deal
    // over 400 deals: for a defender's cards -0.061 (-0.128 to +0.006), for
    // every card -0.075 (-0.177 to +0.026), and more with the bids read by
    // it too (the bid model is fitted to readings under the cut-offs), so
    // both stay hard.
    TBelief Belief;
    TBelief DefenceBelief;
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
    // A card's sampling ends once one card leads every other by more than
    // ClearMargin standard errors of their difference, after ClearFrom
    // samples at least; 0: never before the budget ends.
    double ClearMargin = 0.0;
    int ClearFrom = 6;
    // The same for a bid, by the model's worth of each bid in each sample,
    // after the bid's least samples.
    double BidClearMargin = 0.0;
    // Bids by the score each sampled deal gives taking and solo and the
    // model of their worth (BidModel.h); off: by the shares of sampled
    // deals that taking and solo win and their table (BidTable.h).
    bool BidByModel = true;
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
    // Starts the decisions over from seed, as a player made anew would,
    // keeping the memory of the search.
    void Reseed(uint64_t seed) { Gen.seed(seed); }

    // The search behind a bid, without the choice. Given the position in
    // the bidding, the sampling ends once one bid is clearly best (see
    // TStrongOptions::BidClearMargin).
    TBidReading ReadBid(const TPlayerView& view, int position = -1);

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
