/*
 * Chooses bids, lay-aways and cards by solving sampled deals and comparing the sums or means of
 * their values. The three decisions share one course: Sampler.Prepare must succeed before anything
 * is sampled, Begin then opens the search budget, and MoreSamples is asked before each further
 * deal. A sample counts only when all its searches finished, so the moves compared have always met
 * the same deals. Where sampling is impossible or no sample finishes, the choice falls back on
 * rules that need no search.
 */
#include "ai/StrongRefStrategy.h"

#include "ai/HandJudge.h"
#include "ai/NormalStrategy.h"
#include "rules/Deal.h"

#include <algorithm>

namespace {

// A taker needs a clear expected gain over passing: the search sees every
// card in each sample, and so does better as taker than a taker can.
constexpr double TakeMargin = -1.0;
// Solo risks twice as much; it must be clearly better than an ordinary take.
constexpr double SoloMargin = 1.0;
// Hands this far below a rule-based taker's are passed without a search.
constexpr double HopelessBelow = TakeStrength - 3.0;
// A hand below this never has solo searched, which saves the second full solve in every sample.
constexpr double SoloSearchFrom = SoloStrength - 3.0;
constexpr std::size_t LayAwayCandidates = 6;

TCardMask MaskOf(const std::vector<uint16_t>& codes) {
    TCardMask mask = 0;
    MaskOfCodes(codes, mask);
    return mask;
}

// The taker's position at the first trick, after laying away.
TCompactDeal OpeningPosition(const TPlayerView& view, const std::array<TCardMask, 3>& hands,
                             TCardMask laidAway, bool solo) {
    TCompactDeal deal;
    deal.Hands = hands;
    // Seats count from 1 in the view and from 0 in the compact deal, hence the - 1 here, for the
    // leader and wherever Hands is indexed.
    deal.Taker = view.Me - 1;
    deal.Solo = solo;
    deal.Pool = view.Pool;
    deal.TakerPoints = PointsOfMask(laidAway);
    deal.Leader = FirstLeader(view.Dealer) - 1;
    return deal;
}

} // namespace

// Nodes() runs on since construction, so both the limit and the amount used are measured from
// StartNodes.
void TStrongRefStrategy::Begin() {
    Solver.Clear();
    StartNodes = Solver.Nodes();
    Solver.SetLimit(StartNodes + Budget.HardNodes);
}

// Beyond the minimum, another sample is begun only if one of average cost still fits. With
// Budget.Nodes at 200000, 4 samples that used 160000 allow a fifth (160000 + 40000), while 170000
// used would not. MinSamples must be at least 1, as it keeps samples = 0 away from the division.
bool TStrongRefStrategy::MoreSamples(int samples) const {
    if (Solver.Aborted() || samples >= Budget.MaxSamples) return false;
    if (samples < Budget.MinSamples) return true;
    const uint64_t used = Solver.Nodes() - StartNodes;
    return used + used / uint64_t(samples) <= Budget.Nodes;
}

uint16_t TStrongRefStrategy::ChooseCard(const TPlayerView& view) {
    const std::vector<uint16_t> legal = LegalCards(view.Hand, view.Led());
    if (legal.size() == 1) return legal.front();
    const uint16_t fallback = NormalCard(view);
    if (!Sampler.Prepare(view)) return fallback;

    Begin();
    std::vector<long> sums(legal.size(), 0);
    std::vector<long> values(legal.size(), 0);
    int samples = 0;
    while (MoreSamples(samples)) {
        const TCompactDeal position = Sampler.PlayPosition(Sampler.Sample(Gen));
        for (std::size_t i = 0; i < legal.size() && !Solver.Aborted(); ++i)
            values[i] = Solver.ValueAfter(position, IndexOfCode(legal[i]));
        // The sample broken off is dropped whole; adding its values would mix finished searches
        // with useless ones.
        if (Solver.Aborted()) break;
        for (std::size_t i = 0; i < legal.size(); ++i)
            sums[i] += values[i];
        ++samples;
    }
    if (samples == 0) return fallback;
    // The taker's side wants the taker's score change high, the defenders
    // want it low; of equal moves the rule-based choice is taken.
    const bool taker = view.Taker == view.Me;
    auto better = [taker](long a, long b) { return taker ? a > b : a < b; };
    // Starting at the fallback with strict comparisons is what keeps it on a tie. Sums serve as
    // well as means, since every card has the same number of samples.
    std::size_t best = std::find(legal.begin(), legal.end(), fallback) - legal.begin();
    for (std::size_t i = 0; i < legal.size(); ++i)
        if (better(sums[i], sums[best])) best = i;
    return legal[best];
}

