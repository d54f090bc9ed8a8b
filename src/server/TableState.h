#pragma once
// What the server sends a seat after every change at its table: the seat's
// own view of the deal (TDeal::ViewFor, and nothing else of the deal), the
// table's public state, and the moves the seat may make now. No other hand,
// no talon the seat may not see, no deck and no seed can reach a frame: none
// of them is read here.

#include "Table.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

QString StageName(TTableStage stage);

QJsonObject TableStateFor(const TTable& table, const QString& code, int seat);
QByteArray StateFrame(const TTable& table, const QString& code, int seat);
