#pragma once
// Uniform random choices among those the rules allow, from a seeded
// generator, so a run can be repeated.

#include "ai/Strategy.h"

#include <random>

class TRandomStrategy : public TStrategy {
  public:
    explicit TRandomStrategy(uint64_t seed) : Gen(seed) {}

    // Takes about one deal in three, never solo.
    TBid Bid(const TPlayerView& view) override;
    std::pair<uint16_t, uint16_t> LayAway(const TPlayerView& view) override;
    uint16_t ChooseCard(const TPlayerView& view) override;

  private:
    std::mt19937_64 Gen;
};
