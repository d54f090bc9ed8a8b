/*
 * Decides which cards may be played, who wins a trick and what it is worth to each side. Class and
 * strength from Cards.h carry the rules: Follows compares classes, and Beats ranks a card against
 * the best so far. TrickWinner folds Beats over the three cards, and SettleTrick turns the winner
 * into gains without changing any game state itself.
 */
#include "rules/Trick.h"

#include <algorithm>

bool Follows(uint16_t led, uint16_t card) {
    const TCardClass ledClass = ClassOf(led);
    if (ledClass == ccNone) return true;
    return ClassOf(card) == ledClass;
}

std::vector<uint16_t> LegalCards(const std::vector<uint16_t>& hand, uint16_t led) {
    std::vector<uint16_t> legal;
    for (uint16_t card : hand)
        if (Follows(led, card)) legal.push_back(card);
    // A card that does not follow may be played only when none does.
    if (legal.empty()) legal = hand;
    return legal;
}

bool IsLegalCard(const std::vector<uint16_t>& hand, uint16_t led, uint16_t card) {
    if (std::find(hand.begin(), hand.end(), card) == hand.end()) return false;
    const std::vector<uint16_t> legal = LegalCards(hand, led);
    return std::find(legal.begin(), legal.end(), card) != legal.end();
}

bool Beats(uint16_t card, uint16_t best) {
    // A best card outside trumps and groups ranks like a heart of strength 0:
    // every trump and every card of the hearts group beats it.
    TCardClass bestClass = ClassOf(best);
    if (bestClass == ccNone) bestClass = ccHearts;
    const TCardClass cardClass = ClassOf(card);
    if (bestClass == ccTrump) return cardClass == ccTrump && StrengthOf(card) > StrengthOf(best);
    // bestClass is never ccNone here, so a card outside trumps and groups beats nothing. Equal
    // strength does not beat either.
    return cardClass == ccTrump || (cardClass == bestClass && StrengthOf(card) > StrengthOf(best));
}

int TrickWinner(const TTrickCards& trick, int leader) {
    int winner = leader;
    // The leader's card is the one to beat, so the others win only by trump or by a higher card of
    // its group.
    uint16_t best = leader >= 1 && leader <= 3 ? trick[leader] : 0;
    for (int p = 1; p <= 3; ++p) {
        if (p == leader) continue;
        if (Beats(trick[p], best)) {
            best = trick[p];
            winner = p;
        }
    }
    return winner;
}

TTrickSettlement SettleTrick(const TTrickCards& trick, int leader, int taker, int pool, bool solo) {
    TTrickSettlement s;
    s.Winner = TrickWinner(trick, leader);
    s.Points = uint16_t(PointsOf(trick[1]) + PointsOf(trick[2]) + PointsOf(trick[3]));
    if (s.Winner == taker) {
        s.TakerGain = s.Points;
        s.TakerTrick = s.Points != 0;
        // A 14-point trick won with units in the pool gives the taker 16 and the defenders -1; in
        // a solo it gives 14 and 0. PoolUsed only reports the unit, and the caller has to take it
        // off the pool.
        if (s.Points != 0 && pool != 0 && !solo) {
            s.TakerGain += 2;
            s.DefenderGain = -1;
            s.PoolUsed = true;
        }
    } else {
        s.DefenderGain = s.Points;
        s.DefenderTrick = s.Points != 0;
    }
    return s;
}
