#pragma once
// The taker's exchange with the talon before Play. Once taken, the taker's
// ten cards are its hand and the talon's two places; the taker swaps a hand
// card with the card in a place as often as it likes, and Play lays the two
// cards in the places away. The window draws the places and the hand from
// this, and lays away what it holds.

#include <array>
#include <cstdint>
#include <vector>

class TTalonExchange {
  public:
    // Starts the exchange with the hand and the talon as dealt (two cards).
    void Begin(const std::vector<uint16_t>& hand, const std::vector<uint16_t>& talon);
    // The exchange is over (laid away, or a new deal).
    void End();
    bool Running() const { return IsRunning; }
    // Whether the exchange runs with these ten cards: the hand and the
    // talon the seat gives now.
    bool Holds(const std::vector<uint16_t>& hand, const std::vector<uint16_t>& talon) const;

    // Swaps card, which must be in the hand, with the card in place (0 or
    // 1); false, and nothing changed, otherwise.
    bool Swap(uint16_t card, int place);
    // The card in place 0 or 1; 0 while no exchange runs.
    uint16_t Place(int place) const;
    // The eight cards of the hand now: the ten without the two in the places,
    // in the order of the hand and then the talon as begun.
    std::vector<uint16_t> Hand() const;

  private:
    bool IsRunning = false;
    std::vector<uint16_t> Ten;
    std::array<uint16_t, 2> Places{};
};
