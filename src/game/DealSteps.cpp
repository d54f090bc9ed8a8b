/*
 * Works out from the record what one player holds, may play and must do next, and carries each
 * action into the journal. IsNewDeal compares the deck with the one last taken, and its answer
 * tells KeepJournal whether to start afresh before noting the action. TakeDeal has to follow a new
 * deal, or later actions of the same deal would count as new again. ConfirmFinishedTrick closes a
 * trick and, after the last one, posts the score.
 */
#include "DealSteps.h"

#include <algorithm>

std::vector<uint16_t> HandFromDeck(const TDeck& deck, int player) {
    std::vector<uint16_t> hand;
    // Positions count from 1: player 2 starts at 8 * 1 + 1 = 9 and holds 9 to 16.
    const int first = FirstHandPosition(player);
    for (int i = first; i < first + HandCards; ++i)
        hand.push_back(deck[i]);
    return hand;
}

std::array<uint16_t, TalonCards> TalonFromDeck(const TDeck& deck) {
    return {deck[TalonPositions[0]], deck[TalonPositions[1]]};
}

bool DeckIsDealt(const TDeck& deck) {
    return std::none_of(deck.begin(), deck.end(), [](uint16_t code) { return code == 0; });
}

std::vector<uint16_t> PlayableCards(const TVoru& voru, const std::vector<uint16_t>& hand) {
    // Stays 0 when no leader is set or the leader has not played yet. The range test also keeps
    // Trick[0], which carries points, from being taken for a card.
    const uint16_t led =
        voru.Leader >= 1 && voru.Leader <= 3 ? voru.Trick[voru.Leader] : uint16_t(0);
    return LegalCards(hand, led);
}

TStep StepDue(const TVoru& voru, TAction action) {
    const uint16_t me = voru.MyNumber;
    switch (action) {
    case actNewDeal:
        return me == voru.Dealer ? TStep::Dial : TStep::None;
    case actDealt:
        return me == NextPlayer(voru.Dealer) ? TStep::Choose : TStep::None;
    case actNextChoice:
        return me == voru.Active ? TStep::Choose : TStep::None;
    case actTaken:
        return me == voru.Active ? TStep::LayAway : TStep::None;
    case actTurn:
        // A card of this player already on the table: its turn has been played.
        return me == voru.Active && voru.Trick[me] == 0 ? TStep::PlayCard : TStep::None;
    case actTrickDone:
        // Asked of each player, whoever is Active.
        return TStep::Confirm;
    default:
        return TStep::None;
    }
}

bool ConfirmFinishedTrick(TVoru& voru, bool cardsLeft, TScoreSheet& sheet, TDealJournal& journal) {
    if (cardsLeft) {
        voru.ConfirmTrick();
        return false;
    }
    int32_t takerDelta = 0;
    int32_t defenderDelta = 0;
    if (!voru.ConfirmScoredGame(takerDelta, defenderDelta)) return false;
    // Taker as ConfirmGame read it: the game just played.
    sheet.Post(voru.Taker, takerDelta, defenderDelta);
    journal.NoteScore(takerDelta, defenderDelta);
    return true;
}

namespace {
void NoteTaken(TDealJournal& journal, const TVoru& voru) {
    const int taker = voru.Taker;
    std::vector<uint16_t> talon;
    // Only the taker ever sees the talon as dealt.
    if (taker == voru.MyNumber) {
        const auto cards = TalonFromDeck(voru.Deck);
        talon.assign(cards.begin(), cards.end());
    }
    journal.NoteTaken(taker, voru.Rec.Solo != 0, talon);
}
} // namespace

void KeepJournal(TDealJournal& journal, const TVoru& voru, TAction action, bool newDeal) {
    const int me = voru.MyNumber;
    // Comes before the switch, because StartDeal wipes the journal and would erase what the action
    // has just noted.
    if (newDeal) journal.StartDeal(me, voru.Dealer, voru.Pool, HandFromDeck(voru.Deck, me));
    switch (action) {
    case actNewDeal:
        // A deal that nobody took ends with a new deal: all three passed.
        journal.NoteAllPassed();
        break;
    case actNextChoice:
        journal.NoteChooser(voru.Active);
        break;
    case actTaken:
        NoteTaken(journal, voru);
        break;
    case actTurn:
        // With no taker in the journal by now, actTaken was missed; the record still names the
        // taker, so it is noted late.
        if (journal.Taker == 0) NoteTaken(journal, voru);
        break;
    case actTrickDone:
        if (journal.Taker == 0) NoteTaken(journal, voru);
        // At this action Active is the trick's winner and Trick[0] its points, so a 0 fills the
        // slot that holds no card.
        journal.NoteTrick({0, voru.Trick[1], voru.Trick[2], voru.Trick[3]}, voru.Active,
                          voru.Trick[0]);
        journal.NotePoints(voru.TakerPoints, voru.SignedDefenderPoints());
        break;
    default:
        break;
    }
}

bool TDealTracker::IsNewDeal(const TVoru& voru, TAction action) const {
    if (!DeckIsDealt(voru.Deck)) return false;
    switch (action) {
    case actDealt:
        // No comparison here: the same cards dealt again in the same order are still a new deal.
        return true;
    case actNextChoice:
    case actTaken:
    case actTurn:
    case actTrickDone:
        return !HasDeal || !std::equal(HandDeck.begin(), HandDeck.end(), voru.Deck.begin());
    default:
        return false;
    }
}

void TDealTracker::TakeDeal(const TVoru& voru) {
    HandDeck = voru.Deck;
    HasDeal = true;
}
