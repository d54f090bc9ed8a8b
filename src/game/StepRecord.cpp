/*
 * Copies the outcome of a move, a deal or a leave from the flow into the record and returns the
 * action announcing it. WriteStep picks the writer by the kind of move, and each writer sets only
 * some fields, so rec must already hold the current game. The flow must have taken the move first,
 * since next player, points and pool are read from its new state. Posting the returned action is
 * left to the caller.
 */
#include "game/StepRecord.h"

namespace {

TAction WriteBid(TGameRecord& rec, const TTableFlow& flow, const TMove& move) {
    const TDeal& deal = *flow.CurrentDeal();
    if (move.Choice != TBid::Pass) {
        rec.Solo = deal.Solo() ? 1 : 0;
        rec.Active = rec.Taker = uint16_t(move.Player);
        rec.TakerTrick = 0;
        rec.DefenderTrick = 0;
        return actTaken;
    }
    // A pass with bidding still open changes only whose choice is next.
    if (!deal.AllPassed()) {
        rec.Active = uint16_t(deal.Chooser());
        return actNextChoice;
    }
    // The dealer's pass: the pool has grown and the next player deals.
    rec.Pool = uint16_t(flow.Pool());
    rec.Dealer = uint16_t(flow.Dealer());
    rec.Leader = uint16_t(FirstLeader(rec.Dealer));
    return actNewDeal;
}

TAction WriteLayAway(TGameRecord& rec, const TTableFlow& flow, const TMove& move) {
    // Slot 0 holds a trick's points and slots 1 to 3 its cards, so all four are emptied before
    // play.
    for (int p = 0; p <= 3; ++p)
        rec.Trick[p] = 0;
    rec.TakerPoints = uint16_t(move.Points);
    rec.DefenderPoints = 0;
    rec.Active = rec.Leader = uint16_t(flow.CurrentDeal()->ToMove());
    return actTurn;
}

TAction WriteCard(TGameRecord& rec, const TTableFlow& flow, const TMove& move) {
    const TDeal& deal = *flow.CurrentDeal();
    if (flow.Stage() != TTableStage::TrickDone) {
        rec.Trick[move.Player] = move.First;
        rec.Active = uint16_t(deal.ToMove());
        return actTurn;
    }
    // The card closed the trick: its cards stay on the table with its points.
    const TSeenTrick& trick = deal.Tricks().back();
    for (int p = 1; p <= 3; ++p)
        rec.Trick[p] = trick.Cards[std::size_t(p)];
    rec.Trick[0] = uint16_t(trick.Points);
    rec.TakerPoints = uint16_t(deal.TakerPoints());
    // Below zero the field wraps: it is read back as signed.
    rec.DefenderPoints = uint16_t(deal.DefenderPoints());
    rec.Pool = uint16_t(deal.PoolNow());
    // These marks are only ever set here; WriteBid resets them when a player takes the deal.
    if (deal.TakerTrick()) rec.TakerTrick = 1;
    if (deal.DefenderTrick()) rec.DefenderTrick = 1;
    rec.Leader = rec.Active = uint16_t(trick.Winner);
    rec.Confirms = uint16_t(flow.OksCounted());
    return actTrickDone;
}

} // namespace

TAction WriteDeal(TGameRecord& rec, const TTableFlow& flow) {
    const TDeck& deck = flow.CurrentDeal()->Deck();
    // The record counts deck positions from 1, the model from 0: Deck[1] gets deck[0].
    for (int i = 1; i <= DeckCards; ++i)
        rec.Deck[i] = deck[std::size_t(i - 1)];
    return actDealt;
}

void ClearGame(TGameRecord& rec) {
    rec.Players = 0;
    rec.Active = 0;
    rec.Dealer = 0;
    rec.Leader = 0;
    rec.Pool = 0;
    rec.TakerPoints = 0;
    rec.DefenderPoints = 0;
    rec.Confirms = 0;
    rec.DefenderTrick = 0;
    rec.TakerTrick = 0;
    for (int n = 0; n <= 3; ++n)
        rec.Trick[n] = 0;
    for (int n = 1; n <= 3; ++n) {
        rec.Names[n].Length = 0;
        rec.Actions[n] = actIdle;
    }
}

TAction WriteLeave(TGameRecord& rec, const TTableFlow& flow, int seat) {
    ClearGame(rec);
    // Must follow ClearGame, which zeroes both Confirms and Active.
    rec.Confirms = uint16_t(flow.OksCounted());
    rec.Active = uint16_t(seat);
    return actLeft;
}

TAction WriteStep(TGameRecord& rec, const TTableFlow& flow, const TMove& move) {
    switch (move.Kind) {
    case TMove::Bid:
        return WriteBid(rec, flow, move);
    case TMove::LayAway:
        return WriteLayAway(rec, flow, move);
    case TMove::Card:
        break;
    }
    return WriteCard(rec, flow, move);
}
