#pragma once
// Random games at a table without a server: a random move of a seat among
// those it may make now.

#include "server/Table.h"

#include <algorithm>
#include <random>

inline TCommand RandomMove(const TTable& table, int seat, std::mt19937_64& gen) {
    const TAllowedMoves allowed = table.AllowedFor(seat);
    const auto pick = [&](const auto& list) { return list[gen() % list.size()]; };
    if (allowed.Ok) return {TCommand::Ok};
    if (allowed.Deal) return {TCommand::Deal};
    if (!allowed.Bids.empty()) return {TCommand::Bid, pick(allowed.Bids)};
    if (!allowed.Cards.empty()) return {TCommand::Card, TBid::None, pick(allowed.Cards)};
    const TPlayerView view = table.Deal()->ViewFor(seat);
    std::vector<uint16_t> ten = view.Hand;
    ten.insert(ten.end(), view.Talon.begin(), view.Talon.end());
    std::shuffle(ten.begin(), ten.end(), gen);
    return {TCommand::LayAway, TBid::None, ten[0], ten[1]};
}

// Makes the next move of the first seat that has one; false when none has.
inline bool StepRandomly(TTable& table, std::mt19937_64& gen) {
    for (int s = 1; s <= 3; ++s)
        if (table.AllowedFor(s).Any()) return table.Command(s, RandomMove(table, s, gen)).empty();
    return false;
}
