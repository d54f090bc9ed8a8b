/*
 * Checks the optional fields of lobby and table-making messages and copies them into the caller's
 * TClientMessage. An absent field leaves the message's value as it was; a present one of a wrong
 * kind or range stops the reading with a reason in error. Fields read before the faulty one stay
 * written, so the message is of use only after true.
 */
#include "server/LobbyMessages.h"

#include "server/ClientMessage.h"

#include <QJsonObject>

namespace {

// Play now waits at most this long for people before its computers sit down.
constexpr int MaxWaitSeconds = 60;

bool Flag(const QJsonObject& json, const char* key, bool& out, QString& error) {
    const QJsonValue v = json[key];
    if (v.isUndefined()) return true;
    if (!v.isBool()) {
        error = QString("the field \"%1\" must be true or false").arg(key);
        return false;
    }
    out = v.toBool();
    return true;
}

} // namespace

bool ParseOpenTableFields(const QJsonObject& json, const QSet<QString>& fractions,
                          TClientMessage& message, QString& error) {
    // A lobby message is read for follow alone; the fields below are neither checked nor stored
    // for it.
    if (message.Type == TClientMessage::Lobby) return Flag(json, "follow", message.Follow, error);
    if (!Flag(json, "open", message.Open, error) ||
        !Flag(json, "computers", message.Computers, error))
        return false;
    const QJsonValue whenAway = json["whenAway"];
    if (!whenAway.isUndefined()) {
        // A value that is no string reads as "", which is neither word, so the test below refuses
        // it too.
        message.WhenAway = whenAway.toString();
        if (message.WhenAway != "end" && message.WhenAway != "computer") {
            error = "\"whenAway\" is \"end\" or \"computer\"";
            return false;
        }
    }
    const QJsonValue level = json["level"];
    if (!level.isUndefined()) {
        message.Level = level.toString();
        if (!level.isString() ||
            (message.Level != "easy" && message.Level != "normal" && message.Level != "strong")) {
            error = "a computer's level is easy, normal or strong";
            return false;
        }
    }
    const QJsonValue wait = json["wait"];
    if (!wait.isUndefined()) {
        const double d = wait.toDouble();
        // The range comes before int(d), as converting a double beyond int's range is undefined.
        // 2.5 is in range but differs from 2, so it is refused.
        if (!wait.isDouble() || fractions.contains("wait") || !(d >= 1 && d <= MaxWaitSeconds) ||
            d != double(int(d))) {
            error =
                QString("\"wait\" is a whole number of seconds from 1 to %1").arg(MaxWaitSeconds);
            return false;
        }
        message.WaitMs = int(d) * 1000;
    }
    return true;
}
