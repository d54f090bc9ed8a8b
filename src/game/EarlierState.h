#pragma once
// Whether a record shows an earlier point of the deal in play than this copy
// knows the file has reached: what a share serving stale data hands out. A
// record of the same deal is placed among the points the deal has passed
// through, as this copy's model replays them; it went back when every point
// it fits lies before the one known. A record that fits none (a later step,
// or one no honest copy writes) is not judged here: the seat's checks of the
// steps judge it.
//
// Honest records never go back: every write of an honest copy moves the file
// to a point at or after the one before it. Records that repeat (the same
// bytes again, a trick of no points won by its leader) fit the point known,
// so they are never taken for a step back.

#include "game/GameRecord.h"
#include "rules/Deal.h"

#include <cstddef>

// `rec` and `last` are sound records of a running game; `rec` holds the deck
// and the dealer of `deal`. Known: the first `movesInFile` moves of `deal`
// (the file has them), `last` (the record this copy last read or wrote) and,
// when nextDealDue, the next deal's announcement.
bool IsEarlierPoint(const TGameRecord& rec, const TDeal& deal, std::size_t movesInFile,
                    const TGameRecord& last, bool nextDealDue);
