#pragma once
// What a front-end needs of the deal in play, read from the record: its
// player's hand and the talon from the deck, the cards it may play, the step
// that an action asks of it, the OK of a finished trick, and whether the deck
// in the record is a deal it has not taken its hand from yet. Actions are not
// queued, so a copy can miss one; the window and the headless player both go
// through these, so a missed action never leaves either without its hand or
// its commands.

#include "DealJournal.h"
#include "ScoreSheet.h"
#include "Voru.h"

#include <array>
#include <vector>

// The deck positions of the talon.
constexpr int TalonPositions[TalonCards] = {25, 26};

// The first deck position of a player's hand: player p holds 8(p - 1) + 1 to 8p.
constexpr int FirstHandPosition(int player) {
    return HandCards * (player - 1) + 1;
}

using TDeck = TArray<uint16_t, 1, DeckCards>;
std::vector<uint16_t> HandFromDeck(const TDeck& deck, int player);
std::array<uint16_t, TalonCards> TalonFromDeck(const TDeck& deck);
// All 26 positions hold a card (a damaged file can leave some empty).
bool DeckIsDealt(const TDeck& deck);

// The cards of hand that this copy's player may play to the trick on the table.
std::vector<uint16_t> PlayableCards(const TVoru& voru, const std::vector<uint16_t>& hand);

// What an action asks of this copy's player.
enum class TStep { None, Dial, Choose, LayAway, PlayCard, Confirm };
TStep StepDue(const TVoru& voru, TAction action);

// The OK of a finished trick: ConfirmTrick while cards remain in the hand,
// ConfirmGame after the last, whose changes go onto the sheet and into the
// journal. True when a game was scored; a game emptied by a leave before
// this OK scores nothing.
bool ConfirmFinishedTrick(TVoru& voru, bool cardsLeft, TScoreSheet& sheet, TDealJournal& journal);

// Brings the journal up to what the action tells, after the copy has taken
// a new deal's hand when newDeal (TDealTracker::IsNewDeal) says so.
void KeepJournal(TDealJournal& journal, const TVoru& voru, TAction action, bool newDeal);

// Remembers the deck a copy took its hand from. Any action of a deal whose
// deck differs from it (or the first after actNewDeal) is a new deal, whether
// or not the copy heard that deal's actNewDeal and actDealt.
class TDealTracker {
  public:
    bool IsNewDeal(const TVoru& voru, TAction action) const;
    void TakeDeal(const TVoru& voru);
    // A new deal is due (actNewDeal, a new game): the next deck is new.
    void Forget() { HasDeal = false; }

  private:
    TDeck HandDeck{};
    bool HasDeal = false;
};
