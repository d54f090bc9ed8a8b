#pragma once
// A seat's view of the deal as JSON, both ways: the server writes it into
// every state frame, the network player reads it back into the TPlayerView its
// strategy decides from. docs/online-protocol.md describes the fields.

#include "rules/SeatView.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

QString BidName(TBid bid);
const char* BidWord(TBid bid);
// False for a name that is no bid ("none" is TBid::None).
bool BidFromName(const QString& name, TBid& bid);

QJsonArray CardsToJson(const std::vector<uint16_t>& cards);
// False when an entry is no card code 1..52.
bool CardsFromJson(const QJsonValue& value, std::vector<uint16_t>& cards);

QJsonObject ViewToJson(const TPlayerView& view);
// False when the object is no view a server could have written.
bool ViewFromJson(const QJsonObject& json, TPlayerView& view);
