#pragma once
// What the server sends a seat after every change at its table: the seat's
// own view of the deal (TDeal::ViewFor, and nothing else of the deal), the
// table's public state, and the moves the seat may make now. No other hand,
// no talon the seat may not see, no deck and no seed can reach a frame: none
// of them is read here.

#include "server/Table.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

const char* StageWord(TTableStage stage);
QString StageName(TTableStage stage);
// The deal's phase: "none" without a deal.
const char* PhaseWord(const TDeal* deal);

// The taker's card points as seat may know them: a defender's count leaves
// out the two cards laid away until the deal is done, since their points
// would tell what was laid away.
int TakerPointsFor(const TDeal& deal, int seat);

// The state of seat as a JSON object (seat 0: a watcher's, WatcherView.h):
// the plain description of a state.
// The server sends the same bytes written faster (StateFrames.h).
QJsonObject TableStateFor(const TTable& table, const QString& code, int seat);
// One state frame, as the server sends it.
QByteArray StateFrame(const TTable& table, const QString& code, int seat);
