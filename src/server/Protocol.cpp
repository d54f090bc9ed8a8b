#include "Protocol.h"

#include "ViewJson.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

namespace {

struct TTypeName {
    const char* Name;
    TClientMessage::TType Type;
};

const TTypeName TypeNames[] = {
    {"hello", TClientMessage::Hello},
    {"newTable", TClientMessage::NewTable},
    {"join", TClientMessage::Join},
    {"resume", TClientMessage::Resume},
    {"addComputer", TClientMessage::AddComputer},
    {"deal", TClientMessage::Deal},
    {"bid", TClientMessage::Bid},
    {"layAway", TClientMessage::LayAway},
    {"play", TClientMessage::Play},
    {"ok", TClientMessage::Ok},
    {"leave", TClientMessage::Leave},
    {"hint", TClientMessage::Hint},
    {"sync", TClientMessage::Sync},
};

// A string field of at most maxLength characters.
bool Text(const QJsonObject& json, const char* key, int maxLength, bool required, QString& out,
          QString& error) {
    const QJsonValue v = json[key];
    if (v.isUndefined() && !required) return true;
    if (!v.isString()) {
        error = QString("the field \"%1\" must be text").arg(key);
        return false;
    }
    out = v.toString();
    if (out.size() > maxLength) {
        error = QString("the field \"%1\" is longer than %2 characters").arg(key).arg(maxLength);
        return false;
    }
    return true;
}

bool Card(const QJsonValue& v, uint16_t& card) {
    if (!v.isDouble()) return false;
    const double d = v.toDouble();
    // The range first: converting a number outside int's range is undefined.
    if (!(d >= 1 && d <= MaxCardCode) || d != double(int(d))) return false;
    card = uint16_t(d);
    return true;
}

} // namespace

bool ParseClientMessage(const QByteArray& frame, TClientMessage& message, QString& error) {
    message = TClientMessage();
    if (frame.size() > MaxClientFrameBytes) {
        error = QString("a message may hold at most %1 bytes").arg(MaxClientFrameBytes);
        return false;
    }
    QJsonParseError parseError{};
    const QJsonDocument doc = QJsonDocument::fromJson(frame, &parseError);
    if (parseError.error != QJsonParseError::NoError || !doc.isObject()) {
        error = "a message is one JSON object";
        return false;
    }
    const QJsonObject json = doc.object();
    const QString type = json["type"].toString();
    bool known = false;
    for (const TTypeName& t : TypeNames)
        if (type == t.Name) {
            message.Type = t.Type;
            known = true;
        }
    if (!known) {
        error = type.isEmpty() ? "a message names its type"
                               : "unknown message type \"" + type.left(40) + "\"";
        return false;
    }
    switch (message.Type) {
    case TClientMessage::Hello: {
        const QJsonValue v = json["version"];
        const double d = v.toDouble();
        // The range first: converting a number outside int's range is undefined.
        if (!v.isDouble() || !(d >= -1e9 && d <= 1e9) || d != double(int(d))) {
            error = "hello names the protocol version as a whole number";
            return false;
        }
        message.Version = int(v.toDouble());
        return true;
    }
    case TClientMessage::Join:
        return Text(json, "code", 20, true, message.Code, error) &&
               Text(json, "name", 100, true, message.Name, error);
    case TClientMessage::Resume:
        return Text(json, "code", 20, true, message.Code, error) &&
               Text(json, "token", 100, true, message.Token, error);
    case TClientMessage::AddComputer:
        return Text(json, "level", 20, true, message.Level, error) &&
               Text(json, "name", 100, false, message.Name, error);
    case TClientMessage::Bid:
        if (!BidFromName(json["bid"].toString(), message.Choice) || message.Choice == TBid::None) {
            error = "a bid is \"pass\", \"take\" or \"solo\"";
            return false;
        }
        return true;
    case TClientMessage::LayAway: {
        const QJsonArray cards = json["cards"].toArray();
        if (cards.size() != 2 || !Card(cards[0], message.First) ||
            !Card(cards[1], message.Second)) {
            error = "a lay-away names two card codes from 1 to 52";
            return false;
        }
        return true;
    }
    case TClientMessage::Play:
        if (!Card(json["card"], message.First)) {
            error = "a card is a card code from 1 to 52";
            return false;
        }
        return true;
    default:
        return true;
    }
}
