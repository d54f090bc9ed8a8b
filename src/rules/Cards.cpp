#include "rules/Cards.h"

#include <algorithm>

namespace {

// The plain groups hold the ace, ten, king and nine of spades, clubs and
// hearts; every diamond of the deck is a trump.
constexpr int GroupSuits[3] = {0, 2, 3};
constexpr int GroupValues[4] = {1, 10, 13, 9}; // strongest first

constexpr std::array<uint16_t, 14> MakeTrumps() {
    // The queens, the jacks, then the ace, ten, king, nine, eight and seven
    // of diamonds.
    return {47, 45, 48, 46, 43, 41, 44, 42, 2, 38, 50, 34, 30, 26};
}

constexpr std::array<bool, MaxCardCode + 1> MakeTrumpTable() {
    std::array<bool, MaxCardCode + 1> set{};
    for (uint16_t code : MakeTrumps())
        set[code] = true;
    return set;
}

constexpr TCodeTable MakeStrength() {
    TCodeTable strength{};
    const auto trumps = MakeTrumps();
    for (int i = 0; i < 14; ++i)
        strength[trumps[i]] = uint16_t(14 - i);
    for (int suit : GroupSuits)
        for (int i = 0; i < 4; ++i)
            strength[CardCode(GroupValues[i], suit)] = uint16_t(4 - i);
    return strength;
}

constexpr TCodeTable MakePoints() {
    TCodeTable points{};
    for (int suit = 0; suit < 4; ++suit) {
        points[CardCode(1, suit)] = 11;  // ace
        points[CardCode(10, suit)] = 10; // ten
        points[CardCode(13, suit)] = 4;  // king
        points[CardCode(12, suit)] = 3;  // queen
        points[CardCode(11, suit)] = 2;  // jack
    }
    return points;
}

constexpr std::array<uint16_t, DeckCards> MakeStandardDeck() {
    std::array<uint16_t, DeckCards> deck{};
    int n = 0;
    for (uint16_t code : MakeTrumps())
        deck[n++] = code;
    for (int suit : GroupSuits)
        for (int value : GroupValues)
            deck[n++] = CardCode(value, suit);
    return deck;
}

} // namespace

const std::array<uint16_t, 14> TrumpsHighFirst = MakeTrumps();
const std::array<bool, MaxCardCode + 1> TrumpTable = MakeTrumpTable();
const TCodeTable StrengthTable = MakeStrength();
const TCodeTable PointsTable = MakePoints();
const std::array<uint16_t, DeckCards> StandardDeck = MakeStandardDeck();

bool IsTrump(int code) {
    return IsCardCode(code) && TrumpTable[code];
}

uint16_t StrengthOf(int code) {
    return IsCardCode(code) ? StrengthTable[code] : 0;
}

uint16_t PointsOf(int code) {
    return IsCardCode(code) ? PointsTable[code] : 0;
}

TCardClass ClassOf(int code) {
    if (IsTrump(code)) return ccTrump;
    if (StrengthOf(code) == 0) return ccNone;
    switch (CardSuitOf(uint16_t(code))) {
    case 0:
        return ccSpades;
    case 2:
        return ccClubs;
    default:
        return ccHearts;
    }
}

int GameOrderRank(int code) {
    // The class's place first, then the strength within it, strongest first.
    static constexpr int ClassPlace[] = {4, 0, 1, 2, 3}; // by TCardClass
    const TCardClass cardClass = ClassOf(code);
    if (cardClass == ccNone) return ClassPlace[ccNone] * 100 + std::clamp(code, 0, 99);
    return ClassPlace[cardClass] * 100 + (99 - StrengthOf(code));
}

void SortInGameOrder(std::vector<uint16_t>& codes) {
    std::stable_sort(codes.begin(), codes.end(),
                     [](uint16_t a, uint16_t b) { return GameOrderRank(a) < GameOrderRank(b); });
}
