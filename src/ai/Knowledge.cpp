/*
 * Rebuilds what a player knows by replaying its view: the finished tricks in order, then the trick
 * on the table. Cards of the deck that the replay and the player's own cards leave unplaced are
 * the unseen ones.
 */
#include "ai/Knowledge.h"

namespace {

void NoteTrick(TKnowledge& k, const TTrickCards& cards, int leader) {
    const uint16_t led = cards[leader];
    const TCardClass ledClass = ClassOf(led);
    for (int p = 1; p <= 3; ++p) {
        const uint16_t card = cards[p];
        if (card == 0) continue;
        k.Played |= CodeBit(card);
        --k.CardsLeft[p];
        // A card of another class, trumps included, is taken as proof that the player has none of
        // the led class.
        if (p != leader && ledClass != ccNone && ClassOf(card) != ledClass)
            k.Voids[p] |= uint8_t(1 << ledClass);
    }
}

} // namespace

TCodeMask DeckMaskFor(const TPlayerView& view) {
    TCodeMask deck = CodeMaskOf(StandardDeck) | CodeMaskOf(view.Hand) | CodeMaskOf(view.Talon) |
                     CodeMaskOf(view.LaidAway);
    for (const TSeenTrick& trick : view.Tricks)
        deck |= CodeMaskOf(trick.Cards);
    deck |= CodeMaskOf(view.CurrentTrick);
    // Code 0 marks an empty slot of a trick, not a card, so its bit is dropped.
    return deck & ~TCodeMask(1);
}

TKnowledge Know(const TPlayerView& view) {
    TKnowledge k;
    k.Hand = CodeMaskOf(view.Hand);
    k.LaidAway = CodeMaskOf(view.LaidAway);
    k.Talon = CodeMaskOf(view.Talon);
    k.CardsLeft = {0, HandCards, HandCards, HandCards};
    k.PoolNow = view.Pool;
    const bool iAmTaker = view.Taker != 0 && view.Taker == view.Me;
    if (iAmTaker)
        for (uint16_t card : view.LaidAway)
            k.TakerPoints += PointsOf(card);
    for (const TSeenTrick& trick : view.Tricks) {
        NoteTrick(k, trick.Cards, trick.Leader);
        const TTrickSettlement s =
            SettleTrick(trick.Cards, trick.Leader, view.Taker, k.PoolNow, view.Solo);
        k.TakerPoints += s.TakerGain;
        k.TakerTrick = k.TakerTrick || s.TakerTrick;
        k.DefenderTrick = k.DefenderTrick || s.DefenderTrick;
        // The next trick must be settled against the smaller pool, so the order of the tricks
        // matters.
        if (s.PoolUsed) --k.PoolNow;
    }
    // The unfinished trick counts as played and can show voids, but is not settled.
    if (view.Leader >= 1 && view.Leader <= 3) NoteTrick(k, view.CurrentTrick, view.Leader);
    // The view's own hand is the truth for this player.
    k.CardsLeft[view.Me] = int(view.Hand.size());
    k.HiddenCards = iAmTaker ? 0 : TalonCards;
    k.Unseen = DeckMaskFor(view) & ~(k.Hand | k.Played | k.LaidAway | k.Talon);
    return k;
}
