#include "window/FileSeat.h"

#include "window/ComputerPlayers.h"

#include <algorithm>

TSeatStage TFileSeat::Stage() const {
    if (Voru.MyNumber() == 0) return TSeatStage::None;
    const TTableFlow& flow = Seat.TableFlow();
    // The leave empties the record before this copy forgets its number.
    if (LeaveWasPosted(Voru.Record()) || flow.Stage() == TTableStage::Over) return TSeatStage::Left;
    switch (flow.Stage()) {
    case TTableStage::Waiting:
        return TSeatStage::Joined;
    case TTableStage::NewDeal:
        return TSeatStage::NewDeal;
    case TTableStage::TrickDone:
        return TSeatStage::TrickDone;
    case TTableStage::InDeal:
    case TTableStage::Over:
        break;
    }
    const TDeal* deal = Seat.Model();
    if (!deal) return TSeatStage::Joined;
    switch (deal->Phase()) {
    case TDealPhase::LayAway:
        return TSeatStage::Taken;
    case TDealPhase::Play:
    case TDealPhase::Done:
        return TSeatStage::Turn;
    case TDealPhase::Bidding:
        break;
    }
    const std::array<TBid, 4>& bids = deal->Bids();
    const bool chosen =
        std::any_of(bids.begin() + 1, bids.end(), [](TBid bid) { return bid != TBid::None; });
    return chosen ? TSeatStage::Choosing : TSeatStage::Dealt;
}

int TFileSeat::FreeSeats() const {
    if (!Voru.Connected() || Voru.MyNumber() == 0) return 0;
    // A leave empties the record: the copy is about to forget its game, and
    // no seat of it can be filled any more.
    if (LeaveWasPosted(Voru.Record())) return 0;
    const int players = std::clamp<int>(Voru.Record().Players, 0, 3);
    // A computer player started but not yet in the record holds its seat.
    QStringList joined;
    for (int p = 1; p <= players; ++p)
        joined << Voru.NameOf(p);
    int joining = 0;
    if (Computers)
        for (const QString& name : Computers->Names())
            if (!joined.contains(name)) ++joining;
    return std::max(0, 3 - players - joining);
}

void TFileSeat::AddComputer(TLevel level, const QString& name) {
    if (Computers) Computers->Add(Voru.GameDir, level, name);
}
