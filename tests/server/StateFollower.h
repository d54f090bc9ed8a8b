#pragma once
// A client of protocol version 2 in a test: it keeps the one whole state the
// state and change frames make, as every client does (StatePatch.h), and
// says when it must ask for the whole state again.

#include "server/StatePatch.h"

#include <QJsonDocument>
#include <QJsonObject>

class TStateFollower {
  public:
    enum TTaken { Other, Whole, Changed, Gap, Waiting };

    TTaken Take(const QJsonObject& frame) {
        const QString type = frame["type"].toString();
        if (type == "state") {
            State = frame;
            State.remove("n");
            Number = frame["n"].toInteger(-1);
            Asked = false;
            return Whole;
        }
        // A change frame has a number and no type.
        if (!type.isEmpty() || !frame.contains("n")) return Other;
        if (Asked) return Waiting;
        const qint64 n = frame["n"].toInteger(-1);
        if (Number < 0 || n != Number + 1 || !ApplyStatePatch(State, frame)) {
            Asked = true;
            return Gap;
        }
        Number = n;
        return Changed;
    }
    // The frame as a client of version 1 would have had it: a state or
    // change frame as the whole state it makes, any other as it came.
    QByteArray Whole1(const QByteArray& frame) {
        const TTaken taken = Take(QJsonDocument::fromJson(frame).object());
        if (taken == Whole || taken == Changed)
            return QJsonDocument(State).toJson(QJsonDocument::Compact);
        return frame;
    }

    QJsonObject State;
    qint64 Number = -1;
    bool Asked = false;
};
