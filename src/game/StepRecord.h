#pragma once
// A step of this copy's own player, written into the record from the seat's
// flow, after the flow has taken the move: the fields of the deal in play
// that the step changes, as the game file keeps them (docs/game-file.md), and
// the action that announces it. The rules are the flow's and the deal
// model's; this only writes down what they worked out.

#include "game/GameRecord.h"
#include "rules/TableFlow.h"

// flow: after move was applied to it. Returns the action to post.
TAction WriteStep(TGameRecord& rec, const TTableFlow& flow, const TMove& move);
