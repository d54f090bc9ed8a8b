/*
 * Writes a played game as JSON and reads it back. Writing also runs the moves through a table
 * flow, to add tricks and results for readers of the text, and stops adding them once the rules
 * refuse something. Reading goes through the fields in order, stops at the first one of wrong form
 * and reports it through a single problem text. The tricks, results and totals are not read back,
 * so a record with altered ones still reads as the same game.
 */
#include "record/GameRecordText.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimeZone>

namespace {

// Written by GameRecordText and compared by ReadGameRecord; changing it makes records already kept
// unreadable.
constexpr const char* FormatName = "voru-game";

// Given in UTC and with milliseconds, so that the reader's Time gets the same count back.
QString TimeText(int64_t ms) {
    return QDateTime::fromMSecsSinceEpoch(ms, QTimeZone::utc()).toString(Qt::ISODateWithMs);
}

QJsonArray CardsJson(const uint16_t* cards, std::size_t count) {
    QJsonArray array;
    for (std::size_t i = 0; i < count; ++i)
        array.append(int(cards[i]));
    return array;
}

// The key names the kind of move, and only the fields that kind uses are written. The reader
// leaves the others at their defaults.
QJsonObject MoveJson(const TRecordMove& move) {
    QJsonObject o{{"seat", move.Seat}};
    switch (move.Kind) {
    case TRecordMove::Bid:
        o.insert("bid", RecordBidName(move.Choice));
        break;
    case TRecordMove::LayAway:
        o.insert("layAway", QJsonArray{int(move.First), int(move.Second)});
        break;
    case TRecordMove::Card:
        o.insert("card", int(move.First));
        break;
    case TRecordMove::Ok:
        o.insert("ok", true);
        break;
    }
    return o;
}

QJsonObject RowJson(const TScoreRow& row) {
    return {
        {"taker", row.Taker}, {"takerDelta", row.TakerDelta}, {"defenderDelta", row.DefenderDelta}};
}

// What a finished deal came to, for a reader of the text (a replay shows it
// without rules of its own): it follows from the deck and the moves, and
// reading does not need it.
QJsonObject ResultJson(const TDeal& deal) {
    const TDealResult result = deal.Result();
    // Without a taker there are no sides to give points to, so the other fields are left out.
    if (result.Taker == 0) return {{"taker", 0}};
    return {{"taker", result.Taker},
            {"solo", result.Solo},
            {"takerPoints", result.TakerPoints},
            {"defenderPoints", result.DefenderPoints}};
}

// -- Reading ------------------------------------------------------------------

struct TReader {
    // The last failure's text. ReadGameRecord copies it out when one of the methods below returns
    // false.
    std::string Problem;

