#include "ai/StrongStrategy.h"

#include "ai/HandJudge.h"
#include "ai/NormalStrategy.h"
#include "rules/Deal.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>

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

// Whether one move leads every other so clearly over the samples so far
// (each sample a value per move, higher better when higher) that more
// samples would hardly change the choice: its mean lead over each is more
// than margin standard errors of that mean. A move that scored as the best
// in every sample leaves nothing to choose between them.
bool ClearLead(const std::vector<std::vector<double>>& history, bool higher, double margin) {
    if (history.size() < 2) return false;
    const std::size_t moves = history.front().size();
    std::vector<double> sums(moves, 0.0);
    for (const std::vector<double>& values : history)
        for (std::size_t i = 0; i < moves; ++i)
            sums[i] += values[i];
    std::size_t best = 0;
    for (std::size_t i = 1; i < moves; ++i)
        if (higher ? sums[i] > sums[best] : sums[i] < sums[best]) best = i;
    const double n = double(history.size());
    for (std::size_t i = 0; i < moves; ++i) {
        if (i == best) continue;
        double sum = 0.0, squares = 0.0;
        for (const std::vector<double>& values : history) {
            const double lead = (values[best] - values[i]) * (higher ? 1.0 : -1.0);
            sum += lead;
            squares += lead * lead;
        }
        const double mean = sum / n;
        const double spread = std::sqrt(std::max(0.0, squares / n - mean * mean));
        if (mean == 0.0 && spread == 0.0) continue;
        if (mean <= margin * spread / std::sqrt(n - 1)) return false;
    }
    return true;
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
    if (!Sampler.Prepare(view, view.Taker == view.Me ? Options.Belief : Options.DefenceBelief))
        return fallback;

    const bool read =
        Options.ReadPlay && Reader.Prepare(view, Options.ReadTricks, Options.OffRuleWeight);
    const bool points = int(view.Hand.size()) <= Options.PointsTieFrom;

    const std::vector<std::size_t> equal = EqualCards(legal, view, Sampler.Known());
    Begin(false, int(view.Hand.size()) >= Budget.EarlyFrom);
    std::vector<long> sums(legal.size(), 0), pointSums(legal.size(), 0);
    std::vector<long> values(legal.size(), 0), pointValues(legal.size(), 0);
    // Every sample's values, so that a card clearly best can end the
    // sampling.
    std::vector<std::vector<double>> history;
    const bool taker = view.Taker == view.Me;
    int samples = 0;
    auto clear = [&] {
        return Options.ClearMargin > 0.0 && samples >= std::max(MinSamples, Options.ClearFrom) &&
               ClearLead(history, taker, Options.ClearMargin);
    };
    while (MoreSamples(samples) && !clear()) {
        const TSampledDeal sample = read ? Reader.Sample(Sampler, Gen) : Sampler.Sample(Gen);
        const TCompactDeal position = Sampler.PlayPosition(sample);
        // A card's search starts from the value of the card of its class
        // searched last, else of any card searched last: cards of one hand
        // in one deal mostly score alike, of one class the most.
        constexpr int None = -1000;
        std::array<int, 4> classGuess{None, None, None, None};
        int guess = None;
        for (std::size_t i = 0; i < legal.size() && !Solver.Aborted(); ++i) {
            if (equal[i] != i) {
                values[i] = values[equal[i]];
                pointValues[i] = pointValues[equal[i]];
                continue;
            }
            const int card = IndexOfCode(legal[i]);
            int& same = classGuess[std::size_t(card < 14 ? 0 : (card - 10) / 4)];
            const int start = same != None ? same : guess;
            values[i] = start != None ? Solver.ValueAfter(position, card, start)
                                      : Solver.ValueAfter(position, card);
            guess = same = int(values[i]);
            if (points) pointValues[i] = Solver.PointsAfter(position, IndexOfCode(legal[i]));
        }
        if (Solver.Aborted()) break;
        for (std::size_t i = 0; i < legal.size(); ++i) {
            sums[i] += values[i];
            pointSums[i] += pointValues[i];
        }
        if (Options.ClearMargin > 0.0) history.emplace_back(values.begin(), values.end());
        ++samples;
    }
    if (samples == 0) return fallback;
    // The taker's side wants the taker's score change high, the defenders
    // want it low; of moves of equal score the one that keeps a safer margin
    // of card points, and of moves equal in that too the rule-based choice.
    auto better = [taker](long a, long b) { return taker ? a > b : a < b; };
    std::size_t best = std::find(legal.begin(), legal.end(), fallback) - legal.begin();
    for (std::size_t i = 0; i < legal.size(); ++i)
        if (better(sums[i], sums[best]) ||
            (sums[i] == sums[best] && better(pointSums[i], pointSums[best])))
            best = i;
    return legal[best];
}

