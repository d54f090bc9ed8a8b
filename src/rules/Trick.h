#pragma once
// One trick: the follow rule, the legal cards of a hand, and the settling of
// a full trick (its winner, its points, and the pool rule).

#include "rules/Cards.h"

#include <array>
#include <cstdint>
#include <vector>

// A trick's cards by player: slots 1..3, 0 while the player has not played.
// Slot 0 is unused here (the record keeps the trick's points there).
using TTrickCards = std::array<uint16_t, 4>;

// Whether card follows the card led. Nothing led (0), or a led card outside
// trumps and groups: every card follows.
bool Follows(uint16_t led, uint16_t card);

// The cards of hand that may be played to a trick whose first card is led
// (0: the hand leads): those that follow, or the whole hand when none does.
std::vector<uint16_t> LegalCards(const std::vector<uint16_t>& hand, uint16_t led);
bool IsLegalCard(const std::vector<uint16_t>& hand, uint16_t led, uint16_t card);

// Whether card takes a trick over from best, the card winning it so far: a
// trump beats every plain card and a lower trump; a plain card beats only a
// lower card of its own group.
bool Beats(uint16_t card, uint16_t best);

// The player who wins a full trick led by leader.
int TrickWinner(const TTrickCards& trick, int leader);

// What a full trick changes: the winner leads next, its points go to the
// taker's side or the defenders', and while the pool holds units (and the
// game is no solo) a taker who wins a trick with points earns two extra
// points, the defenders lose one and the pool loses a unit.
struct TTrickSettlement {
    int Winner = 0;
    uint16_t Points = 0;     // the card points of the three cards
    int TakerGain = 0;       // added to the taker's points
    int DefenderGain = 0;    // added to the defenders' points (-1 on the pool rule)
    bool TakerTrick = false; // the taker won a trick that carried points
    bool DefenderTrick = false;
    bool PoolUsed = false; // one unit of the pool was used up
};
TTrickSettlement SettleTrick(const TTrickCards& trick, int leader, int taker, int pool, bool solo);
