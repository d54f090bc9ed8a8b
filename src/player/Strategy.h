#pragma once
// The choices of a headless player, apart from the rules that frame them:
// whether to take the talon, which two cards to lay away and which card to
// play. The player offers only choices that the rules allow.

#include <cstdint>
#include <utility>
#include <vector>

class TStrategy {
  public:
    virtual ~TStrategy() = default;

    // The player's choice in the bidding, with the hand of eight cards.
    virtual bool WantsToTake(const std::vector<uint16_t>& hand) = 0;

    // The taker's hand and the talon together (ten cards): the positions of
    // the two cards laid away, different from each other.
    virtual std::pair<std::size_t, std::size_t> LayAway(const std::vector<uint16_t>& cards) = 0;

    // One of the cards that may be played now; never empty.
    virtual uint16_t ChooseCard(const std::vector<uint16_t>& legal) = 0;
};
