/*
 * Turns one client frame into a TClientMessage or an error text for the client. ParseClientMessage
 * limits the size, parses the JSON, finds the type in TypeNames and then reads the fields of that
 * type through small checkers that each set the error when they fail. Because parsed numbers lose
 * their spelling, the raw frame is scanned a second time for fractions and exponents, and the
 * number checks consult that result. The code keeps no state between frames and judges only form
 * and range, not whether a message fits the game at that moment.
 */
#include "server/Protocol.h"

#include "server/LobbyMessages.h"
#include "server/ViewJson.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QSet>
#include <cstring>

namespace {

struct TTypeName {
    const char* Name;
    TClientMessage::TType Type;
};

// The names are matched exactly, including case, and may differ from the enumerator, as "player"
// does. They must be distinct, since the lookup runs through the whole table and a later match
// would win.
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
    {"watch", TClientMessage::Watch},
    {"say", TClientMessage::Say},
    {"makeAccount", TClientMessage::MakeAccount},
    {"logIn", TClientMessage::LogIn},
    {"logInSession", TClientMessage::LogInSession},
    {"logOut", TClientMessage::LogOut},
    {"changePassword", TClientMessage::ChangePassword},
    {"deleteAccount", TClientMessage::DeleteAccount},
    {"myGames", TClientMessage::MyGames},
    {"recentGames", TClientMessage::RecentGames},
    {"lobby", TClientMessage::Lobby},
    {"playNow", TClientMessage::PlayNow},
    {"leaderboard", TClientMessage::Leaderboard},
    {"player", TClientMessage::PlayerPage},
};

// A string field of at most maxLength characters.
bool Text(const QJsonObject& json, const char* key, int maxLength, bool required, QString& out,
          QString& error) {
    // A missing field is undefined and passes if optional, leaving out as it was. An explicit null
    // is not undefined, so it is refused like any other value that is not text.
    const QJsonValue v = json[key];
    if (v.isUndefined() && !required) return true;
    if (!v.isString()) {
        error = QString("the field \"%1\" must be text").arg(key);
        return false;
    }
    out = v.toString();
    // The size counts UTF-16 units, so an emoji outside the basic plane counts as two. An empty
    // text passes.
    if (out.size() > maxLength) {
        error = QString("the field \"%1\" is longer than %2 characters").arg(key).arg(maxLength);
        return false;
    }
    return true;
}

// The top-level fields whose number, or a number of whose list, is written
// with a fraction or an exponent. The parsed value cannot tell: Qt reads
// 45.0 and 45 alike. The frame is known to be well-formed JSON here.
QSet<QString> FieldsWithFractions(const QByteArray& frame) {
    // For {"card":45.0,"cards":[1,2e0],"x":{"y":1.5}} the result is card and cards. The 1.5 does
    // not count, because it lies in an inner object and not directly in a list of the outer one.
    QSet<QString> fields;
    QByteArray containers; // '{' or '[' of each level
    QString key;           // the last key of the outer object
    bool keyNext = false;
    for (qsizetype i = 0; i < frame.size(); ++i) {
        const char c = frame[i];
        if (c == '"') {
            const qsizetype start = i;
            bool escaped = false;
            // Strings are skipped whole, so digits or brackets inside them are never taken for
            // JSON structure. A backslash skips the next byte as well, so an escaped quote does
            // not end the string.
            for (++i; i < frame.size() && frame[i] != '"'; ++i)
                if (frame[i] == '\\') {
                    escaped = true;
                    ++i;
                }
            // Only a string at the start of an outer member is a key. A string value at the same
            // level arrives with keyNext already false and leaves key alone.
            if (containers.size() == 1 && keyNext) {
                const QByteArray raw = frame.mid(start, i - start + 1);
                // A key with escapes is read as Qt reads it.
                key = escaped ? QJsonDocument::fromJson("[" + raw + "]").array().at(0).toString()
                              : QString::fromUtf8(raw.mid(1, raw.size() - 2));
                keyNext = false;
            }
        } else if (c == '{' || c == '[') {
            containers.append(c);
            keyNext = c == '{' && containers.size() == 1;
        } else if (c == '}' || c == ']') {
            containers.chop(1);
        } else if (c == ',') {
            keyNext = containers.size() == 1;
        } else if (c == '-' || (c >= '0' && c <= '9')) {
            bool fraction = false;
            // strchr also finds the terminating zero of its text, so a zero byte is ruled out
            // first. The loop stops one past the number, and the step back below lets the outer
            // loop see the comma or bracket that follows.
            for (; i < frame.size() && frame[i] && std::strchr("+-0123456789.eE", frame[i]); ++i)
                fraction |= frame[i] == '.' || frame[i] == 'e' || frame[i] == 'E';
            --i;
            const bool field =
                containers.size() == 1 || (containers.size() == 2 && containers[1] == '[');
            if (fraction && field) fields.insert(key);
        }
    }
    return fields;
}

