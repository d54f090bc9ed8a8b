#pragma once
// Deals the cards a player cannot see, at random but consistently with all
// it knows: each hand gets as many cards as it holds, a player who failed to
// follow a class gets none of it, the taker's laid-away cards (or the talon
// while bidding) lie hidden, and the bidding is believed: a player who
// passed rarely holds a hand worth taking, a taker rarely a weak one.

#include "ai/CompactDeal.h"
#include "ai/HandJudge.h"
#include "ai/Knowledge.h"

#include <random>

struct TSampledDeal {
    std::array<TCardMask, 3> Hands{}; // by seat, this player's own included
    TCardMask Hidden = 0;             // the talon, or the taker's laid-away cards
};

// How far the bidding is believed, by the rule of thumb's measure of a
// hand (BidStrength): a deal is drawn again when a player who passed holds
// PassBelow or more, or the taker less than TakerFrom.
//
// With a Softness above zero the cut-offs become the middles of a slope as
// wide as Softness: a deal is kept with the likelihood that the others would
// have bid and laid away as they did holding its hands, so a pass on a hand
// just above PassBelow is unlikely rather than ruled out. A solo taker below
// SoloFrom is then unlikely too, and so is a plain taker above it (0: solo
// is read like a take); a taker whose laid-away cards in the deal are not
// among the rule's LayAwayRanks best pairs keeps the deal with LayAwayOff.
struct TBelief {
    double PassBelow = TakeStrength + 1.0;
    double TakerFrom = TakeStrength - 2.0;
    double Softness = 0.0;
    double SoloFrom = 0.0;
    int LayAwayRanks = 0;
    double LayAwayOff = 1.0;
};

class TDeterminizer {
  public:
    // False when the view shows a card outside the standard deck, which the
    // compact model cannot hold.
    bool Prepare(const TPlayerView& view, TBelief belief = {});

    TSampledDeal Sample(std::mt19937_64& gen) const;

    // The position of the trick on the table for a sampled deal.
    TCompactDeal PlayPosition(const TSampledDeal& sample) const;

    const TKnowledge& Known() const { return Know_; }
    int MySeat() const { return Me; }

  private:
    bool Believable(const TSampledDeal& sample) const;
    // How likely the others' bids and lay-away are under the soft belief.
    double Likelihood(const TSampledDeal& sample) const;
    bool TryDeal(std::mt19937_64& gen, bool withVoids, TSampledDeal& sample) const;

    const TPlayerView* View = nullptr;
    TBelief Belief;
    TKnowledge Know_;
    int Me = 0;
    TCardMask MyHand = 0;
    TCardMask Unseen = 0;
    std::array<TCardMask, 3> PlayedBy{}; // by seat
};
