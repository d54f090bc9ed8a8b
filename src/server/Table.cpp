/*
 * Keeps the seats of one table and lets the flow judge and carry out what they ask. Seats are
 * numbered from 1, so slot 0 of the array stays unused. Join starts the flow when the third seat
 * fills; Command then passes deals, confirmations and moves to it and hands back its refusal,
 * empty on success. Changes that take effect raise the counter behind Version.
 */
#include "server/Table.h"

TTable::TTable(TDeckSource deckSource) : DeckSource(std::move(deckSource)) {}

int TTable::SeatsTaken() const {
    int n = 0;
    for (int s = 1; s <= 3; ++s)
        if (Seats[std::size_t(s)].Taken) ++n;
    return n;
}

int TTable::Join(const std::string& name, bool computer, std::string& refusal) {
    if (Flow.Stage() == TTableStage::Over) {
        refusal = "the game at this table is over";
        return 0;
    }
    for (int s = 1; s <= 3; ++s) {
        TTableSeat& seat = Seats[std::size_t(s)];
        if (seat.Taken) continue;
        // The lowest free number is given: with seats 1 and 3 held, the next player gets 2.
        seat = {true, name, computer, false, false};
        ++Changes;
        if (SeatsTaken() == 3) Flow.Begin();
        return s;
    }
    refusal = TooManyPlayers;
    return 0;
}

std::string ShownName(const TTableSeat& seat) {
    return seat.StandIn ? seat.Name + " (computer while away)" : seat.Name;
}

bool TTable::LeaveFrees() const {
    // NewDeal with no deal dealt means the table has filled but play has not begun.
    return Flow.Stage() == TTableStage::Waiting ||
           (Flow.Stage() == TTableStage::NewDeal && Flow.DealsDealt() == 0);
}

bool TTable::BetweenDeals() const {
    return Flow.Stage() == TTableStage::Waiting || Flow.Stage() == TTableStage::NewDeal;
}

void TTable::Leave(int seat) {
    if (seat < 1 || seat > 3 || !Seats[std::size_t(seat)].Taken) return;
    ++Changes;
    if (LeaveFrees()) {
        Seats[std::size_t(seat)] = {};
        // Nothing was dealt: the table waits for a third player again.
        if (Flow.Stage() != TTableStage::Waiting) Flow = TTableFlow();
        return;
    }
    // The seat stays taken, so Join cannot give it to someone else.
    Seats[std::size_t(seat)].Away = true;
    // Given up for good: no computer plays it for its person any more.
    Seats[std::size_t(seat)].StandIn = false;
    Flow.Leave(seat);
}

void TTable::SetAway(int seat, bool away) {
    if (seat < 1 || seat > 3 || !Seats[std::size_t(seat)].Taken) return;
    // Setting the same value again is no change, so Version stays put.
    if (Seats[std::size_t(seat)].Away == away) return;
    Seats[std::size_t(seat)].Away = away;
    ++Changes;
}

void TTable::SetStandIn(int seat, bool standIn) {
    if (seat < 1 || seat > 3 || !Seats[std::size_t(seat)].Taken) return;
    TTableSeat& s = Seats[std::size_t(seat)];
    // A seat that belongs to a computer has no absent person to stand in for.
    if (s.Computer || s.StandIn == standIn) return;
    s.StandIn = standIn;
    ++Changes;
}

bool TTable::TakeComputerSeat(int seat, const std::string& name) {
    if (seat < 1 || seat > 3 || !BetweenDeals()) return false;
    TTableSeat& s = Seats[std::size_t(seat)];
    if (!s.Taken || !s.Computer) return false;
    // Only the occupant is replaced; rows and totals are kept by the flow under the seat number,
    // so the newcomer inherits them.
    s = {true, name, false, false, false};
    ++Changes;
    return true;
}

std::string TTable::Command(int seat, const TCommand& command) {
    if (seat < 1 || seat > 3 || !Seats[std::size_t(seat)].Taken)
        return "no such seat at this table";
    // Asked before the kind is looked at, so this refusal takes precedence over those of the
    // single commands.
    if (std::string refusal = Flow.CommandRefusal(); !refusal.empty()) return refusal;
    std::string refusal;
    switch (command.Kind) {
    case TCommand::Deal:
        // The deck is drawn only for a deal that is taken, so a refused deal
        // leaves the deck source where it was.
        refusal = Flow.DealRefusal(seat);
        if (refusal.empty()) refusal = Flow.Deal(seat, DeckSource());
        break;
    case TCommand::Ok:
        refusal = Flow.Ok(seat);
        break;
    case TCommand::Bid:
    case TCommand::LayAway:
    case TCommand::Card:
        refusal = MoveCommand(seat, command);
        break;
    default:
        return "no such command";
    }
    // A refused command leaves the count alone.
    if (refusal.empty()) ++Changes;
    return refusal;
}

std::string TTable::MoveCommand(int seat, const TCommand& command) {
    switch (command.Kind) {
    case TCommand::Bid:
        return Flow.Move(TMove::MakeBid(seat, command.Choice));
    case TCommand::LayAway:
        // Both cards are named: a hidden lay-away (two zeros and points) is
        // for seats that may not see the cards, and a taker sees them.
        if (command.First == 0 || command.Second == 0) {
            // One zero is enough to land here, as with cards 5 and 0; the flow's own reason, if it
            // has one, goes first.
            const std::string refusal = Flow.MoveRefusal();
            return refusal.empty() ? "the taker lays away two cards" : refusal;
        }
        return Flow.Move(TMove::MakeLayAway(seat, command.First, command.Second));
    default:
        // Command passes on only bids, lay-aways and cards, so what remains here is a card.
        return Flow.Move(TMove::MakeCard(seat, command.First));
    }
}
