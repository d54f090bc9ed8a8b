#pragma once
// TSeat: what one player's copy knows of the game. It keeps the game in the
// table's flow model (TableFlow.h) and the deal in its deal model, built from
// the deck in the record and every step this copy hears, so it knows the step
// due, its player's hand and the talon as that player may see them, the
// deal's journal and the score sheet. The window and the headless player both
// ask it; neither re-derives whose move it is or which cards a hand holds.
// What follows a deal (the next dealer, the pool, the row once all three
// confirmed) is the flow's; the seat compares the record with it.
//
// Every copy holds the whole deck, so each step a peer writes is checked
// against the model: the mover is the player whose move it was, the card was
// in that hand and may be played, the deck is the card set, and the trick,
// the points and the pool follow from the rules. A step that no honest copy
// could make stops the game (TVoru::StopGame) with a message that names the
// player whose move it was; nothing of that deal is scored.
//
// A record that shows an earlier point of the game than this copy has seen
// (a share serving stale data) is no step at all: the seat tells TVoru so
// (EStaleRecord), which passes it over as an outage before anything is done
// with it, so nobody is blamed for it and nobody is taken for gone.
//
// Actions are not queued, so a copy can miss some; but every trick and every
// deal waits for this copy's own OK, so what it missed lies within one trick
// or one bidding and can be read back from the record.

#include "game/DealJournal.h"
#include "game/ScoreSheet.h"
#include "game/Voru.h"
#include "rules/Deal.h"
#include "rules/TableFlow.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// The record's deck, positions from 0.
TDeck DeckOfRecord(const TArray<uint16_t, 1, DeckCards>& deck);
// All 26 positions hold a card (a damaged file can leave some empty).
bool DeckIsDealt(const TDeck& deck);

// What an action asks of this copy's player.
enum class TStep { None, Dial, Choose, LayAway, PlayCard, Confirm };

class TSeat {
  public:
    // cardSet: the codes a dealt deck must hold, each once.
    TSeat(TVoru& voru, std::vector<uint16_t> cardSet);

    TVoru& Game;
    TScoreSheet Sheet;

    // Whether peers' steps are checked; off only where a test replays steps
    // that no game wrote.
    bool CheckPeers = true;

    void SetCardSet(std::vector<uint16_t> cardSet) { CardSet = std::move(cardSet); }

    // A new game: a new score sheet, no deal.
    void NewGame();
    // Leaves the game (TVoru::Leave). The leave keeps the OKs counted, so a
    // deal that all three had confirmed goes onto this copy's sheet as it
    // goes onto the others', though this copy never hears the next deal.
    void Leave();

    // Takes up one action heard from the record: brings the model up to it
    // and checks every step on the way. True when it showed a deal this copy
    // had not seen yet (a new hand). A step that breaks the rules stops the
    // game before this returns; Stopped() tells.
    bool Hear(TAction action);
    bool Stopped() const { return !StopReason.isEmpty(); }
    const QString& StopMessage() const { return StopReason; }

    // What is due now, after the last action heard.
    TStep Step() const { return StepNow; }
    TAction LastAction() const { return Last; }

    bool HasDeal() const { return Flow.CurrentDeal() != nullptr; }
    const TDeal* Model() const { return Flow.CurrentDeal(); }
    // The game as this copy follows it: the flow around the deals. It knows
    // this copy's own OK by name and the others' by the record's count.
    const TTableFlow& TableFlow() const { return Flow; }
    int Me() const { return Game.MyNumber(); }
    TPlayerView View() const;
    // This player's cards now, in the order dealt (the taker's talon cards
    // behind them once taken in).
    std::vector<uint16_t> Hand() const;
    // The talon as this player sees it: the two cards for the taker until
    // it lays away, nothing otherwise.
    std::vector<uint16_t> Talon() const;
    std::vector<uint16_t> PlayableCards() const;
    bool CardsLeft() const;
    // The trick on the table, by player; during a finished trick its cards.
    TTrickCards Table() const;
    const TDealJournal& Journal() const { return DealJournal; }

    // The commands of this player, each checked by the model first: false
    // (and nothing done) when the model refuses it or a posting still waits.
    bool Dial(TShuffleGenerator& gen);
    bool Bid(TBid bid);
    bool LayAway(uint16_t first, uint16_t second);
    bool Play(uint16_t card);
    // The OK of a finished trick: ConfirmTrick while cards remain, ConfirmGame
    // after the last. True when the OK was counted. The deal's row waits
    // until all three have confirmed (ScoredNow).
    bool Confirm();

    // The last action heard settled a deal: all three players confirmed it
    // (the next deal began, or a leave came after the third OK), so its row
    // is on the sheet and ScoredJournal holds the deal. A leave before the
    // third OK drops the row in every copy alike.
    bool ScoredNow() const { return Settled; }
    const TDealJournal& ScoredJournal() const { return LastScored; }
    // Called as a deal is settled, within Hear (so also when what else that
    // action brings stops the game).
    std::function<void()> OnScored;

    // This player's own move, written by another path than this seat's
    // commands (a replay of a logged game): applied to the model alone.
    bool NoteOwnMove(const TMove& move) { return HasDeal() && Flow.Move(move).empty(); }

  private:
    void StartDeal(const TDeck& deck);
    bool Follow(TAction action);
    bool FollowBidding(int until, bool andTake);
    bool FollowPlay(TAction action);
    // The record shows the deal in play passed by all from where the model
    // stands: its dealer and pool are those of the deal after.
    bool RecordShowsAllPassed() const;
    // The record has moved on past the finished trick: all three confirmed it.
    void ConfirmedByAll();
    bool CheckPointsAndPool();
    bool Fault(int mover, const std::string& reason);
    bool ApplyPeer(const TMove& move);
    void UpdateJournal();
    TStep StepFor(TAction action) const;
    // Runs a command on the flow, then writes what the flow made of it into
    // the record (StepRecord.h); the flow is put back when that fails.
    bool Command(const TMove& move);

    std::vector<uint16_t> CardSet;
    TTableFlow Flow;
    TDealJournal DealJournal;
    TAction Last = actIdle;
    TStep StepNow = TStep::None;
    QString StopReason;
    // actNewDeal heard: the deal kept is the last one, the next is due.
    bool NewDealDue = false;
    // This copy's OK of the deal's last trick was counted: the deal's row
    // is owed to the sheet once all three have confirmed it.
    bool RowOwed = false;
    bool Settled = false;
    TDealJournal LastScored;
    void SettleRow();
    // A leave heard or written: the row owed goes onto the sheet when the
    // leave's count shows all three confirmed.
    void SettleOnLeave();
    // This copy's deal, dealt by its flow and posted, until the record shows it.
    std::optional<TTableFlow> OwnDeal;

    // The decks of the deals of this game before the one in play.
    std::vector<TDeck> EarlierDecks;
    // Whether a record of the running game is an earlier state of it than
    // this seat knows; last: the record TVoru last read or wrote.
    bool WentBack(const TGameRecord& rec, const TGameRecord& last) const;
    // The moves of the deal in play that the file holds: all the model has
    // but an own move whose posting still waits.
    std::size_t MovesInFile() const;
    // Lets TVoru's check know whether this seat still exists.
    std::shared_ptr<int> Alive = std::make_shared<int>(0);
};
