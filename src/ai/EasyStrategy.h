#pragma once
// A beginner's player: it takes with many trumps, lays away its cheapest
// plain cards, wins a trick when it can with its strongest card and
// otherwise throws its cheapest, and now and then plays any card at all.

#include "ai/Strategy.h"

#include <random>

class TEasyStrategy : public TStrategy {
  public:
    explicit TEasyStrategy(uint64_t seed) : Gen(seed) {}

    TBid Bid(const TPlayerView& view) override;
    std::pair<uint16_t, uint16_t> LayAway(const TPlayerView& view) override;
    uint16_t ChooseCard(const TPlayerView& view) override;

  private:
    std::mt19937_64 Gen;
};
