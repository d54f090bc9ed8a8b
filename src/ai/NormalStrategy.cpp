/*
 * Bids, lays away and plays by fixed rules, working out each answer anew from the view. For a
 * card, the legal ones are found first; on an empty table Lead chooses from the hand, otherwise
 * the legal cards are weighed against the best card lying there. The choosers share one scan,
 * Pick.
 */
#include "ai/NormalStrategy.h"

#include "ai/HandJudge.h"
#include "ai/Knowledge.h"
#include "ai/TrickSense.h"

#include <bit>

namespace {

// Lower is cheaper to give away: points first, then strength, trumps dearer
// than plain cards.
int Cost(uint16_t card) {
    // Points count twentyfold: a plain card of 10 points and strength 5 costs 205, while a trump
    // of no points and strength 5 costs only 13.
    return PointsOf(card) * 20 + (IsTrump(card) ? 8 + StrengthOf(card) : StrengthOf(card));
}

// Needs at least one card. With a strict comparison the earlier of two equal cards stays chosen,
// so ties depend on the order of the list.
template <typename Better> uint16_t Pick(const std::vector<uint16_t>& cards, Better better) {
    uint16_t chosen = cards.front();
    for (uint16_t card : cards)
        if (better(card, chosen)) chosen = card;
    return chosen;
}

uint16_t Cheapest(const std::vector<uint16_t>& cards) {
    return Pick(cards, [](uint16_t a, uint16_t b) { return Cost(a) < Cost(b); });
}

// The most points, and of equal points the weakest card.
uint16_t Richest(const std::vector<uint16_t>& cards) {
    return Pick(cards, [](uint16_t a, uint16_t b) {
        return PointsOf(a) != PointsOf(b) ? PointsOf(a) > PointsOf(b) : Cost(a) < Cost(b);
    });
}

int UnseenOf(const TKnowledge& k, TCardClass c) {
    int count = 0;
    // Clearing the lowest set bit each round visits every unseen card once; the number of zeros
    // below that bit is the card's code.
    for (TCodeMask m = k.Unseen; m; m &= m - 1)
        if (ClassOf(uint16_t(std::countr_zero(m))) == c) ++count;
    return count;
}

// Whether no unseen card of its class is stronger.
bool IsTopOfClass(uint16_t card, const TKnowledge& k) {
    // The player's own stronger cards are not looked at, so callers ask only about the strongest
    // card they hold of a class.
    for (TCodeMask m = k.Unseen; m; m &= m - 1) {
        const uint16_t other = uint16_t(std::countr_zero(m));
        if (ClassOf(other) == ClassOf(card) && StrengthOf(other) > StrengthOf(card)) return false;
    }
    return true;
}

std::vector<uint16_t> OfClass(const std::vector<uint16_t>& cards, TCardClass c) {
    std::vector<uint16_t> out;
    for (uint16_t card : cards)
        if (ClassOf(card) == c) out.push_back(card);
    return out;
}

uint16_t Strongest(const std::vector<uint16_t>& cards) {
    return Pick(cards, [](uint16_t a, uint16_t b) { return StrengthOf(a) > StrengthOf(b); });
}

uint16_t Lead(const TPlayerView& view, const TKnowledge& k) {
    const std::vector<uint16_t>& hand = view.Hand;
    const bool taker = view.Taker == view.Me;
    std::vector<int> opponents;
    // A taker plays against both others, a defender against the taker alone.
    for (int p = 1; p <= 3; ++p)
        if (p != view.Me && (taker || p == view.Taker)) opponents.push_back(p);
    auto opponentsMayHold = [&](TCardClass c) {
        for (int p : opponents)
            if (!k.IsVoid(p, c)) return true;
        return false;
    };
    // Only voids already shown count: true means that none is known, not that each opponent can
    // follow.
    auto noOpponentLacks = [&](TCardClass c) {
        for (int p : opponents)
            if (k.IsVoid(p, c)) return false;
        return true;
    };

    const std::vector<uint16_t> trumps = OfClass(hand, ccTrump);
    const int trumpsOut = UnseenOf(k, ccTrump);
    // A taker holding the best trump draws the defenders' trumps with it.
    if (taker && !trumps.empty() && trumpsOut > 0 && opponentsMayHold(ccTrump)) {
        const uint16_t top = Strongest(trumps);
        if (IsTopOfClass(top, k)) return top;
    }
    // Cash a plain card that nobody can beat while the group is still out.
    for (TCardClass c : {ccSpades, ccClubs, ccHearts}) {
        const std::vector<uint16_t> group = OfClass(hand, c);
        // With a single unseen card left, at most one other player can still follow, and another
        // might trump the lead.
        if (group.empty() || UnseenOf(k, c) < 2 || !noOpponentLacks(c)) continue;
        const uint16_t top = Strongest(group);
        if (IsTopOfClass(top, k)) return top;
    }
    // Holding four trumps against three unseen, for example, the taker leads its cheapest one to
    // draw them. With none out, a trump lead would draw nothing.
    if (taker && int(trumps.size()) > trumpsOut && trumpsOut > 0) return Cheapest(trumps);
    std::vector<uint16_t> plain;
    for (uint16_t card : hand)
        if (ClassOf(card) != ccTrump) plain.push_back(card);
    if (!plain.empty()) return Cheapest(plain);
    return Cheapest(hand);
}

} // namespace

