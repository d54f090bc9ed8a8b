#include "ai/StrongRef2Strategy.h"

#include "ai/HandJudge.h"
#include "ai/NormalStrategy.h"
#include "rules/Deal.h"

#include <algorithm>
#include <bit>

namespace {

// Its table as it was (voru-bidfit --deals 445 --seed 5, 1,241 readings).
const TBidTable Ref2BidTable = {
    {{
        // first to choose
        {-1.58, -1.80, -1.19, -1.07, -0.62, -0.36, 0.26, -0.72, -0.29, 1.00, 0.58},
        // second to choose
        {-1.39, -0.47, -0.76, -0.18, -0.51, -0.32, -0.41, -0.17, -0.05, -0.10, 0.37},
    }},
    // take
    {-3.99, -2.69, -1.86, -1.05, -0.69, -0.16, 0.00, 0.89, 1.81, 2.07, 2.65},
    // solo
    {-8.53, -5.88, -3.28, -1.23, -0.43, 0.69, 1.09, 3.37, 4.77, 5.71, 7.24},
};

// Hands this far below a rule-based taker's are passed without a search.
constexpr double HopelessBelow = TakeStrength - 3.0;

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
    deal.Taker = view.Me - 1;
    deal.Solo = solo;
    deal.Pool = view.Pool;
    deal.TakerPoints = PointsOfMask(laidAway);
    deal.Leader = FirstLeader(view.Dealer) - 1;
    return deal;
}

} // namespace

void TStrongRef2Strategy::Begin(bool bid, bool early) {
    Solver.Clear();
    StartNodes = Solver.Nodes();
    Solver.SetLimit(StartNodes + (bid     ? Budget.BidHardNodes
                                  : early ? Budget.EarlyHardNodes
                                          : Budget.HardNodes));
    MinSamples = bid ? Budget.BidMinSamples : early ? Budget.EarlyMinSamples : Budget.MinSamples;
    Nodes = bid ? Budget.BidNodes : early ? Budget.EarlyNodes : Budget.Nodes;
}

bool TStrongRef2Strategy::MoreSamples(int samples) const {
    if (Solver.Aborted() || samples >= Budget.MaxSamples) return false;
    if (samples < MinSamples) return true;
    const uint64_t used = Solver.Nodes() - StartNodes;
    return used + used / uint64_t(samples) <= Nodes;
}

uint16_t TStrongRef2Strategy::ChooseCard(const TPlayerView& view) {
    const std::vector<uint16_t> legal = LegalCards(view.Hand, view.Led());
    if (legal.size() == 1) return legal.front();
    const uint16_t fallback = NormalCard(view);
    if (!Sampler.Prepare(view, Belief)) return fallback;

    const std::vector<std::size_t> equal = EqualCards(legal, view, Sampler.Known());
    Begin(false, int(view.Hand.size()) >= Budget.EarlyFrom);
    std::vector<long> sums(legal.size(), 0), values(legal.size(), 0);
    int samples = 0;
    while (MoreSamples(samples)) {
        const TSampledDeal sample = Sampler.Sample(Gen);
        const TCompactDeal position = Sampler.PlayPosition(sample);
        for (std::size_t i = 0; i < legal.size() && !Solver.Aborted(); ++i) {
            if (equal[i] != i) {
                values[i] = values[equal[i]];
                continue;
            }
            values[i] = Solver.ValueAfter(position, IndexOfCode(legal[i]));
        }
        if (Solver.Aborted()) break;
        for (std::size_t i = 0; i < legal.size(); ++i) {
            sums[i] += values[i];
        }
        ++samples;
    }
    if (samples == 0) return fallback;
    // The taker's side wants the taker's score change high, the defenders
    // want it low; of moves of equal score the rule-based choice.
    const bool taker = view.Taker == view.Me;
    auto better = [taker](long a, long b) { return taker ? a > b : a < b; };
    std::size_t best = std::find(legal.begin(), legal.end(), fallback) - legal.begin();
    for (std::size_t i = 0; i < legal.size(); ++i)
        if (better(sums[i], sums[best])) best = i;
    return legal[best];
}

