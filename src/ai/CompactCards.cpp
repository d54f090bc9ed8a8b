/*
 * Fills two lookup tables once from StandardDeck, so that codes, mask indices and points convert
 * by array access.
 */
#include "ai/CompactCards.h"

namespace {

struct TIndexTables {
    std::array<int8_t, MaxCardCode + 1> IndexOf{};
    std::array<uint8_t, DeckCards> Points{};
};

TIndexTables MakeTables() {
    TIndexTables t;
    // Index 0 is a real card, so codes outside the deck need -1.
    t.IndexOf.fill(-1);
    for (int i = 0; i < DeckCards; ++i) {
        t.IndexOf[StandardDeck[i]] = int8_t(i);
        t.Points[i] = uint8_t(PointsOf(StandardDeck[i]));
    }
    return t;
}

const TIndexTables Tables = MakeTables();

} // namespace

int IndexOfCode(uint16_t code) {
    return IsCardCode(code) ? Tables.IndexOf[code] : -1;
}

uint16_t CodeOfIndex(int index) {
    return StandardDeck[index];
}

int PointsOfIndex(int index) {
    return Tables.Points[index];
}

int PointsOfMask(TCardMask mask) {
    int points = 0;
    // Each step clears the lowest set bit: 0b1100 becomes 0b1000.
    for (; mask; mask &= mask - 1)
        points += Tables.Points[LowestIndex(mask)];
    return points;
}
