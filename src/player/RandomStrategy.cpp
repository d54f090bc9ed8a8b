#include "RandomStrategy.h"

bool TRandomStrategy::WantsToTake(const std::vector<uint16_t>&) {
    return std::uniform_int_distribution<int>(0, 2)(Gen) == 0;
}

std::pair<std::size_t, std::size_t> TRandomStrategy::LayAway(const std::vector<uint16_t>& cards) {
    // Every pair of positions equally likely: the second is drawn from the
    // positions left after the first.
    const std::size_t first = std::uniform_int_distribution<std::size_t>(0, cards.size() - 1)(Gen);
    std::size_t second = std::uniform_int_distribution<std::size_t>(0, cards.size() - 2)(Gen);
    if (second >= first) ++second;
    return {first, second};
}

uint16_t TRandomStrategy::ChooseCard(const std::vector<uint16_t>& legal) {
    return legal[std::uniform_int_distribution<std::size_t>(0, legal.size() - 1)(Gen)];
}