    // Returns false so that a caller can record the problem and give up in one statement. An empty
    // where, used for fields of the record itself, leaves out the prefix.
    bool Fail(const std::string& where, const std::string& why) {
        Problem = where.empty() ? why : where + ": " + why;
        return false;
    }
    // Reads a required whole number with low and high both allowed. A missing key is undefined,
    // hence "no number"; 2.5 is refused because its whole part 2 differs from it. On failure value
    // keeps what it had.
    bool Int(const QJsonObject& o, const char* key, int low, int high, int& value,
             const std::string& where) {
        const QJsonValue v = o.value(key);
        if (!v.isDouble()) return Fail(where, std::string("\"") + key + "\" is no number");
        const double d = v.toDouble();
        // The range first: converting a number outside it is undefined.
        if (!(d >= low && d <= high) || d != double(int64_t(d)))
            return Fail(where, std::string("\"") + key + "\" is not a whole number from " +
                                   std::to_string(low) + " to " + std::to_string(high));
        value = int(d);
        return true;
    }
    // Anything but a number becomes -1, which fails the range test and so gets the same message as
    // a number out of range. The range is tested before the conversion to int.
    bool Card(const QJsonValue& v, uint16_t& card, const std::string& where) {
        const double d = v.isDouble() ? v.toDouble() : -1;
        if (!(d >= 1 && d <= MaxCardCode) || d != double(int(d)))
            return Fail(where, "a card is a number from 1 to 52");
        card = uint16_t(d);
        return true;
    }
    // An absent or null time is no failure and leaves ms alone; as the game was reset before, that
    // means 0, unknown.
    bool Time(const QJsonObject& o, const char* key, int64_t& ms) {
        const QJsonValue v = o.value(key);
        if (v.isUndefined() || v.isNull()) return true;
        // toString gives an empty text for a value that is no string, so the parse is harmless and
        // the test below refuses both cases.
        const QDateTime t = QDateTime::fromString(v.toString(), Qt::ISODateWithMs);
        if (!v.isString() || !t.isValid())
            return Fail("", std::string("\"") + key + "\" is no time (2027-01-04T18:00:00Z)");
        ms = t.toMSecsSinceEpoch();
        return true;
    }
    bool Player(const QJsonValue& v, int index, TPlayedGame& game) {
        const std::string where = "player " + std::to_string(index + 1);
        if (!v.isObject()) return Fail(where, "is no object");
        const QJsonObject o = v.toObject();
        int seat = 0;
        if (!Int(o, "seat", 1, 3, seat, where)) return false;
        // The place in the list must agree with the seat, which also rules out a seat given twice.
        // Entry 0 of Players stays unused.
        if (seat != index + 1) return Fail(where, "the players are listed by seat, 1 to 3");
        TGamePlayer& player = game.Players[std::size_t(seat)];
        // The length is counted in UTF-16 units, before the change to UTF-8, so the stored name
        // can take more than 100 bytes.
        const QString name = o.value("name").toString();
        if (!o.value("name").isString() || name.isEmpty() || name.size() > 100)
            return Fail(where, "\"name\" is a text of 1 to 100 signs");
        player.Name = name.toStdString();
        const QString kind = o.value("player").toString();
        // Level stays empty, which is how the rest of the program knows a person. A "level" beside
        // a person is not looked at.
        if (kind == "person") return true;
        if (kind != "computer") return Fail(where, "\"player\" is \"person\" or \"computer\"");
        // The levels a player meets, or a contender of the match runner's.
        const QString levelName = o.value("level").toString();
        // Only the form is tested, not whether such a level exists: 1 to 20 lower-case letters,
        // digits or hyphens. "easy-2" passes and "Easy" does not.
        bool named = !levelName.isEmpty() && levelName.size() <= 20;
        for (QChar c : levelName)
            named = named && ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-');
        if (!o.value("level").isString() || !named)
            return Fail(where, "a computer's \"level\" is a short name such as random, easy, "
                               "normal or strong");
        player.Level = levelName.toStdString();
        return true;
    }
    // Expects a move with its default values, since only the fields of the kind found are set.
    // Each known key is tested on its own and counted, and the count decides at the end.
    bool Move(const QJsonValue& v, TRecordMove& move, const std::string& where) {
        if (!v.isObject()) return Fail(where, "is no object");
        const QJsonObject o = v.toObject();
        if (!Int(o, "seat", 1, 3, move.Seat, where)) return false;
        int kinds = 0;
        if (o.contains("bid")) {
            ++kinds;
            move.Kind = TRecordMove::Bid;
            const QString bid = o.value("bid").toString();
            // A text that is none of the three names, or a value that is no text, ends up as None
            // and is refused below. So a bid read from a record always has a choice.
            move.Choice = bid == "pass"   ? TBid::Pass
                          : bid == "take" ? TBid::Take
                          : bid == "solo" ? TBid::Solo
                                          : TBid::None;
            if (move.Choice == TBid::None)
                return Fail(where, "\"bid\" is \"pass\", \"take\" or \"solo\"");
        }
        if (o.contains("layAway")) {
            ++kinds;
            move.Kind = TRecordMove::LayAway;
            // toArray gives an empty list for a value of another type, so the type and the size
            // are tested together before the two cards are reached.
            const QJsonArray cards = o.value("layAway").toArray();
            if (!o.value("layAway").isArray() || cards.size() != 2)
                return Fail(where, "\"layAway\" is a list of two cards");
            if (!Card(cards[0], move.First, where) || !Card(cards[1], move.Second, where))
                return false;
        }
        if (o.contains("card")) {
            ++kinds;
            move.Kind = TRecordMove::Card;
            if (!Card(o.value("card"), move.First, where)) return false;
        }
        if (o.contains("ok")) {
            ++kinds;
            move.Kind = TRecordMove::Ok;
            // Compared as a JSON value, so neither false nor 1 nor the text "true" will do.
            if (o.value("ok") != QJsonValue(true)) return Fail(where, "\"ok\" is true");
        }
        // Refuses both an object with none of the four keys (0) and one with several, such as
        // "bid" beside "card" (2), where the later key would have overwritten the kind.
        if (kinds != 1)
            return Fail(where, "a move is one of \"bid\", \"layAway\", \"card\" and \"ok\"");
        return true;
    }
    // Tests form only. A deck naming one card twice is accepted here and found by DeckTrouble in
    // the replay.
    bool Deal(const QJsonValue& v, TRecordDeal& deal, const std::string& where) {
        if (!v.isObject()) return Fail(where, "is no object");
        const QJsonObject o = v.toObject();
        if (!Int(o, "dealer", 1, 3, deal.Dealer, where)) return false;
        const QJsonArray deck = o.value("deck").toArray();
        if (!o.value("deck").isArray() || deck.size() != DeckCards)
            return Fail(where, "\"deck\" is a list of 26 cards");
        for (int i = 0; i < DeckCards; ++i)
            if (!Card(deck[i], deal.Deck[std::size_t(i)], where)) return false;
        const QJsonArray moves = o.value("moves").toArray();
        if (!o.value("moves").isArray()) return Fail(where, "\"moves\" is no list");
        // Tested before the resize below, so the record's own list length cannot ask for more than
        // the limit.
        if (moves.size() > MaxRecordMoves)
            return Fail(where, "more than " + std::to_string(MaxRecordMoves) + " moves");
        deal.Moves.resize(std::size_t(moves.size()));
        for (qsizetype m = 0; m < moves.size(); ++m)
            if (!Move(moves[m], deal.Moves[std::size_t(m)],
                      where + ", move " + std::to_string(m + 1)))
                return false;
        return true;
    }
    // Both deltas may be negative, and both ends of the range are allowed. Whether the row follows
    // from the deals is left to CheckPlayedGame.
    bool Row(const QJsonValue& v, TScoreRow& row, const std::string& where) {
        if (!v.isObject()) return Fail(where, "is no object");
        const QJsonObject o = v.toObject();
        int delta = 0;
        if (!Int(o, "taker", 1, 3, row.Taker, where)) return false;
        if (!Int(o, "takerDelta", -100000, 100000, delta, where)) return false;
        row.TakerDelta = delta;
        if (!Int(o, "defenderDelta", -100000, 100000, delta, where)) return false;
        row.DefenderDelta = delta;
        return true;
    }
};

} // namespace

