/*
 * Turns what a table allows one seat right now into at most one command. Confirmations and deals
 * are answered directly, while bids, lay-aways and cards come from the strategy. Each of those
 * answers is checked, and one that fails gives way to a fixed fallback, so a bad answer never
 * reaches the table.
 */
#include "ComputerSeat.h"

#include <algorithm>

TComputerSeat::TComputerSeat(int seat, TLevel level, uint64_t seed)
    : SeatNo(seat), StrategyLevel(level), Strategy(MakeStrategy(level, seed)) {}

std::optional<TCommand> TComputerSeat::Choose(const TTable& table) {
    const TAllowedMoves allowed = table.AllowedFor(SeatNo);
    if (allowed.Ok) return TCommand{TCommand::Ok};
    if (allowed.Deal) return TCommand{TCommand::Deal};
    // The view is built from the deal, so only Ok and Deal can be answered without one.
    if (!table.Deal()) return std::nullopt;
    const TPlayerView view = table.Deal()->ViewFor(SeatNo);
    if (!allowed.Bids.empty()) {
        TBid bid = Strategy->Bid(view);
        if (std::find(allowed.Bids.begin(), allowed.Bids.end(), bid) == allowed.Bids.end())
            bid = TBid::Pass;
        return TCommand{TCommand::Bid, bid};
    }
    if (allowed.LayAway) {
        auto [first, second] = Strategy->LayAway(view);
        std::vector<uint16_t> ten = view.Hand;
        // The talon must go in last: the fallback below takes the final two entries.
        ten.insert(ten.end(), view.Talon.begin(), view.Talon.end());
        const auto holds = [&](uint16_t c) {
            return std::find(ten.begin(), ten.end(), c) != ten.end();
        };
        if (first == second || !holds(first) || !holds(second)) {
            // The game goes on with the talon as dealt.
            first = ten[ten.size() - 2];
            second = ten[ten.size() - 1];
        }
        return TCommand{TCommand::LayAway, TBid::None, first, second};
    }
    if (!allowed.Cards.empty()) {
        uint16_t card = Strategy->ChooseCard(view);
        if (std::find(allowed.Cards.begin(), allowed.Cards.end(), card) == allowed.Cards.end())
            card = allowed.Cards.front();
        return TCommand{TCommand::Card, TBid::None, card};
    }
    return std::nullopt;
}
