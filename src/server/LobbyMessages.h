#pragma once
// The fields of the messages of open tables and the lobby (newTable's
// options, lobby, playNow), read for the protocol's reader (Protocol.h).

#include <QJsonObject>
#include <QSet>
#include <QString>

struct TClientMessage;

// Reads the fields of newTable, lobby and playNow beside those read before;
// false with why when one is of a wrong kind or range.
bool ParseOpenTableFields(const QJsonObject& json, const QSet<QString>& fractions,
                          TClientMessage& message, QString& error);
