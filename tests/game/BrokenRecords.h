#pragma once
// Records that break the invariants, one way each, for the tests of the
// sanity check, of joining and of the poll.

#include "game/GameRecord.h"

#include <functional>

// One way a record can break the invariants; applied to a sound record.
struct BrokenCase {
    const char* What;
    std::function<void(TGameRecord&)> Break;
};
inline const BrokenCase BrokenCases[] = {
    {"Players 4", [](TGameRecord& r) { r.Players = 4; }},
    {"own action 9", [](TGameRecord& r) { r.Actions[1] = TAction(9); }},
    {"other action 9", [](TGameRecord& r) { r.Actions[2] = TAction(9); }},
    {"action 255", [](TGameRecord& r) { r.Actions[3] = TAction(255); }},
    {"name length 26", [](TGameRecord& r) { r.Names[1].Length = 26; }},
    {"deck card 53", [](TGameRecord& r) { r.Deck[26] = 53; }},
    {"deck card 65535", [](TGameRecord& r) { r.Deck[1] = 0xFFFF; }},
    {"trick card 53", [](TGameRecord& r) { r.Trick[3] = 53; }},
    {"Active 4", [](TGameRecord& r) { r.Active = 4; }},
    {"Dealer 4", [](TGameRecord& r) { r.Dealer = 4; }},
    {"Leader 9", [](TGameRecord& r) { r.Leader = 9; }},
    {"Taker 4", [](TGameRecord& r) { r.Taker = 4; }},
};
