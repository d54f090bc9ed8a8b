/*
 * Weighs sampled deals by the cards the other players have already played. Prepare must run first:
 * it lists those plays and keeps a pointer to the view, which must stay alive and unchanged during
 * later calls. Weight puts the rule-based player in the place of each play and compares the cards;
 * Sample draws one of several candidates in proportion to those weights.
 */
#include "ai/PlayReader.h"

#include "ai/NormalStrategy.h"

namespace {

// Candidates drawn for each deal taken.
constexpr int Candidates = 6;

std::vector<uint16_t> CodesOf(TCardMask mask) {
    std::vector<uint16_t> codes;
    for (; mask; mask &= mask - 1)
        codes.push_back(CodeOfIndex(LowestIndex(mask)));
    return codes;
}

// Whether the rule could have played card where it chose chosen: of plain
// cards alike in all but their group, which the rule picks depends on the
// order of the hand, which nobody else sees.
bool RuleAlike(uint16_t card, uint16_t chosen) {
    return card == chosen ||
           (!IsTrump(card) && !IsTrump(chosen) && StrengthOf(card) == StrengthOf(chosen) &&
            PointsOf(card) == PointsOf(chosen));
}

TCardMask BitOf(uint16_t code) {
    return TCardMask(1) << IndexOfCode(code);
}

} // namespace

bool TPlayReader::Prepare(const TPlayerView& view, int readTricks, double offRule) {
    View = &view;
    OffRule = offRule;
    Plays.clear();
    const int tricks = int(view.Tricks.size());
    auto note = [&](const TTrickCards& cards, int leader, int trick) {
        for (int i = 0; i < 3; ++i) {
            // Seats follow in turn from the leader: leader 3 gives 3, 1, 2.
            const int p = (leader - 1 + i) % 3 + 1;
            // An empty slot means that this player and those after it have yet to play.
            if (cards[std::size_t(p)] == 0) break;
            if (p != view.Me) Plays.push_back({p, trick, cards[std::size_t(p)], 0});
        }
    };
    for (int t = 0; t < tricks; ++t)
        note(view.Tricks[std::size_t(t)].Cards, view.Tricks[std::size_t(t)].Leader, t);
    if (view.Leader >= 1 && view.Leader <= 3) note(view.CurrentTrick, view.Leader, tricks);
    // The play's own card counts as later too, so a play in trick 1 of three gets the cards of
    // tricks 1 and 2. This has to be done before the list is cut, or the last cards would be
    // missing.
    for (TPlay& play : Plays)
        for (const TPlay& other : Plays)
            if (other.Player == play.Player && other.Trick >= play.Trick)
                play.Later |= BitOf(other.Card);
    // Every play tells a hand as it was; only the first tricks' are weighed.
    while (!Plays.empty() && Plays.back().Trick >= readTricks)
        Plays.pop_back();
    return !Plays.empty();
}

double TPlayReader::Weight(const TSampledDeal& sample) const {
    double weight = 1.0;
    TPlayerView seen;
    seen.Dealer = View->Dealer;
    seen.Pool = View->Pool;
    seen.Bids = View->Bids;
    seen.Taker = View->Taker;
    seen.Solo = View->Solo;
    for (const TPlay& play : Plays) {
        const int p = play.Player;
        seen.Me = p;
        // The sample holds the hands as they are now; adding the later cards gives back the hand
        // just before this play.
        seen.Hand = CodesOf(sample.Hands[std::size_t(p - 1)] | play.Later);
        // Only the taker knows what was laid away, so the others are shown nothing.
        seen.LaidAway = p == View->Taker ? CodesOf(sample.Hidden) : std::vector<uint16_t>{};
        seen.Tricks.assign(View->Tricks.begin(), View->Tricks.begin() + play.Trick);
        const bool current = play.Trick == int(View->Tricks.size());
        const TSeenTrick* trick = current ? nullptr : &View->Tricks[std::size_t(play.Trick)];
        seen.Leader = current ? View->Leader : trick->Leader;
        const TTrickCards& cards = current ? View->CurrentTrick : trick->Cards;
        seen.CurrentTrick = {};
        // Only cards that lay on the table before this player's turn are shown.
        for (int i = 0; i < 3; ++i) {
            const int q = (seen.Leader - 1 + i) % 3 + 1;
            if (q == p) break;
            seen.CurrentTrick[std::size_t(q)] = cards[std::size_t(q)];
        }
        // Two plays off the rule at 0.35 each leave a weight of 0.1225. An OffRule above zero
        // keeps the weight above zero, which Sample needs for its division by the total.
        if (!RuleAlike(play.Card, NormalCard(seen))) weight *= OffRule;
    }
    return weight;
}

TSampledDeal TPlayReader::Sample(const TDeterminizer& sampler, std::mt19937_64& gen) const {
    std::array<TSampledDeal, Candidates> drawn;
    std::array<double, Candidates> weights{};
    double total = 0.0;
    for (int i = 0; i < Candidates; ++i) {
        drawn[std::size_t(i)] = sampler.Sample(gen);
        weights[std::size_t(i)] = Weight(drawn[std::size_t(i)]);
        total += weights[std::size_t(i)];
    }
    // Drawn in whole numbers, so a seed repeats its choice on any machine.
    const uint64_t scale = 1u << 20;
    uint64_t pick = gen() % scale;
    for (int i = 0; i < Candidates; ++i) {
        // One candidate of weight 1 and five of 0.35 total 2.75, so the first gets 381300 of the
        // 1048576 numbers and each other 133455.
        const uint64_t share = uint64_t(weights[std::size_t(i)] / total * double(scale));
        if (pick < share) return drawn[std::size_t(i)];
        pick -= share;
    }
    // Shares are rounded down and may add up to slightly less than scale; a pick in that remainder
    // takes the last candidate.
    return drawn[Candidates - 1];
}
