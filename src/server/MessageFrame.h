#pragma once
// A message of the server's other than a state (a refusal, a welcome, a
// list, a notice): the bytes of its text frame, as QJsonDocument writes
// them compact. The state frames are written faster (StateFrames.h).

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

inline QByteArray Frame(const QJsonObject& json) {
    return QJsonDocument(json).toJson(QJsonDocument::Compact);
}

// The refusal of a request (empty for a faulty message), with why.
inline QByteArray ErrorFrame(const QString& request, const QString& reason) {
    return Frame({{"type", "error"}, {"request", request}, {"reason", reason}});
}
