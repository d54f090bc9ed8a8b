/*
 * Draws full deals that fit one player's view. Prepare turns the view into masks and must succeed
 * before the other methods are used. Sample then deals the unseen cards with TryDeal and filters
 * the result by the bidding: with a Softness above zero by chance in proportion to Likelihood,
 * otherwise by the yes-or-no test of Believable. PlayPosition joins a sampled deal with the trick
 * on the table into a position the search can play on. After Prepare the members are only read,
 * and the randomness comes from the caller's generator.
 */
#include "ai/Determinizer.h"

#include "ai/HandJudge.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace {

// How often a sample is drawn again when the bidding makes it unlikely.
constexpr int BeliefTries = 30;
constexpr int DealTries = 20;

std::vector<uint16_t> CodesOf(TCardMask mask) {
    std::vector<uint16_t> codes;
    for (; mask; mask &= mask - 1)
        codes.push_back(CodeOfIndex(LowestIndex(mask)));
    return codes;
}

bool CompactMask(TCodeMask codes, TCardMask& mask) {
    mask = 0;
    for (; codes; codes &= codes - 1) {
        const int index = IndexOfCode(uint16_t(std::countr_zero(codes)));
        if (index < 0) return false;
        mask |= TCardMask(1) << index;
    }
    return true;
}

} // namespace

bool TDeterminizer::Prepare(const TPlayerView& view, TBelief belief) {
    // Only the address is kept, so the view must outlive the sampling and stay unchanged
    // meanwhile.
    View = &view;
    Belief = belief;
    Know_ = Know(view);
    Me = view.Me - 1;
    if (!CompactMask(Know_.Hand, MyHand) || !CompactMask(Know_.Unseen, Unseen)) return false;
    // The mask is not used afterwards; the conversion is there to fail on a card without an index.
    TCardMask seen;
    if (!CompactMask(Know_.Played | Know_.LaidAway | Know_.Talon, seen)) return false;
    PlayedBy = {};
    auto note = [this](const TTrickCards& cards) {
        for (int p = 1; p <= 3; ++p)
            if (cards[p] != 0) PlayedBy[p - 1] |= TCardMask(1) << IndexOfCode(cards[p]);
    };
    for (const TSeenTrick& trick : view.Tricks)
        note(trick.Cards);
    note(view.CurrentTrick);
    return true;
}

// Gives each unseen card a random place with room left. It returns false when a card has nowhere
// to go, which leaves sample half filled, so the caller must deal again.
bool TDeterminizer::TryDeal(std::mt19937_64& gen, bool withVoids, TSampledDeal& sample) const {
    // Destinations 0..2 are the seats, 3 the hidden cards.
    std::array<int, 4> room{};
    for (int seat = 0; seat < 3; ++seat)
        room[seat] = seat == Me ? 0 : Know_.CardsLeft[seat + 1];
    room[3] = Know_.HiddenCards;
    auto allowed = [&](int card, int dest) {
        if (room[dest] == 0) return false;
        if (dest == 3 || !withVoids) return true;
        return !Know_.IsVoid(dest + 1, ClassOf(CodeOfIndex(card)));
    };
    std::vector<int> cards;
    for (TCardMask m = Unseen; m; m &= m - 1)
        cards.push_back(LowestIndex(m));
    std::shuffle(cards.begin(), cards.end(), gen);
    // The cards with the fewest places to go are placed first.
    auto places = [&](int card) {
        int n = 0;
        for (int dest = 0; dest < 4; ++dest)
            n += allowed(card, dest);
        return n;
    };
    // Room does not change during the sort, so the counts are those of the empty deal. The sort is
    // stable to keep the shuffled order among cards with equally many places.
    std::stable_sort(cards.begin(), cards.end(),
                     [&](int a, int b) { return places(a) < places(b); });
    sample = {};
    sample.Hands[Me] = MyHand;
    for (int card : cards) {
        // A place is chosen with a weight equal to its free room. With room {0, 3, 5, 2}, all
        // allowed by class, total is 10; a pick of 4 passes seat 1 (4 - 3 = 1) and stops at seat
        // 2, as 1 < 5.
        int total = 0;
        for (int dest = 0; dest < 4; ++dest)
            if (allowed(card, dest)) total += room[dest];
        if (total == 0) return false;
        int pick = int(gen() % uint64_t(total));
        int dest = 0;
        for (;; ++dest)
            if (allowed(card, dest)) {
                if (pick < room[dest]) break;
                pick -= room[dest];
            }
        --room[dest];
        (dest == 3 ? sample.Hidden : sample.Hands[dest]) |= TCardMask(1) << card;
    }
    return true;
}

bool TDeterminizer::Believable(const TSampledDeal& sample) const {
    for (int seat = 0; seat < 3; ++seat) {
        if (seat == Me) continue;
        const TBid bid = View->Bids[seat + 1];
        // Cards already played are put back, since the bid was made on more than what is still
        // held.
        const TCardMask held = sample.Hands[seat] | PlayedBy[seat];
        if (bid == TBid::Pass && BidStrength(CodesOf(held)) >= Belief.PassBelow) return false;
        if ((bid == TBid::Take || bid == TBid::Solo) && View->Taker == seat + 1 &&
            BidStrength(CodesOf(held)) < Belief.TakerFrom)
            return false;
    }
    return true;
}

