#pragma once
// Uniform random choices among those allowed, from a seeded generator, so a
// run can be repeated.

#include "Strategy.h"

#include <random>

class TRandomStrategy : public TStrategy {
  public:
    explicit TRandomStrategy(std::mt19937 gen) : Gen(std::move(gen)) {}

    // Takes about one deal in three.
    bool WantsToTake(const std::vector<uint16_t>& hand) override;
    std::pair<std::size_t, std::size_t> LayAway(const std::vector<uint16_t>& cards) override;
    uint16_t ChooseCard(const std::vector<uint16_t>& legal) override;

  private:
    std::mt19937 Gen;
};