uint16_t NormalCard(const TPlayerView& view) {
    const std::vector<uint16_t> legal = LegalCards(view.Hand, view.Led());
    if (legal.size() == 1) return legal.front();
    const TKnowledge k = Know(view);
    const TTrickSense sense(view, k);
    if (sense.CardsOnTable == 0) return Lead(view, k);

    // With two cards on the table this player closes the trick, so nothing can beat its card
    // afterwards.
    const bool last = sense.CardsOnTable == 2;
    if (sense.Partners(sense.Winner, view.Me)) {
        // The partner has the trick: give it points when it is safe.
        if (last || !sense.MayBeBeaten(sense.Best)) return Richest(legal);
        return Cheapest(legal);
    }
    // Cards that would take the trick are split by whether a later player may still beat them; for
    // the last player each of them is safe.
    std::vector<uint16_t> safe, risky;
    for (uint16_t card : legal)
        if (Beats(card, sense.Best))
            (last || !sense.MayBeBeaten(card) ? safe : risky).push_back(card);
    if (!safe.empty()) {
        const uint16_t winner = Richest(safe);
        const uint16_t cheapWinner = Cheapest(safe);
        // A trick without points is not worth a high trump.
        if (sense.TablePoints == 0 && PointsOf(winner) == 0 && IsTrump(cheapWinner) &&
            StrengthOf(cheapWinner) >= 7)
            return Cheapest(legal);
        // A sure win brings its points home, so a winner with points goes first even where a
        // cheaper card would also win.
        return PointsOf(winner) > 0 ? winner : cheapWinner;
    }
    // A card that may still be beaten is risked only for ten points or more on the table, and then
    // the strongest, which the fewest cards can beat.
    if (!risky.empty() && sense.TablePoints >= 10) return Strongest(risky);
    return Cheapest(legal);
}

TBid TNormalStrategy::Bid(const TPlayerView& view) {
    // A filled pool tips close hands: a strength of 7.6 becomes 8.1 and takes, but passes when the
    // pool is empty.
    const double strength = BidStrength(view.Hand) + (view.Pool > 0 ? 0.5 : 0.0);
    if (strength >= SoloStrength) return TBid::Solo;
    return strength >= TakeStrength ? TBid::Take : TBid::Pass;
}

// Expects a view whose hand does not yet include the talon, since the two are joined here.
std::pair<uint16_t, uint16_t> TNormalStrategy::LayAway(const TPlayerView& view) {
    std::vector<uint16_t> cards = view.Hand;
    cards.insert(cards.end(), view.Talon.begin(), view.Talon.end());
    return HeuristicLayAway(cards);
}

uint16_t TNormalStrategy::ChooseCard(const TPlayerView& view) {
    return NormalCard(view);
}