// An optional whole number from 0 to max; left as it is when absent.
bool Whole(const QJsonObject& json, const QSet<QString>& fractions, const char* key, int max,
           int& out, QString& error) {
    const QJsonValue v = json[key];
    if (v.isUndefined()) return true;
    const double d = v.toDouble(-1);
    // The order of the tests matters: max is an int, so the range test makes the conversion to int
    // valid. With max 1000000000, 1500 passes, while 1500.0 and 15e2 fail through fractions
    // despite their equal value.
    if (!v.isDouble() || fractions.contains(key) || !(d >= 0 && d <= max) || d != double(int(d))) {
        error = QString("the field \"%1\" must be a whole number from 0 to %2").arg(key).arg(max);
        return false;
    }
    out = int(d);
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

// The fields of newTable, watch and say (watchers and table talk).
bool ParseWatchOrTalk(const QJsonObject& json, TClientMessage& message, QString& error) {
    switch (message.Type) {
    case TClientMessage::NewTable: {
        const QJsonValue v = json["watchers"];
        if (!v.isUndefined() && !v.isBool()) {
            error = "the field \"watchers\" is true or false";
            return false;
        }
        // Without the field, a new table allows watchers.
        message.Watchers = v.toBool(true);
        return true;
    }
    case TClientMessage::Watch:
        return Text(json, "code", 20, true, message.Code, error) &&
               Text(json, "name", 100, false, message.Name, error);
    default:
        // The default branch is the one for say, so another type sent to this function would be
        // read as say. Both fields are optional here because the next test decides which must be
        // present.
        if (!Text(json, "text", MaxSaidLength, false, message.Text, error) ||
            !Text(json, "phrase", 40, false, message.Phrase, error))
            return false;
        // Equal answers mean both fields or neither, and each case is refused. Presence counts,
        // not content, so an empty text still counts as a text.
        if (json.contains("text") == json.contains("phrase")) {
            error = "say has either a text or a phrase";
            return false;
        }
        message.SaysPhrase = json.contains("phrase");
        return true;
    }
}

} // namespace

