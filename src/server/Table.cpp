/*
 * Keeps the rules of one table around its deals: who sits where, who deals, the pool between
 * deals, the score rows and the stage. The stage goes from Waiting to NewDeal with the third
 * player, then to InDeal, and between InDeal and TrickDone after each trick until the last one is
 * confirmed and the next deal is due. A player who leaves during the game moves it to Over, from
 * where no stage follows. Changes goes up with each accepted change and stays put on a refusal.
 */
#include "Table.h"

TTable::TTable(TDeckSource deckSource) : DeckSource(std::move(deckSource)) {}

int TTable::SeatsTaken() const {
    int n = 0;
    for (int s = 1; s <= 3; ++s)
        if (Seats[std::size_t(s)].Taken) ++n;
    return n;
}

// Adds up the rows afresh each time, so no stored total can drift from them. A row with taker 2
// and deltas 4 and -2 gives seat 2 four points and takes two from seats 1 and 3.
int TTable::Total(int seat) const {
    int total = 0;
    for (const TScoreRow& row : ScoreRows)
        total += row.Taker == seat ? row.TakerDelta : row.DefenderDelta;
    return total;
}

// Takes the lowest free seat and returns its number, or returns 0 with the reason in refusal.
int TTable::Join(const std::string& name, bool computer, std::string& refusal) {
    if (CurrentStage == TTableStage::Over) {
        refusal = "the game at this table is over";
        return 0;
    }
    for (int s = 1; s <= 3; ++s) {
        TTableSeat& seat = Seats[std::size_t(s)];
        if (seat.Taken) continue;
        seat = {true, name, computer, false};
        ++Changes;
        // The first deal of a game is player 2's, as with the shared file.
        if (SeatsTaken() == 3) {
            DealerNo = 2;
            PoolUnits = 0;
            CurrentStage = TTableStage::NewDeal;
        }
        return s;
    }
    refusal = TooManyPlayers;
    return 0;
}

// Before the game the seat becomes free again. Once it has begun the seat stays taken, so names
// and totals remain, and the game ends for everybody.
void TTable::Leave(int seat) {
    if (seat < 1 || seat > 3 || !Seats[std::size_t(seat)].Taken) return;
    ++Changes;
    if (CurrentStage == TTableStage::Waiting) {
        Seats[std::size_t(seat)] = {};
        return;
    }
    Seats[std::size_t(seat)].Away = true;
    // Leaver names the one who ended the game; players who go afterwards are marked away but do
    // not replace it.
    if (CurrentStage != TTableStage::Over) {
        Leaver = seat;
        CurrentStage = TTableStage::Over;
    }
}

// Marks a connection as lost or back without touching the stage, so unlike Leave() it does not end
// the game.
void TTable::SetAway(int seat, bool away) {
    if (seat < 1 || seat > 3 || !Seats[std::size_t(seat)].Taken) return;
    if (Seats[std::size_t(seat)].Away == away) return;
    Seats[std::size_t(seat)].Away = away;
    ++Changes;
}

TAllowedMoves TTable::AllowedFor(int seat) const {
    TAllowedMoves allowed;
    if (seat < 1 || seat > 3) return allowed;
    switch (CurrentStage) {
    case TTableStage::NewDeal:
        allowed.Deal = seat == DealerNo;
        break;
    case TTableStage::InDeal:
        // InDeal is entered only after a deal has been made, so CurrentDeal holds a value here.
        if (CurrentDeal->ToMove() != seat) break;
        switch (CurrentDeal->Phase()) {
        case TDealPhase::Bidding:
            allowed.Bids = {TBid::Pass, TBid::Take, TBid::Solo};
            break;
        case TDealPhase::LayAway:
            allowed.LayAway = true;
            break;
        case TDealPhase::Play:
            allowed.Cards = CurrentDeal->LegalCards();
            break;
        case TDealPhase::Done:
            break;
        }
        break;
    case TTableStage::TrickDone:
        // All three seats may act at once in this stage, in any order, each until it has
        // confirmed.
        allowed.Ok = !Confirms[std::size_t(seat)];
        break;
    case TTableStage::Waiting:
    case TTableStage::Over:
        break;
    }
    return allowed;
}

