#include "StrongStrategy.h"

#include "Deal.h"
#include "HandJudge.h"
#include "NormalStrategy.h"

#include <algorithm>
#include <bit>

namespace {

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

std::vector<std::size_t> EqualCards(const std::vector<uint16_t>& legal, const TPlayerView& view,
                                    const TKnowledge& known) {
    // A card on the table still decides who takes the trick.
    TCardMask gone = 0;
    for (TCodeMask m = (known.Played | known.LaidAway) & ~CodeMaskOf(view.CurrentTrick); m;
         m &= m - 1) {
        const int index = IndexOfCode(uint16_t(std::countr_zero(m)));
        if (index >= 0) gone |= TCardMask(1) << index;
    }
    std::vector<std::size_t> order(legal.size()), first(legal.size());
    for (std::size_t i = 0; i < legal.size(); ++i)
        order[i] = first[i] = i;
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return IndexOfCode(legal[a]) < IndexOfCode(legal[b]);
    });
    for (std::size_t k = 1; k < order.size(); ++k) {
        const int low = IndexOfCode(legal[order[k - 1]]), high = IndexOfCode(legal[order[k]]);
        if (ClassMaskOfIndex(low) == ClassMaskOfIndex(high) &&
            PointsOfIndex(low) == PointsOfIndex(high) && (CardsBetween(low, high) & ~gone) == 0)
            first[order[k]] = first[order[k - 1]];
    }
    // Each card is searched at the first of its equals in the legal order,
    // so the others copy a value already found.
    std::vector<std::size_t> earliest(legal.size(), legal.size());
    for (std::size_t i = 0; i < legal.size(); ++i)
        earliest[first[i]] = std::min(earliest[first[i]], i);
    for (std::size_t i = 0; i < legal.size(); ++i)
        first[i] = earliest[first[i]];
    return first;
}

void TStrongStrategy::Begin(bool bid, bool early) {
    Solver.Clear();
    StartNodes = Solver.Nodes();
    Solver.SetLimit(StartNodes + (bid     ? Budget.BidHardNodes
                                  : early ? Budget.EarlyHardNodes
                                          : Budget.HardNodes));
    MinSamples = bid ? Budget.BidMinSamples : early ? Budget.EarlyMinSamples : Budget.MinSamples;
    Nodes = bid ? Budget.BidNodes : early ? Budget.EarlyNodes : Budget.Nodes;
}

bool TStrongStrategy::MoreSamples(int samples) const {
    if (Solver.Aborted() || samples >= Budget.MaxSamples) return false;
    if (samples < MinSamples) return true;
    const uint64_t used = Solver.Nodes() - StartNodes;
    return used + used / uint64_t(samples) <= Nodes;
}

uint16_t TStrongStrategy::ChooseCard(const TPlayerView& view) {
    const std::vector<uint16_t> legal = LegalCards(view.Hand, view.Led());
    if (legal.size() == 1) return legal.front();
    const uint16_t fallback = NormalCard(view);
    if (!Sampler.Prepare(view, Options.Belief)) return fallback;

    const bool read =
        Options.ReadPlay && Reader.Prepare(view, Options.ReadTricks, Options.OffRuleWeight);
    const bool points = int(view.Hand.size()) <= Options.PointsTieFrom;

    const std::vector<std::size_t> equal = EqualCards(legal, view, Sampler.Known());
    Begin(false, int(view.Hand.size()) >= Budget.EarlyFrom);
    std::vector<long> sums(legal.size(), 0), pointSums(legal.size(), 0);
    std::vector<long> values(legal.size(), 0), pointValues(legal.size(), 0);
    int samples = 0;
    while (MoreSamples(samples)) {
        const TSampledDeal sample = read ? Reader.Sample(Sampler, Gen) : Sampler.Sample(Gen);
        const TCompactDeal position = Sampler.PlayPosition(sample);
        for (std::size_t i = 0; i < legal.size() && !Solver.Aborted(); ++i) {
            if (equal[i] != i) {
                values[i] = values[equal[i]];
                pointValues[i] = pointValues[equal[i]];
                continue;
            }
            values[i] = Solver.ValueAfter(position, IndexOfCode(legal[i]));
            if (points) pointValues[i] = Solver.PointsAfter(position, IndexOfCode(legal[i]));
        }
        if (Solver.Aborted()) break;
        for (std::size_t i = 0; i < legal.size(); ++i) {
            sums[i] += values[i];
            pointSums[i] += pointValues[i];
        }
        ++samples;
    }
    if (samples == 0) return fallback;
    // The taker's side wants the taker's score change high, the defenders
    // want it low; of moves of equal score the one that keeps a safer margin
    // of card points, and of moves equal in that too the rule-based choice.
    const bool taker = view.Taker == view.Me;
    auto better = [taker](long a, long b) { return taker ? a > b : a < b; };
    std::size_t best = std::find(legal.begin(), legal.end(), fallback) - legal.begin();
    for (std::size_t i = 0; i < legal.size(); ++i)
        if (better(sums[i], sums[best]) ||
            (sums[i] == sums[best] && better(pointSums[i], pointSums[best])))
            best = i;
    return legal[best];
}

TBidReading TStrongStrategy::ReadBid(const TPlayerView& view) {
    TBidReading reading;
    if (!Sampler.Prepare(view, Options.Belief) || BidStrength(view.Hand) < HopelessBelow)
        return reading;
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

TBid TStrongStrategy::Bid(const TPlayerView& view) {
    if (!Sampler.Prepare(view, Options.Belief)) return TNormalStrategy().Bid(view);
    if (BidStrength(view.Hand) < HopelessBelow) return TBid::Pass;
    const TBidReading reading = ReadBid(view);
    if (!reading.Searched) return TNormalStrategy().Bid(view);
    int position = 0;
    for (int p = FirstChooser(view.Dealer); p != view.Me; p = NextPlayer(uint16_t(p)))
        ++position;
    return BidFor(reading, position);
}

std::pair<uint16_t, uint16_t> TStrongStrategy::LayAway(const TPlayerView& view) {
    std::vector<uint16_t> ten = view.Hand;
    ten.insert(ten.end(), view.Talon.begin(), view.Talon.end());
    const std::vector<std::pair<uint16_t, uint16_t>> candidates =
        RankedLayAways(ten, std::size_t(std::max(1, Options.LayAwayCandidates)));
    if (candidates.size() == 1 || !Sampler.Prepare(view, Options.Belief)) return candidates.front();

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