bool ParseClientMessage(const QByteArray& frame, TClientMessage& message, QString& error) {
    // The message is reset first, so nothing of an earlier frame remains. After a false return it
    // may be partly filled, for instance with the first of two cards, and must not be used.
    message = TClientMessage();
    // The size is tested before parsing, so the work spent on one frame stays bounded.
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
    // Whole numbers are written as whole numbers: 45.0 is no card code.
    const QSet<QString> fractions = FieldsWithFractions(frame);
    // A type that is missing or not a string becomes empty text here and gets the first of the two
    // errors below.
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
    // Negative versions pass as well; a missing one is not a number and is refused.
    case TClientMessage::Hello: {
        const QJsonValue v = json["version"];
        const double d = v.toDouble();
        // The range first: converting a number outside int's range is undefined.
        if (!v.isDouble() || fractions.contains("version") || !(d >= -1e9 && d <= 1e9) ||
            d != double(int(d))) {
            error = "hello names the protocol version as a whole number";
            return false;
        }
        message.Version = int(v.toDouble());
        return true;
    }
    case TClientMessage::NewTable:
        // The checks run from left to right and stop at the first failure, so error describes the
        // first bad field.
        if (!Whole(json, fractions, "moveClockMs", 1000000000, message.MoveClockMs, error) ||
            !Whole(json, fractions, "moveReserveMs", 1000000000, message.MoveReserveMs, error) ||
            !ParseOpenTableFields(json, fractions, message, error))
            return false;
        return ParseWatchOrTalk(json, message, error);
    case TClientMessage::Watch:
    case TClientMessage::Say:
        return ParseWatchOrTalk(json, message, error);
    case TClientMessage::Join:
        return Text(json, "code", 20, true, message.Code, error) &&
               Text(json, "name", 100, true, message.Name, error);
    case TClientMessage::Resume:
        return Text(json, "code", 20, true, message.Code, error) &&
               Text(json, "token", 100, true, message.Token, error);
    case TClientMessage::AddComputer:
        return Text(json, "level", 20, true, message.Level, error) &&
               Text(json, "name", 100, false, message.Name, error);
    case TClientMessage::MakeAccount:
    case TClientMessage::LogIn:
        return Text(json, "name", 100, true, message.Name, error) &&
               Text(json, "password", MaxPasswordLength, true, message.Password, error);
    // The session goes into Token, the same member resume uses, so a reader must look at Type to
    // know which of the two it holds.
    case TClientMessage::LogInSession:
        return Text(json, "session", 100, true, message.Token, error);
    case TClientMessage::ChangePassword:
        return Text(json, "password", MaxPasswordLength, true, message.Password, error) &&
               Text(json, "newPassword", MaxPasswordLength, true, message.NewPassword, error);
    case TClientMessage::DeleteAccount:
        return Text(json, "password", MaxPasswordLength, true, message.Password, error);
    case TClientMessage::Bid:
        // A name that stands for TBid::None is refused too, because it is not a bid a client can
        // make.
        if (!BidFromName(json["bid"].toString(), message.Choice) || message.Choice == TBid::None) {
            error = "a bid is \"pass\", \"take\" or \"solo\"";
            return false;
        }
        return true;
    case TClientMessage::LayAway: {
        // A missing field or one that is not a list becomes an empty array, so the size test
        // catches it before the elements are read.
        const QJsonArray cards = json["cards"].toArray();
        if (cards.size() != 2 || fractions.contains("cards") || !Card(cards[0], message.First) ||
            !Card(cards[1], message.Second)) {
            error = "a lay-away names two card codes from 1 to 52";
            return false;
        }
        return true;
    }
    case TClientMessage::Play:
        if (fractions.contains("card") || !Card(json["card"], message.First)) {
            error = "a card is a card code from 1 to 52";
            return false;
        }
        return true;
    case TClientMessage::MyGames: {
        const QJsonValue tokens = json["tokens"];
        // Leaving out the tokens is allowed and gives an empty list. The limit on their number is
        // tested before any is copied.
        if (tokens.isUndefined()) return true;
        if (!tokens.isArray() || tokens.toArray().size() > MaxHistoryTokens) {
            error = QString("\"tokens\" is a list of at most %1 seat tokens").arg(MaxHistoryTokens);
            return false;
        }
        for (const QJsonValue& t : tokens.toArray()) {
            if (!t.isString() || t.toString().isEmpty() || t.toString().size() > 100) {
                error = "a seat token is a text of 1 to 100 characters";
                return false;
            }
            message.Tokens << t.toString();
        }
        return true;
    }
    case TClientMessage::Lobby:
        return ParseOpenTableFields(json, fractions, message, error);
    case TClientMessage::PlayNow:
        return Text(json, "name", 100, true, message.Name, error) &&
               ParseOpenTableFields(json, fractions, message, error);
    case TClientMessage::PlayerPage: {
        const QJsonValue name = json["name"];
        // Text would let an empty name through, so this type makes its own test for 1 to
        // MaxAskedNameLength units.
        if (!name.isString() || name.toString().isEmpty() ||
            name.toString().size() > MaxAskedNameLength) {
            error = QString("\"name\" is a player's name of 1 to %1 characters")
                        .arg(MaxAskedNameLength);
            return false;
        }
        message.Name = name.toString();
        return true;
    }
    // Types such as deal, ok or logOut carry no fields, and extra ones are ignored. A type added
    // to TypeNames without a case of its own also ends here, accepted with its fields unread.
    default:
        return true;
    }
}
