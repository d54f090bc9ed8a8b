#pragma once
// The score table: what a finished deal changes on the score sheet.

#include <cstdint>

struct TScoreChange {
    int32_t Taker = 0;    // the taker's change
    int32_t Defender = 0; // each defender's change
};

// The working value of a deal: the taker's points, 500 when the taker won no
// trick that carried points, and 200 (which wins over 500) when the
// defenders won none.
int WorkingValue(int takerPoints, bool takerTrick, bool defenderTrick);

// The row of the score table for a working value, in its ordinary or its
// solo columns. Values from 122 to 199 (only the pool rule's extra points
// reach them) take the row of 91 to 121.
TScoreChange ScoreFor(int workingValue, bool solo);
void ScoreFor(int workingValue, bool solo, int32_t& takerDelta, int32_t& defenderDelta);
