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
// flow: after it dealt the deal in play. Returns the action to post.
TAction WriteDeal(TGameRecord& rec, const TTableFlow& flow);
// The game's fields of rec emptied: no players, no deal in progress, no
// names. The deck, the taker and the solo stay, as a leave always left them.
void ClearGame(TGameRecord& rec);
// seat leaves (flow: after it was told so; a game still filling does not name
// the leaver, the record does all the same): the game's fields emptied, the
// OKs the flow counted kept, so the others can tell whether all three had
// confirmed the last deal. Returns the action to post.
TAction WriteLeave(TGameRecord& rec, const TTableFlow& flow, int seat);