// Returns an empty string when the command was carried out and the reason when it was not. Seat
// and stage are checked here for every kind, so the three helpers may index by seat and need not
// think of Waiting or Over.
std::string TTable::Command(int seat, const TCommand& command) {
    if (seat < 1 || seat > 3 || !Seats[std::size_t(seat)].Taken)
        return "no such seat at this table";
    switch (CurrentStage) {
    case TTableStage::Waiting:
        return "the game begins when three players have joined";
    case TTableStage::Over:
        return "the game at this table is over";
    default:
        break;
    }
    switch (command.Kind) {
    case TCommand::Deal:
        return DealCommand(seat);
    case TCommand::Ok:
        return OkCommand(seat);
    case TCommand::Bid:
    case TCommand::LayAway:
    case TCommand::Card:
        return MoveCommand(seat, command);
    }
    return "no such command";
}

std::string TTable::DealCommand(int seat) {
    if (CurrentStage != TTableStage::NewDeal) return "the cards are dealt already";
    if (seat != DealerNo)
        return "player " + std::to_string(DealerNo) + " deals, not player " + std::to_string(seat);
    // Replaces the previous deal, which has stayed in place until now, and hands the pool on to
    // the new one.
    CurrentDeal.emplace(DeckSource(), DealerNo, PoolUnits);
    ++DealCount;
    Confirms = {};
    CurrentStage = TTableStage::InDeal;
    ++Changes;
    return {};
}

std::string TTable::MoveCommand(int seat, const TCommand& command) {
    if (CurrentStage == TTableStage::NewDeal) return "the cards are not dealt yet";
    if (CurrentStage == TTableStage::TrickDone) return "the trick waits for every player's OK";
    TMove move;
    switch (command.Kind) {
    case TCommand::Bid:
        move = TMove::MakeBid(seat, command.Choice);
        break;
    case TCommand::LayAway:
        // Both cards are named: a hidden lay-away (two zeros and points) is
        // for seats that may not see the cards, and a taker sees them.
        if (command.First == 0 || command.Second == 0) return "the taker lays away two cards";
        move = TMove::MakeLayAway(seat, command.First, command.Second);
        break;
    default:
        move = TMove::MakeCard(seat, command.First);
        break;
    }
    // Only a finished trick makes this count grow, say from 4 to 5; comparing before and after
    // tells it apart from a bid, a lay-away or a card in mid-trick.
    const std::size_t tricksBefore = CurrentDeal->Tricks().size();
    const std::string refusal = CurrentDeal->Apply(move);
    if (!refusal.empty()) return refusal;
    ++Changes;
    if (CurrentDeal->AllPassed()) {
        // Passed by all: the pool has grown, and the next player deals.
        PoolUnits = CurrentDeal->PoolNow();
        // No score row is added for a deal that everybody passed; only the pool and the dealer
        // carry over.
        DealerNo = NextDealer(DealerNo);
        CurrentStage = TTableStage::NewDeal;
    } else if (CurrentDeal->Tricks().size() > tricksBefore) {
        Confirms = {};
        // The last trick waits for its OKs too, so the deal is scored in OkCommand() and not here.
        CurrentStage = TTableStage::TrickDone;
    }
    return {};
}

std::string TTable::OkCommand(int seat) {
    if (CurrentStage != TTableStage::TrickDone) return "there is no finished trick to confirm";
    if (Confirms[std::size_t(seat)]) return "this player has confirmed the trick already";
    Confirms[std::size_t(seat)] = true;
    ++Changes;
    // The player who confirms last moves the game on: to the next deal if this one is done,
    // otherwise back to play.
    if (!(Confirms[1] && Confirms[2] && Confirms[3])) return {};
    if (CurrentDeal->Phase() == TDealPhase::Done)
        NextDeal();
    else
        CurrentStage = TTableStage::InDeal;
    return {};
}

// Books the finished deal before the next one. CurrentDeal is read here but not cleared;
// DealCommand() overwrites it later, so this has to run first.
void TTable::NextDeal() {
    const TDealResult result = CurrentDeal->Result();
    ScoreRows.push_back({result.Taker, result.Change.Taker, result.Change.Defender});
    PoolUnits = CurrentDeal->PoolNow();
    DealerNo = NextDealer(DealerNo);
    CurrentStage = TTableStage::NewDeal;
}