TBidReading TStrongStrategy::ReadBid(const TPlayerView& view, int position) {
    TBidReading reading;
    if (!Sampler.Prepare(view, Options.Belief) || BidStrength(view.Hand) < HopelessBelow)
        return reading;
    Begin(true);
    int takeWins = 0, soloWins = 0;
    long takeSum = 0, soloSum = 0;
    std::array<int, 6> takeRows{}, soloRows{};
    // The worth of passing, taking and solo is a mean over the samples of
    // what the model makes of each (it is linear in the means), so the
    // samples tell when one bid is clearly best.
    std::vector<std::vector<double>> history;
    const bool early = position >= 0 && Options.BidByModel && Options.BidClearMargin > 0.0;
    int samples = 0;
    while (MoreSamples(samples) &&
           !(early && samples >= MinSamples && ClearLead(history, true, Options.BidClearMargin))) {
        TSampledDeal sample = Sampler.Sample(Gen);
        std::vector<uint16_t> ten = view.Hand;
        for (TCardMask m = sample.Hidden; m; m &= m - 1)
            ten.push_back(CodeOfIndex(LowestIndex(m)));
        const auto [first, second] = HeuristicLayAway(ten);
        const TCardMask laid = MaskOf({first, second});
        std::array<TCardMask, 3> hands = sample.Hands;
        hands[view.Me - 1] = MaskOf(ten) & ~laid;
        // Each deal is solved for its row of the score table, not only for
        // whether it wins: a +6 and a +2 are both won takes, but far apart
        // in worth. Without the pool solo plays the same deal in the other
        // columns, which differ from the ordinary ones by 6 on each side of
        // zero, so the best play is the same and one search serves both;
        // with it, a take that loses loses solo too, by 6 more or worse
        // (read as 6: the deal is lost either way), and only a winning take
        // needs solo searched of its own.
        const TCompactDeal opening = OpeningPosition(view, hands, laid, false);
        int take = 0, solo = 0;
        if (Options.BidByModel) {
            take = Solver.Value(opening);
            solo = view.Pool == 0 || take < 0
                       ? take + (take > 0 ? 6 : -6)
                       : Solver.Value(OpeningPosition(view, hands, laid, true));
        } else {
            // By the shares alone whether it wins is all a deal needs, and
            // one search with a window of one value answers it; the values
            // stand for a win and a loss.
            take = Solver.Reaches(opening, 1) ? 2 : -4;
            solo = take > 0 && (view.Pool == 0 ||
                                Solver.Reaches(OpeningPosition(view, hands, laid, true), 1))
                       ? 8
                       : -10;
        }
        if (Solver.Aborted()) break;
        takeWins += take > 0;
        soloWins += solo > 0;
        takeSum += take;
        soloSum += solo;
        if (const int row = ScoreRowOf(take, false); row >= 0) ++takeRows[std::size_t(row)];
        if (const int row = ScoreRowOf(solo, true); row >= 0) ++soloRows[std::size_t(row)];
        if (early) {
            TBidReading one;
            one.TakeMean = take;
            one.SoloMean = solo;
            one.TakeWins = take > 0;
            one.SoloWins = solo > 0;
            if (const int row = ScoreRowOf(take, false); row >= 0)
                one.TakeRows[std::size_t(row)] = 1;
            if (const int row = ScoreRowOf(solo, true); row >= 0)
                one.SoloRows[std::size_t(row)] = 1;
            one.Pool = view.Pool;
            one.Strength = BidStrength(view.Hand);
            const TBidValues values = ModelBidValues(one, position);
            history.push_back({values.Pass, values.Take, values.Solo});
        }
        ++samples;
    }
    if (samples == 0) return reading;
    reading.Searched = true;
    reading.Samples = samples;
    reading.Pool = view.Pool;
    reading.Strength = BidStrength(view.Hand);
    reading.TakeWins = double(takeWins) / samples;
    if (Options.BidByModel) {
        reading.TakeMean = double(takeSum) / samples;
        reading.SoloMean = double(soloSum) / samples;
    }
    reading.SoloWins = double(soloWins) / samples;
    for (std::size_t row = 0; row < 6; ++row) {
        reading.TakeRows[row] = double(takeRows[row]) / samples;
        reading.SoloRows[row] = double(soloRows[row]) / samples;
    }
    return reading;
}

TBid TStrongStrategy::Bid(const TPlayerView& view) {
    if (!Sampler.Prepare(view, Options.Belief)) return TNormalStrategy().Bid(view);
    if (BidStrength(view.Hand) < HopelessBelow) return TBid::Pass;
    int position = 0;
    for (int p = FirstChooser(view.Dealer); p != view.Me; p = NextPlayer(uint16_t(p)))
        ++position;
    const TBidReading reading = ReadBid(view, position);
    if (!reading.Searched) return TNormalStrategy().Bid(view);
    return Options.BidByModel ? ModelBidFor(reading, position) : BidFor(reading, position);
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