TBidReading TStrongRef2Strategy::ReadBid(const TPlayerView& view) {
    TBidReading reading;
    if (!Sampler.Prepare(view, Belief) || BidStrength(view.Hand) < HopelessBelow) return reading;
    Begin(true);
    int takeWins = 0, soloWins = 0;
    int samples = 0;
    while (MoreSamples(samples)) {
        TSampledDeal sample = Sampler.Sample(Gen);
        std::vector<uint16_t> ten = view.Hand;
        for (TCardMask m = sample.Hidden; m; m &= m - 1)
            ten.push_back(CodeOfIndex(LowestIndex(m)));
        const auto [first, second] = HeuristicLayAway(ten);
        const TCardMask laid = MaskOf({first, second});
        std::array<TCardMask, 3> hands = sample.Hands;
        hands[view.Me - 1] = MaskOf(ten) & ~laid;
        // Whether it wins is all a bid needs of a deal, and one search
        // with a window of one value answers it. Without the pool solo is
        // the same deal scored in the other columns; with it, a take that
        // loses loses solo too.
        const bool take = Solver.Reaches(OpeningPosition(view, hands, laid, false), 1);
        const bool solo =
            take && (view.Pool == 0 || Solver.Reaches(OpeningPosition(view, hands, laid, true), 1));
        if (Solver.Aborted()) break;
        takeWins += take;
        soloWins += solo;
        ++samples;
    }
    if (samples == 0) return reading;
    reading.Searched = true;
    reading.Samples = samples;
    reading.TakeWins = double(takeWins) / samples;
    reading.SoloWins = double(soloWins) / samples;
    return reading;
}

TBid TStrongRef2Strategy::Bid(const TPlayerView& view) {
    if (!Sampler.Prepare(view, Belief)) return TNormalStrategy().Bid(view);
    if (BidStrength(view.Hand) < HopelessBelow) return TBid::Pass;
    const TBidReading reading = ReadBid(view);
    if (!reading.Searched) return TNormalStrategy().Bid(view);
    int position = 0;
    for (int p = FirstChooser(view.Dealer); p != view.Me; p = NextPlayer(uint16_t(p)))
        ++position;
    return BidFor(reading, position, Ref2BidTable);
}

std::pair<uint16_t, uint16_t> TStrongRef2Strategy::LayAway(const TPlayerView& view) {
    std::vector<uint16_t> ten = view.Hand;
    ten.insert(ten.end(), view.Talon.begin(), view.Talon.end());
    const std::vector<std::pair<uint16_t, uint16_t>> candidates = RankedLayAways(ten, 3);
    if (candidates.size() == 1 || !Sampler.Prepare(view, Belief)) return candidates.front();

    // Whole deals from their first card are dear to solve, so each pair is
    // only asked whether it wins, under the bid's budget; of pairs that win
    // equally often the rule's order decides.
    Begin(true);
    std::vector<int> wins(candidates.size(), 0), now(candidates.size(), 0);
    const TCardMask tenMask = MaskOf(ten);
    int samples = 0;
    while (MoreSamples(samples)) {
        const TSampledDeal sample = Sampler.Sample(Gen);
        for (std::size_t i = 0; i < candidates.size() && !Solver.Aborted(); ++i) {
            const TCardMask laid = MaskOf({candidates[i].first, candidates[i].second});
            std::array<TCardMask, 3> hands = sample.Hands;
            hands[view.Me - 1] = tenMask & ~laid;
            now[i] = Solver.Reaches(OpeningPosition(view, hands, laid, view.Solo), 1);
        }
        if (Solver.Aborted()) break;
        for (std::size_t i = 0; i < candidates.size(); ++i)
            wins[i] += now[i];
        ++samples;
    }
    return candidates[std::size_t(std::max_element(wins.begin(), wins.end()) - wins.begin())];
}