// These names must stay the same as those TReader::Move compares with, or written bids can't be
// read back. The empty name for None is one the reader refuses.
const char* RecordBidName(TBid bid) {
    switch (bid) {
    case TBid::Pass:
        return "pass";
    case TBid::Take:
        return "take";
    case TBid::Solo:
        return "solo";
    case TBid::None:
        break;
    }
    return "";
}

QByteArray GameRecordText(const TPlayedGame& game) {
    QJsonObject record{{"format", FormatName}, {"version", GameRecordVersion}};
    // The id and the times are written only when known. The reader takes a missing one as empty or
    // 0, so the game comes back the same.
    if (!game.Id.empty()) record.insert("id", QString::fromStdString(game.Id));
    if (game.StartedMs) record.insert("started", TimeText(game.StartedMs));
    if (game.EndedMs) record.insert("ended", TimeText(game.EndedMs));
    QJsonArray players;
    for (int s = 1; s <= 3; ++s) {
        const TGamePlayer& p = game.Players[std::size_t(s)];
        QJsonObject o{{"seat", s}, {"name", QString::fromStdString(p.Name)}};
        // An empty level stands for a person, and the reader restores it from "person" in the same
        // way.
        if (p.Level.empty()) {
            o.insert("player", "person");
        } else {
            o.insert("player", "computer");
            o.insert("level", QString::fromStdString(p.Level));
        }
        players.append(o);
    }
    record.insert("players", players);
    // Parsed so that the options stand in the record as an object and not as a quoted text. Text
    // that is not a JSON object is replaced by an empty one.
    const QJsonDocument options = QJsonDocument::fromJson(QByteArray::fromStdString(game.Options));
    record.insert("options", options.isObject() ? options.object() : QJsonObject());
    // The flow follows the deals only for the results written beside them;
    // a game the rules refuse is written as it is, without them.
    if (game.FirstDealer != FirstDealer || game.StartPool != 0)
        record.insert("begin", QJsonObject{{"dealer", game.FirstDealer}, {"pool", game.StartPool}});
    TTableFlow flow;
    flow.Begin(game.FirstDealer, game.StartPool);
    // Once false it stays false: after a refusal in deal 2, deal 1 keeps its tricks and result
    // while deal 2 and those after it have none.
    bool following = true;
    QJsonArray deals;
    for (const TRecordDeal& deal : game.Deals) {
        QJsonObject o{{"dealer", deal.Dealer},
                      {"deck", CardsJson(deal.Deck.data(), deal.Deck.size())}};
        QJsonArray moves;
        following = following && flow.Deal(deal.Dealer, deal.Deck).empty();
        for (const TRecordMove& move : deal.Moves) {
            // Appended before the flow is asked, so that a refused move and the ones after it are
            // still written.
            moves.append(MoveJson(move));
            if (!following) continue;
            const std::string refusal =
                move.Kind == TRecordMove::Ok    ? flow.Ok(move.Seat)
                : move.Kind == TRecordMove::Bid ? flow.Move(TMove::MakeBid(move.Seat, move.Choice))
                : move.Kind == TRecordMove::LayAway
                    ? flow.Move(TMove::MakeLayAway(move.Seat, move.First, move.Second))
                    : flow.Move(TMove::MakeCard(move.Seat, move.First));
            following = refusal.empty();
        }
        o.insert("moves", moves);
        // An unfinished deal gets the tricks the deal model holds so far but no result.
        if (following && flow.CurrentDeal()) {
            QJsonArray tricks;
            for (const TSeenTrick& trick : flow.CurrentDeal()->Tricks())
                tricks.append(QJsonObject{{"winner", trick.Winner}, {"points", trick.Points}});
            o.insert("tricks", tricks);
            if (flow.CurrentDeal()->Phase() == TDealPhase::Done)
                o.insert("result", ResultJson(*flow.CurrentDeal()));
        }
        deals.append(o);
    }
    record.insert("deals", deals);
    record.insert("end", QJsonObject{{"left", game.LeftSeat}});
    QJsonArray rows;
    // Summed from the recorded rows, not from the flow, so they agree with "rows" even when the
    // replay was given up. A row with taker 2, takerDelta 20 and defenderDelta -10 adds -10, 20
    // and -10 to seats 1, 2 and 3.
    std::array<int, 4> totals{};
    for (const TScoreRow& row : game.Rows) {
        rows.append(RowJson(row));
        for (int s = 1; s <= 3; ++s)
            totals[std::size_t(s)] += row.Taker == s ? row.TakerDelta : row.DefenderDelta;
    }
    record.insert("rows", rows);
    record.insert("totals", QJsonArray{totals[1], totals[2], totals[3]});
    return QJsonDocument(record).toJson(QJsonDocument::Compact) + '\n';
}

