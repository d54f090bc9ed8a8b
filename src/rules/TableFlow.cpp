/*
 * Steps a table through its stages: Begin leaves Waiting for NewDeal, Deal opens InDeal, a
 * finished trick moves to TrickDone, and the third OK leads back to InDeal or, after the deal's
 * last trick, to NewDeal. Commands that can be refused return the reason as text before they
 * change anything; an empty string means the command was carried out. Move lets the deal model
 * judge the move and then reads from it what follows. PassedByAll, TrickFinished and AllConfirmed
 * serve both a flow with its own deal model and one resumed from a record, so both take the same
 * transitions.
 */
#include "rules/TableFlow.h"

namespace {

// Also guards the indexing of Confirms, whose slot 0 belongs to no seat.
bool IsSeat(int seat) {
    return seat >= 1 && seat <= 3;
}

} // namespace

void TTableFlow::Begin(int dealer, int pool) {
    // A repeated Begin is ignored, so it cannot reset the dealer or the pool of a running game.
    if (CurrentStage != TTableStage::Waiting) return;
    DealerNo = IsSeat(dealer) ? dealer : FirstDealer;
    PoolUnits = pool > 0 ? pool : 0;
    CurrentStage = TTableStage::NewDeal;
}

void TTableFlow::Leave(int seat) {
    if (!IsSeat(seat)) return;
    // Once the game is Over, a later leaver stops here, which keeps Leaver at the first seat that
    // left.
    if (CurrentStage == TTableStage::Waiting || CurrentStage == TTableStage::Over) return;
    Leaver = seat;
    CurrentStage = TTableStage::Over;
}

std::string TTableFlow::CommandRefusal() const {
    switch (CurrentStage) {
    case TTableStage::Waiting:
        return "the game begins when three players have joined";
    case TTableStage::Over:
        return "the game at this table is over";
    default:
        return {};
    }
}

std::string TTableFlow::DealRefusal(int seat) const {
    if (std::string refusal = CommandRefusal(); !refusal.empty()) return refusal;
    if (CurrentStage != TTableStage::NewDeal) return "the cards are dealt already";
    if (seat != DealerNo)
        return "player " + std::to_string(DealerNo) + " deals, not player " + std::to_string(seat);
    return {};
}

std::string TTableFlow::Deal(int seat, const TDeck& deck) {
    if (std::string refusal = DealRefusal(seat); !refusal.empty()) return refusal;
    // Replaces the previous deal, which CurrentDeal has shown until now; references into that
    // deal's contents must not be kept across this call.
    DealInPlay.emplace(deck, DealerNo, PoolUnits);
    ++DealCount;
    Confirms = {};
    OkCount = 0;
    LastTrickOfDeal = false;
    CurrentStage = TTableStage::InDeal;
    return {};
}

std::string TTableFlow::MoveRefusal() const {
    if (std::string refusal = CommandRefusal(); !refusal.empty()) return refusal;
    if (CurrentStage == TTableStage::NewDeal) return "the cards are not dealt yet";
    if (CurrentStage == TTableStage::TrickDone) return "the trick waits for every player's OK";
    return {};
}

std::string TTableFlow::Move(const TMove& move) {
    if (std::string refusal = MoveRefusal(); !refusal.empty()) return refusal;
    // A flow taken up from a record knows the deal only as the record says.
    if (!DealInPlay) return "no model of the deal in play is kept here";
    // Apply returns only a refusal, so a finished trick is recognised by the list growing: 3
    // tricks before and 4 after means the fourth has just ended.
    const std::size_t tricksBefore = DealInPlay->Tricks().size();
    if (std::string refusal = DealInPlay->Apply(move); !refusal.empty()) return refusal;
    if (DealInPlay->AllPassed())
        PassedByAll();
    else if (DealInPlay->Tricks().size() > tricksBefore)
        TrickFinished(DealInPlay->Phase() == TDealPhase::Done);
    return {};
}

// Takes its values as given, without Begin's range checks. DealCount, ScoreRows and Leaver stay as
// they were. LastTrickOfDeal is cleared, so a record standing at a deal's last trick also needs
// TrickFinished(true) before the OKs are counted.
void TTableFlow::Resume(TTableStage stage, int dealer, int pool) {
    CurrentStage = stage;
    DealerNo = dealer;
    PoolUnits = pool;
    DealInPlay.reset();
    Confirms = {};
    OkCount = 0;
    LastTrickOfDeal = false;
}

