#include "Table.h"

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
        seat = {true, name, computer, false};
        ++Changes;
        if (SeatsTaken() == 3) Flow.Begin();
        return s;
    }
    refusal = TooManyPlayers;
    return 0;
}

void TTable::Leave(int seat) {
    if (seat < 1 || seat > 3 || !Seats[std::size_t(seat)].Taken) return;
    ++Changes;
    if (Flow.Stage() == TTableStage::Waiting) {
        Seats[std::size_t(seat)] = {};
        return;
    }
    Seats[std::size_t(seat)].Away = true;
    Flow.Leave(seat);
}

void TTable::SetAway(int seat, bool away) {
    if (seat < 1 || seat > 3 || !Seats[std::size_t(seat)].Taken) return;
    if (Seats[std::size_t(seat)].Away == away) return;
    Seats[std::size_t(seat)].Away = away;
    ++Changes;
}

std::string TTable::Command(int seat, const TCommand& command) {
    if (seat < 1 || seat > 3 || !Seats[std::size_t(seat)].Taken)
        return "no such seat at this table";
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
            const std::string refusal = Flow.MoveRefusal();
            return refusal.empty() ? "the taker lays away two cards" : refusal;
        }
        return Flow.Move(TMove::MakeLayAway(seat, command.First, command.Second));
    default:
        return Flow.Move(TMove::MakeCard(seat, command.First));
    }
}
