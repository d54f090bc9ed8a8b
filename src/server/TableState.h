#pragma once
// What the server sends a seat after every change at its table: the seat's
// own view of the deal (TDeal::ViewFor, and nothing else of the deal), the
// table's public state, and the moves the seat may make now. No other hand,
// no talon the seat may not see, no deck and no seed can reach a frame: none
// of them is read here.

#include "server/StateWords.h"
#include "server/Table.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

// The state of seat as a JSON object (seat 0: a watcher's, WatcherView.h):
// the plain description of a state.
// The server sends the same bytes written faster (StateFrames.h).
QJsonObject TableStateFor(const TTable& table, const QString& code, int seat);
// One state frame, as the server sends it.
QByteArray StateFrame(const TTable& table, const QString& code, int seat);