bool ReadGameRecord(const QByteArray& text, TPlayedGame& game, std::string& problem) {
    // Clears what the caller's game held, since optional fields missing from the text are simply
    // not set below and must show their defaults.
    game = {};
    TReader r;
    // problem is written only here, so after a successful read it still holds whatever the caller
    // had in it.
    const auto fail = [&](const std::string& why) {
        problem = why;
        return false;
    };
    // Comes before parsing, so an oversized text costs no parse.
    if (text.size() > MaxGameRecordBytes)
        return fail("the record is larger than " + std::to_string(MaxGameRecordBytes) + " bytes");
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError)
        return fail("the record is no JSON (at byte " + std::to_string(error.offset) + ": " +
                    error.errorString().toStdString() + ")");
    if (!doc.isObject()) return fail("the record is no JSON object");
    const QJsonObject o = doc.object();
    // A missing "format" is undefined and therefore unequal too.
    if (o.value("format") != QJsonValue(FormatName))
        return fail("the record is no game record (\"format\" is not \"voru-game\")");
    int version = 0;
    // The wide range lets a record of another version, say 2, through to the test below, which
    // names both versions instead of reporting a number out of range.
    if (!r.Int(o, "version", 1, 1000000, version, "")) return fail(r.Problem);
    if (version != GameRecordVersion)
        return fail("the record is of version " + std::to_string(version) +
                    "; this program reads version " + std::to_string(GameRecordVersion));
    // Optional, but when present it must be a text of at most 64 UTF-16 units; an empty one is
    // accepted.
    if (o.contains("id")) {
        const QString id = o.value("id").toString();
        if (!o.value("id").isString() || id.size() > 64) return fail("\"id\" is a short text");
        game.Id = id.toStdString();
    }
    if (!r.Time(o, "started", game.StartedMs) || !r.Time(o, "ended", game.EndedMs))
        return fail(r.Problem);
    const QJsonArray players = o.value("players").toArray();
    if (!o.value("players").isArray() || players.size() != 3)
        return fail("\"players\" is a list of three players");
    for (int i = 0; i < 3; ++i)
        if (!r.Player(players[i], i, game)) return fail(r.Problem);
    if (o.contains("options")) {
        if (!o.value("options").isObject()) return fail("\"options\" is no object");
        // Kept as text again, written compactly, so spacing may differ from the record's. What the
        // options say is not examined.
        game.Options = QJsonDocument(o.value("options").toObject())
                           .toJson(QJsonDocument::Compact)
                           .toStdString();
    }
    // Without "begin" the defaults of TPlayedGame hold. When it is there, both the dealer and the
    // pool are required.
    if (o.contains("begin")) {
        const QJsonObject begin = o.value("begin").toObject();
        if (!o.value("begin").isObject()) return fail("\"begin\" is no object");
        if (!r.Int(begin, "dealer", 1, 3, game.FirstDealer, "begin") ||
            !r.Int(begin, "pool", 0, 1000, game.StartPool, "begin"))
            return fail(r.Problem);
    }
    const QJsonArray deals = o.value("deals").toArray();
    if (!o.value("deals").isArray()) return fail("\"deals\" is no list");
    // An empty list is accepted. The limit is tested before room is made for the deals.
    if (deals.size() > MaxRecordDeals)
        return fail("more than " + std::to_string(MaxRecordDeals) + " deals");
    game.Deals.resize(std::size_t(deals.size()));
    for (qsizetype d = 0; d < deals.size(); ++d)
        if (!r.Deal(deals[d], game.Deals[std::size_t(d)], "deal " + std::to_string(d + 1)))
            return fail(r.Problem);
    // "end" is required even if no seat left; "left" is then 0.
    const QJsonObject end = o.value("end").toObject();
    if (!o.value("end").isObject()) return fail("\"end\" is no object");
    if (!r.Int(end, "left", 0, 3, game.LeftSeat, "end")) return fail(r.Problem);
    const QJsonArray rows = o.value("rows").toArray();
    // Fewer rows than deals is normal, as a deal passed by all posts none: three deals may come
    // with 0 to 3 rows.
    if (!o.value("rows").isArray() || rows.size() > deals.size())
        return fail("\"rows\" is a list of at most one row per deal");
    game.Rows.resize(std::size_t(rows.size()));
    for (qsizetype i = 0; i < rows.size(); ++i)
        if (!r.Row(rows[i], game.Rows[std::size_t(i)], "row " + std::to_string(i + 1)))
            return fail(r.Problem);
    return true;
}
