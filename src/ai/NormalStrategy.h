#pragma once
// A rule-based player: it values its hand for the bidding, lays away by a
// rule of thumb, and plays by counting the cards: which trumps are out,
// which groups a player lacks; a defender gives points to a trick its
// partner wins, a taker draws trumps while it holds the best one.

#include "ai/Strategy.h"

class TNormalStrategy : public TStrategy {
  public:
    TBid Bid(const TPlayerView& view) override;
    std::pair<uint16_t, uint16_t> LayAway(const TPlayerView& view) override;
    uint16_t ChooseCard(const TPlayerView& view) override;
};

// The card a rule-based player plays; the search falls back on it and uses
// it to break ties.
uint16_t NormalCard(const TPlayerView& view);