void TTableFlow::PassedByAll() {
    // No row, the pool has grown, and the next player deals.
    PoolUnits = DealInPlay ? DealInPlay->PoolNow() : PoolAfterAllPassed(PoolUnits);
    DealerNo = NextDealer(DealerNo);
    CurrentStage = TTableStage::NewDeal;
}

void TTableFlow::TrickFinished(bool last) {
    Confirms = {};
    OkCount = 0;
    LastTrickOfDeal = last;
    CurrentStage = TTableStage::TrickDone;
}

std::string TTableFlow::Ok(int seat) {
    if (std::string refusal = CommandRefusal(); !refusal.empty()) return refusal;
    if (CurrentStage != TTableStage::TrickDone) return "there is no finished trick to confirm";
    if (!IsSeat(seat)) return "no such seat at this table";
    // Refusing a repeat keeps OkCount from counting one seat twice.
    if (Confirms[std::size_t(seat)]) return "this player has confirmed the trick already";
    Confirms[std::size_t(seat)] = true;
    ++OkCount;
    if (Confirms[1] && Confirms[2] && Confirms[3]) AllConfirmed();
    return {};
}

std::string TTableFlow::OksCounted(int count) {
    if (std::string refusal = CommandRefusal(); !refusal.empty()) return refusal;
    if (CurrentStage != TTableStage::TrickDone) return "there is no finished trick to confirm";
    // Count is the total so far and replaces OkCount; it is not added. Totals of 1 and 2 only
    // update the number, while 3 marks every seat and moves the stage on, so reporting 3 once more
    // is refused above.
    OkCount = count;
    if (count >= 3) {
        Confirms = {false, true, true, true};
        AllConfirmed();
    }
    return {};
}

void TTableFlow::AllConfirmed() {
    // The OKs stay given until the next deal, so every seat still sees that
    // it confirmed the deal's last trick.
    if (LastTrickOfDeal)
        PostRow();
    else
        CurrentStage = TTableStage::InDeal;
}

void TTableFlow::PostRow() {
    // A flow taken up from a record keeps no deal model: the record keeps
    // the pool, and its copy scores the deal.
    if (DealInPlay) {
        const TDealResult result = DealInPlay->Result();
        // DealInPlay is not reset after posting, so CurrentDeal still shows the finished deal
        // while the next one is due.
        ScoreRows.push_back({result.Taker, result.Change.Taker, result.Change.Defender});
        PoolUnits = DealInPlay->PoolNow();
    }
    DealerNo = NextDealer(DealerNo);
    CurrentStage = TTableStage::NewDeal;
}

// Fills only what the current stage offers; the rest keeps its false or empty default, so Any() is
// false for a seat that has to wait.
TAllowedMoves TTableFlow::AllowedFor(int seat) const {
    TAllowedMoves allowed;
    if (!IsSeat(seat)) return allowed;
    switch (CurrentStage) {
    case TTableStage::NewDeal:
        allowed.Deal = seat == DealerNo;
        break;
    case TTableStage::InDeal:
        // Without a deal model there is no telling whose move it is, so a resumed flow offers no
        // moves in this stage.
        if (!DealInPlay || DealInPlay->ToMove() != seat) break;
        switch (DealInPlay->Phase()) {
        case TDealPhase::Bidding:
            allowed.Bids = {TBid::Pass, TBid::Take, TBid::Solo};
            break;
        case TDealPhase::LayAway:
            allowed.LayAway = true;
            break;
        case TDealPhase::Play:
            allowed.Cards = DealInPlay->LegalCards();
            break;
        case TDealPhase::Done:
            break;
        }
        break;
    case TTableStage::TrickDone:
        // Seats may confirm in any order, so this does not depend on whose turn it is.
        allowed.Ok = !Confirms[std::size_t(seat)];
        break;
    case TTableStage::Waiting:
    case TTableStage::Over:
        break;
    }
    return allowed;
}

bool TTableFlow::RowDueOnLastOk() const {
    return CurrentStage == TTableStage::TrickDone && LastTrickOfDeal;
}

// Summed afresh from the rows on each call. With rows {1, 4, -2} and {2, -6, 3}, player 1 has 4 +
// 3 = 7 and player 3 has -2 + 3 = 1.
int TTableFlow::Total(int seat) const {
    int total = 0;
    for (const TScoreRow& row : ScoreRows)
        total += row.Taker == seat ? row.TakerDelta : row.DefenderDelta;
    return total;
}