double TDeterminizer::Likelihood(const TSampledDeal& sample) const {
    // A logistic curve: 0.5 at the cut-off itself, nearing 1 above it and 0 below. With Softness
    // 1, a pass on a hand 1 stronger than PassBelow gets about 0.27. Softness is a divisor, so
    // this is for values above zero, the only case in which Sample calls it.
    auto rising = [this](double x) { return 1.0 / (1.0 + std::exp(-x / Belief.Softness)); };
    double likelihood = 1.0;
    for (int seat = 0; seat < 3; ++seat) {
        if (seat == Me) continue;
        const TBid bid = View->Bids[seat + 1];
        const bool taker = View->Taker == seat + 1 && (bid == TBid::Take || bid == TBid::Solo);
        // A seat whose bid is neither a pass nor the winning one leaves the product as it is.
        if (bid != TBid::Pass && !taker) continue;
        const TCardMask held = sample.Hands[seat] | PlayedBy[seat];
        const double strength = BidStrength(CodesOf(held));
        if (bid == TBid::Pass) {
            likelihood *= rising(Belief.PassBelow - strength);
            continue;
        }
        likelihood *= rising(strength - Belief.TakerFrom);
        // Of two hands that both bid, the stronger more likely plays solo.
        if (Belief.SoloFrom > 0.0)
            likelihood *=
                rising(bid == TBid::Solo ? strength - Belief.SoloFrom : Belief.SoloFrom - strength);
        // The taker chose its two cards from all ten it held; a rule-based
        // or searching taker picks among the rule's first few.
        if (Belief.LayAwayRanks > 0 && Know_.HiddenCards == 2 && !View->Solo &&
            View->Tricks.size() + (View->Leader >= 1 ? 1 : 0) > 0) {
            // Exactly two hidden cards are needed here, as laid[0] and laid[1] are read. The pairs
            // are compared by smaller and larger code because their order means nothing.
            const std::vector<uint16_t> ten = CodesOf(held | sample.Hidden);
            const std::vector<uint16_t> laid = CodesOf(sample.Hidden);
            bool ranked = false;
            for (const auto& [a, b] : RankedLayAways(ten, std::size_t(Belief.LayAwayRanks)))
                ranked = ranked || (std::min(a, b) == std::min(laid[0], laid[1]) &&
                                    std::max(a, b) == std::max(laid[0], laid[1]));
            if (!ranked) likelihood *= Belief.LayAwayOff;
        }
    }
    return likelihood;
}

TSampledDeal TDeterminizer::Sample(std::mt19937_64& gen) const {
    TSampledDeal sample;
    if (Belief.Softness > 0.0) {
        // Rejection by the likelihood draws deals in proportion to it; after
        // too many tries the likeliest drawn serves.
        TSampledDeal likeliest;
        // Below any likelihood, so the first rejected deal is stored even if its likelihood is 0.
        double best = -1.0;
        for (int attempt = 0; attempt < BeliefTries; ++attempt) {
            bool dealt = false;
            for (int i = 0; i < DealTries && !dealt; ++i)
                dealt = TryDeal(gen, true, sample);
            // The classes a player is known to lack are ignored in this last attempt, so that some
            // deal comes out.
            if (!dealt) TryDeal(gen, false, sample);
            const double likelihood = Likelihood(sample);
            // Drawn in whole numbers, so a seed repeats its choice anywhere.
            const uint64_t scale = 1u << 20;
            // The likelihood is the chance of acceptance: at 0.25, draws below 262144 of the
            // 1048576 are kept.
            if (double(gen() % scale) < likelihood * double(scale)) return sample;
            if (likelihood > best) {
                best = likelihood;
                likeliest = sample;
            }
        }
        return likeliest;
    }
    // If no try is believable, the deal of the last one is returned.
    for (int attempt = 0; attempt < BeliefTries; ++attempt) {
        bool dealt = false;
        for (int i = 0; i < DealTries && !dealt; ++i)
            dealt = TryDeal(gen, true, sample);
        // Views from a consistent game always deal; anything else still
        // gets a deal of the right sizes.
        if (!dealt) TryDeal(gen, false, sample);
        if (Believable(sample)) break;
    }
    return sample;
}

// Needs a view with a taker and a leader, both numbered from 1, which become seats from 0.
TCompactDeal TDeterminizer::PlayPosition(const TSampledDeal& sample) const {
    TCompactDeal deal;
    deal.Hands = sample.Hands;
    deal.Taker = View->Taker - 1;
    deal.Solo = View->Solo;
    deal.Pool = Know_.PoolNow;
    deal.TakerPoints = Know_.TakerPoints;
    // Another player's laid-away cards are known only within the sample, so their points are added
    // per deal. When this player is the taker, Know_.TakerPoints is used as it stands.
    if (View->Taker != View->Me) deal.TakerPoints += PointsOfMask(sample.Hidden);
    deal.TakerTrick = Know_.TakerTrick;
    deal.DefenderTrick = Know_.DefenderTrick;
    deal.Leader = View->Leader - 1;
    for (int i = 0; i < 3; ++i) {
        // Walks the players in playing order: with Leader 3 it reads slots 3, 1, 2. The first
        // empty slot ends the trick so far.
        const uint16_t card = View->CurrentTrick[(View->Leader - 1 + i) % 3 + 1];
        if (card == 0) break;
        deal.Table[i] = int8_t(IndexOfCode(card));
        ++deal.OnTable;
    }
    return deal;
}
