#pragma once
// The 26 cards of the standard deck as bit positions of one 32-bit mask, so
// the search can hold a hand, a trick's class or the cards still out in a
// single word. Index i is the card StandardDeck[i]: the trumps from the
// highest (0) to the lowest (13), then spades, clubs and hearts, each from
// its ace to its nine. Within a class a lower index is a stronger card, so
// the best card of a class among some cards is simply the lowest bit.

#include "rules/Cards.h"

#include <array>
#include <bit>
#include <cstdint>

using TCardMask = uint32_t;

constexpr TCardMask AllCardsMask = (TCardMask(1) << DeckCards) - 1;
constexpr TCardMask TrumpMask = (TCardMask(1) << 14) - 1;
constexpr TCardMask SpadesMask = TCardMask(0xF) << 14;
constexpr TCardMask ClubsMask = TCardMask(0xF) << 18;
constexpr TCardMask HeartsMask = TCardMask(0xF) << 22;

// The index of a card code in the standard deck, -1 for any other code.
int IndexOfCode(uint16_t code);
uint16_t CodeOfIndex(int index);
int PointsOfIndex(int index);
// The cards of the class of the card with this index (its trumps or group).
constexpr TCardMask ClassMaskOfIndex(int index) {
    if (index < 14) return TrumpMask;
    if (index < 18) return SpadesMask;
    if (index < 22) return ClubsMask;
    return HeartsMask;
}

// The mask of a list of codes; false when one of them is not a card of the
// standard deck.
template <typename Codes> bool MaskOfCodes(const Codes& codes, TCardMask& mask) {
    mask = 0;
    for (uint16_t code : codes) {
        const int index = IndexOfCode(code);
        if (index < 0) return false;
        mask |= TCardMask(1) << index;
    }
    return true;
}

int PointsOfMask(TCardMask mask);

// All cards strictly between indices a < b.
constexpr TCardMask CardsBetween(int a, int b) {
    return ((TCardMask(1) << b) - 1) & ~((TCardMask(2) << a) - 1);
}

inline int LowestIndex(TCardMask mask) {
    return std::countr_zero(mask);
}

// Whether the card with index card takes a trick over from best, the card
// winning it so far: the rules' Beats on indices. A trump beats every plain
// card and a weaker trump, a plain card only a weaker card of its own group;
// within a class the lower index is the stronger card.
constexpr bool CompactBeats(int card, int best) {
    if (card < 14) return best >= 14 || card < best;
    return ClassMaskOfIndex(card) == ClassMaskOfIndex(best) && card < best;
}

// The position (0 led, 1 second, 2 third) of the card that wins a trick of
// the three card indices in the order they were played.
constexpr int CompactTrickWinner(int led, int second, int third) {
    int winner = 0;
    int best = led;
    if (CompactBeats(second, best)) {
        winner = 1;
        best = second;
    }
    return CompactBeats(third, best) ? 2 : winner;
}
