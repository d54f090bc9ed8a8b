#pragma once
// The deck of one deal and its positions, and the one shuffle of the game.
//
// Positions are counted from 0: player p (1..3) holds positions 8(p - 1) to
// 8p - 1, the talon lies at 24 and 25. The shared file keeps the same order
// in its fields Deck[1..26]; DeckOfRecord (game library) is the one place
// that turns one into the other.

#include "rules/Cards.h"

#include <array>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

using TDeck = std::array<uint16_t, DeckCards>;

// The first position of player p's hand.
constexpr int FirstHandPosition(int player) {
    return HandCards * (player - 1);
}
constexpr int FirstTalonPosition = 3 * HandCards;

std::vector<uint16_t> HandOf(const TDeck& deck, int player);
std::vector<uint16_t> TalonOf(const TDeck& deck);

// The generator of every shuffle: a seed deals the same deck on every
// standard library, since the draws below are our own.
using TShuffleGenerator = std::mt19937_64;

// The cards in a new random order, every order equally likely.
std::vector<uint16_t> Shuffled(std::vector<uint16_t> cards, TShuffleGenerator& gen);
// A deal of the given card set of 26 codes (the standard deck by default).
TDeck ShuffledDeck(TShuffleGenerator& gen);
TDeck ShuffledDeck(const std::vector<uint16_t>& cardSet, TShuffleGenerator& gen);
// The same shuffle on another source of chance (the game server's secure
// one): draw(n) gives a whole number from 0 to n - 1, every one equally likely.
TDeck ShuffledDeck(const std::vector<uint16_t>& cardSet,
                   const std::function<uint64_t(uint64_t)>& draw);

// Why deck is no deal of the card set: empty when it holds every code of the
// set exactly once.
std::string DeckProblem(const TDeck& deck, const std::vector<uint16_t>& cardSet);
std::vector<uint16_t> StandardCardSet();
