#include "ComputerSeat.h"

#include <algorithm>

namespace {

// The hand and the talon together: the cards a lay-away is made of.
std::vector<uint16_t> TenCards(const TPlayerView& view) {
    std::vector<uint16_t> ten = view.Hand;
    ten.insert(ten.end(), view.Talon.begin(), view.Talon.end());
    return ten;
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
    if (!table.Deal() || allowed.Ok || allowed.Deal ||
        (allowed.Bids.empty() && !allowed.LayAway && allowed.Cards.empty()))
        return std::nullopt;
    return TQuestion{Strategy, SeatNo, table.Deal()->ViewFor(SeatNo), std::move(allowed)};
}

bool TComputerSeat::StillAsked(const TQuestion& question, const TTable& table) {
    if (!table.Deal() || table.Stage() != TTableStage::InDeal) return false;
    const TAllowedMoves allowed = table.AllowedFor(question.Seat);
    return allowed.Bids == question.Allowed.Bids && allowed.LayAway == question.Allowed.LayAway &&
           allowed.Cards == question.Allowed.Cards &&
           table.Deal()->ViewFor(question.Seat) == question.View;
}

TCommand TComputerSeat::Fallback(const TQuestion& question) {
    const TAllowedMoves& allowed = question.Allowed;
    if (!allowed.Bids.empty()) return TCommand{TCommand::Bid, TBid::Pass};
    if (allowed.LayAway) {
        const std::vector<uint16_t> ten = TenCards(question.View);
        // The game goes on with the talon as dealt.
        if (ten.size() >= 2)
            return TCommand{TCommand::LayAway, TBid::None, ten[ten.size() - 2], ten.back()};
        return TCommand{TCommand::LayAway};
    }
    return TCommand{TCommand::Card, TBid::None,
                    allowed.Cards.empty() ? uint16_t(0) : allowed.Cards.front()};
}

TCommand TComputerSeat::Decide(const TQuestion& question) {
    TStrategy& strategy = *question.Strategy;
    // The search's memory is the decision's alone: a seat waits far longer
    // between its decisions than it thinks, and a server holds many seats.
    struct TRelease {
        TStrategy& Strategy;
        ~TRelease() { Strategy.ReleaseMemory(); }
    } release{strategy};
    const TPlayerView& view = question.View;
    const TAllowedMoves& allowed = question.Allowed;
    if (!allowed.Bids.empty()) {
        const TBid bid = strategy.Bid(view);
        if (std::find(allowed.Bids.begin(), allowed.Bids.end(), bid) == allowed.Bids.end())
            return Fallback(question);
        return TCommand{TCommand::Bid, bid};
    }
    if (allowed.LayAway) {
        const auto [first, second] = strategy.LayAway(view);
        const std::vector<uint16_t> ten = TenCards(view);
        const auto holds = [&](uint16_t c) {
            return std::find(ten.begin(), ten.end(), c) != ten.end();
        };
        if (first == second || !holds(first) || !holds(second)) return Fallback(question);
        return TCommand{TCommand::LayAway, TBid::None, first, second};
    }
    const uint16_t card = strategy.ChooseCard(view);
    if (std::find(allowed.Cards.begin(), allowed.Cards.end(), card) == allowed.Cards.end())
        return Fallback(question);
    return TCommand{TCommand::Card, TBid::None, card};
}

std::optional<TCommand> TComputerSeat::Choose(const TTable& table) {
    if (std::optional<TCommand> due = Due(table)) return due;
    if (const std::optional<TQuestion> question = Ask(table)) return Decide(*question);
    return std::nullopt;
}
