#pragma once
// The words of a state frame that name where a table stands, and the
// taker's points as a seat may know them: shared by the plain description
// of a state (TableState.h) and the frames the server sends (StateFrames.h).

#include "server/Table.h"

#include <QString>

const char* StageWord(TTableStage stage);
QString StageName(TTableStage stage);
// The deal's phase: "none" without a deal.
const char* PhaseWord(const TDeal* deal);

// The taker's card points as seat may know them: a defender's count leaves
// out the two cards laid away until the deal is done, since their points
// would tell what was laid away.
int TakerPointsFor(const TDeal& deal, int seat);
