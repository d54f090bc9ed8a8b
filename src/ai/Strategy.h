#pragma once
// A player's choices, apart from the rules that frame them: the bid, the two
// cards laid away, and the card to play. A strategy sees only a TPlayerView.
// The caller asks only when this player is to choose, and checks every
// answer against the rules before it acts on it.

#include "rules/SeatView.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

class TStrategy {
  public:
    virtual ~TStrategy() = default;

    // This player's turn in the bidding: Pass, Take or Solo.
    virtual TBid Bid(const TPlayerView& view) = 0;

    // The taker's choice after taking: two different cards of Hand and Talon
    // together (ten cards), to be laid away.
    virtual std::pair<uint16_t, uint16_t> LayAway(const TPlayerView& view) = 0;

    // One card of LegalCards(view.Hand, view.Led()).
    virtual uint16_t ChooseCard(const TPlayerView& view) = 0;

    // Gives back what a decision's search took, for a player that waits
    // long between decisions (a server holds many); the next decision is
    // the same as without it.
    virtual void ReleaseMemory() {}
};

// The strengths of the computer players.
enum class TLevel { Random, Easy, Normal, Strong };

// The level named "random", "easy", "normal" or "strong"; false for any other.
bool ParseLevel(const std::string& name, TLevel& level);
const char* LevelName(TLevel level);

// A strategy of the given level; a seed repeats its decisions.
std::unique_ptr<TStrategy> MakeStrategy(TLevel level, uint64_t seed);
