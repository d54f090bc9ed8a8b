#pragma once
// The cards of the game as plain numbers: card codes, the deck and its
// positions, the players' turn order, and the three card tables (trumps,
// strengths, card points). No Qt: the game, the players and the computer
// players' search all build on this.
//
// A card code is 1..52: 4 * (value - 1) + suit + 1, value 1 (ace) to 13
// (king), suit 0 spades, 1 diamonds, 2 clubs, 3 hearts. 0 means no card.

#include <array>
#include <cstdint>
#include <vector>

constexpr int DeckCards = 26; // the cards of one deal
constexpr int HandCards = 8;  // each player's hand
constexpr int TalonCards = 2;
constexpr int CardPointsInDeck = 120;
constexpr int MaxCardCode = 52;

// The next player after p in turn order: 1, 2, 3, 1, ...
constexpr uint16_t NextPlayer(uint16_t p) {
    return p >= 3 ? 1 : p + 1;
}

constexpr uint16_t CardCode(int value, int suit) {
    return uint16_t(4 * (value - 1) + suit + 1);
}
constexpr bool IsCardCode(int code) {
    return code >= 1 && code <= MaxCardCode;
}
// Value 1..13 and suit 0..3 of a card code 1..52.
constexpr int CardValueOf(uint16_t code) {
    return (code - 1) / 4 + 1;
}
constexpr int CardSuitOf(uint16_t code) {
    return (code - 1) % 4;
}

// What a card is in the rules: a trump, a card of one of the three plain
// groups, or none of these (0, a code above 52, or a card outside the deck).
enum TCardClass { ccNone, ccTrump, ccSpades, ccClubs, ccHearts };

// The tables by card code, entry 0 and every code outside the deck 0/false.
using TCodeTable = std::array<uint16_t, MaxCardCode + 1>;
extern const std::array<bool, MaxCardCode + 1> TrumpTable;
extern const TCodeTable StrengthTable; // rank within trumps or within a group
extern const TCodeTable PointsTable;   // card points

// Trumps from the highest to the lowest.
extern const std::array<uint16_t, 14> TrumpsHighFirst;
// The 26 codes of the standard deck, trumps first.
extern const std::array<uint16_t, DeckCards> StandardDeck;

// The tables for any code: 0/false for a code outside 1..52.
bool IsTrump(int code);
uint16_t StrengthOf(int code);
uint16_t PointsOf(int code);
TCardClass ClassOf(int code);

// The game's own order of cards, as a hand is sorted for its player: the
// trumps from the highest down, then spades, clubs and hearts, each from its
// strongest card down; a code outside the deck last, by its number.
int GameOrderRank(int code);
void SortInGameOrder(std::vector<uint16_t>& codes);
