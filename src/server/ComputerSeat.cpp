/*
 * Gives one seat's moves as table commands. Due answers an OK or a deal from the table itself; for
 * anything else Ask takes a snapshot, Decide runs the strategy on it, and StillAsked compares that
 * snapshot with the table as it is later. Decide and Fallback read only the question, so they need
 * no table.
 */
#include "server/ComputerSeat.h"

#include "ai/CheckedMove.h"

namespace {

// A lay-away fills both cards and a card only the first; the card case leaves the switch so that
// every path returns.
TCommand CommandOf(const TCheckedMove& move) {
    switch (move.Kind) {
    case TMove::Bid:
        return TCommand{TCommand::Bid, move.Bid};
    case TMove::LayAway:
        return TCommand{TCommand::LayAway, TBid::None, move.First, move.Second};
    case TMove::Card:
        break;
    }
    return TCommand{TCommand::Card, TBid::None, move.First};
}

} // namespace

TComputerSeat::TComputerSeat(int seat, TLevel level, uint64_t seed)
    : SeatNo(seat), StrategyLevel(level), Strategy(MakeStrategy(level, seed)) {}

std::optional<TCommand> TComputerSeat::Due(const TTable& table) const {
    const TAllowedMoves allowed = table.AllowedFor(SeatNo);
    if (allowed.Ok) return TCommand{TCommand::Ok};
    if (allowed.Deal) return TCommand{TCommand::Deal};
    return std::nullopt;
}

std::optional<TComputerSeat::TQuestion> TComputerSeat::Ask(const TTable& table) const {
    TAllowedMoves allowed = table.AllowedFor(SeatNo);
    // An allowed OK or deal rules out a question, so Due and Ask never both answer for the same
    // table state.
    if (!table.Deal() || allowed.Ok || allowed.Deal ||
        (allowed.Bids.empty() && !allowed.LayAway && allowed.Cards.empty()))
        return std::nullopt;
    return TQuestion{Strategy, SeatNo, table.Deal()->ViewFor(SeatNo), std::move(allowed)};
}

bool TComputerSeat::StillAsked(const TQuestion& question, const TTable& table) {
    if (!table.Deal() || table.Stage() != TTableStage::InDeal) return false;
    const TAllowedMoves allowed = table.AllowedFor(question.Seat);
    // The same moves can be allowed in a changed deal, so the views must match as well.
    return allowed.Bids == question.Allowed.Bids && allowed.LayAway == question.Allowed.LayAway &&
           allowed.Cards == question.Allowed.Cards &&
           table.Deal()->ViewFor(question.Seat) == question.View;
}

TCommand TComputerSeat::Fallback(const TQuestion& question) {
    return CommandOf(FallbackMove(question.View, question.Allowed));
}

TCommand TComputerSeat::Decide(const TQuestion& question) {
    TStrategy& strategy = *question.Strategy;
    // The search's memory is the decision's alone: a seat waits far longer
    // between its decisions than it thinks, and a server holds many seats.
    struct TRelease {
        TStrategy& Strategy;
        ~TRelease() { Strategy.ReleaseMemory(); }
    } release{strategy};
    // The command is complete before release is destroyed, and the memory is given back even if
    // AskStrategy throws.
    return CommandOf(AskStrategy(strategy, question.View, question.Allowed));
}

std::optional<TCommand> TComputerSeat::Choose(const TTable& table) {
    if (std::optional<TCommand> due = Due(table)) return due;
    if (const std::optional<TQuestion> question = Ask(table)) return Decide(*question);
    return std::nullopt;
}