TBid TStrongRefStrategy::Bid(const TPlayerView& view) {
    const double strength = BidStrength(view.Hand);
    if (!Sampler.Prepare(view)) return TNormalStrategy().Bid(view);
    if (strength < HopelessBelow) return TBid::Pass;
    const bool trySolo = strength >= SoloSearchFrom;

    Begin();
    long takeSum = 0, soloSum = 0;
    int samples = 0;
    while (MoreSamples(samples)) {
        TSampledDeal sample = Sampler.Sample(Gen);
        std::vector<uint16_t> ten = view.Hand;
        // Each pass clears the lowest set bit, so the sample's hidden cards join the hand one by
        // one, standing in for the talon.
        for (TCardMask m = sample.Hidden; m; m &= m - 1)
            ten.push_back(CodeOfIndex(LowestIndex(m)));
        const auto [first, second] = HeuristicLayAway(ten);
        const TCardMask laid = MaskOf({first, second});
        std::array<TCardMask, 3> hands = sample.Hands;
        hands[view.Me - 1] = MaskOf(ten) & ~laid;
        const int take = Solver.Value(OpeningPosition(view, hands, laid, false));
        // The 0 is never weighed, because the decision below tests trySolo first.
        const int solo = trySolo ? Solver.Value(OpeningPosition(view, hands, laid, true)) : 0;
        if (Solver.Aborted()) break;
        takeSum += take;
        soloSum += solo;
        ++samples;
    }
    if (samples == 0) return TNormalStrategy().Bid(view);
    const double take = double(takeSum) / samples;
    const double solo = double(soloSum) / samples;
    // With take at -3 and solo at 0.5 the bar is -1 + 1 = 0, so solo is bid; with take at 2 and
    // solo at 2.8 the bar is 3, and it stays a take.
    if (trySolo && solo > std::max(take, TakeMargin) + SoloMargin) return TBid::Solo;
    return take > TakeMargin ? TBid::Take : TBid::Pass;
}

std::pair<uint16_t, uint16_t> TStrongRefStrategy::LayAway(const TPlayerView& view) {
    std::vector<uint16_t> ten = view.Hand;
    ten.insert(ten.end(), view.Talon.begin(), view.Talon.end());
    const std::vector<std::pair<uint16_t, uint16_t>> candidates =
        RankedLayAways(ten, LayAwayCandidates);
    if (!Sampler.Prepare(view)) return candidates.front();

    Begin();
    std::vector<long> sums(candidates.size(), 0);
    std::vector<long> values(candidates.size(), 0);
    const TCardMask tenMask = MaskOf(ten);
    int samples = 0;
    while (MoreSamples(samples)) {
        const TSampledDeal sample = Sampler.Sample(Gen);
        for (std::size_t i = 0; i < candidates.size() && !Solver.Aborted(); ++i) {
            const TCardMask laid = MaskOf({candidates[i].first, candidates[i].second});
            std::array<TCardMask, 3> hands = sample.Hands;
            hands[view.Me - 1] = tenMask & ~laid;
            values[i] = Solver.Value(OpeningPosition(view, hands, laid, view.Solo));
        }
        if (Solver.Aborted()) break;
        for (std::size_t i = 0; i < candidates.size(); ++i)
            sums[i] += values[i];
        ++samples;
    }
    // The first of equal sums wins, so ties, and the case of no finished sample with all sums 0,
    // go to the earliest candidate.
    const std::size_t best = std::max_element(sums.begin(), sums.end()) - sums.begin();
    return candidates[best];
}
