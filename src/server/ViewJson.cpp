/*
 * Turns a TPlayerView into a JSON object and rebuilds one from such an object. Writing checks
 * nothing, while reading tests types, list lengths and ranges and stops with false at the first
 * mismatch. Both directions share key names, bid words and seat order, so a change to one needs
 * its counterpart in the other. ViewFromJson fills its target as it goes, so the result counts
 * only when it returns true.
 */
#include "server/ViewJson.h"

namespace {

// Indexed by the numeric value of TBid both in writing and in reading, so the order must follow
// the enum's.
const char* const BidNames[] = {"none", "pass", "take", "solo"};

bool SeatNumber(const QJsonValue& value, int& seat, bool zeroAllowed) {
    if (!value.isDouble()) return false;
    const double d = value.toDouble();
    // Negated so that NaN, which fails both comparisons, is refused too. The range is tested first
    // because converting a double beyond int's range is undefined. For 2.5, int(d) is 2, and 2.0
    // differs from 2.5, so it is refused.
    if (!(d >= (zeroAllowed ? 0 : 1) && d <= 3) || d != double(int(d))) return false;
    seat = int(d);
    return true;
}

bool CardOrNone(const QJsonValue& value, uint16_t& card) {
    if (!value.isDouble()) return false;
    const double d = value.toDouble();
    // 0 passes here as the empty slot of a trick; CardsFromJson refuses it separately.
    if (!(d >= 0 && d <= MaxCardCode) || d != double(int(d))) return false;
    card = uint16_t(d);
    return true;
}

// Slots 1..3 of a trick as a list of three, 0 where no card lies.
QJsonArray TrickToJson(const TTrickCards& cards) {
    return QJsonArray{cards[1], cards[2], cards[3]};
}

bool TrickFromJson(const QJsonValue& value, TTrickCards& cards) {
    const QJsonArray list = value.toArray();
    if (!value.isArray() || list.size() != 3) return false;
    // Slot 0 has no place in the JSON and is only reset here: [5, 0, 12] gives cards[1] = 5,
    // cards[2] = 0 and cards[3] = 12.
    cards = {};
    for (int p = 1; p <= 3; ++p)
        if (!CardOrNone(list[p - 1], cards[std::size_t(p)])) return false;
    return true;
}

} // namespace

const char* BidWord(TBid bid) {
    // A value outside the table gives "none" rather than an index past its end.
    return BidNames[std::size_t(bid) < 4 ? std::size_t(bid) : 0];
}

QString BidName(TBid bid) {
    return QString::fromLatin1(BidWord(bid));
}

bool BidFromName(const QString& name, TBid& bid) {
    for (int i = 0; i < 4; ++i)
        if (name == BidNames[i]) {
            bid = TBid(i);
            return true;
        }
    return false;
}

QJsonArray CardsToJson(const std::vector<uint16_t>& cards) {
    QJsonArray list;
    for (uint16_t c : cards)
        list.append(c);
    return list;
}

bool CardsFromJson(const QJsonValue& value, std::vector<uint16_t>& cards) {
    if (!value.isArray()) return false;
    // Emptied first, so old cards never mix with new; on false the entries before the bad one
    // remain.
    cards.clear();
    for (const QJsonValue& v : value.toArray()) {
        uint16_t card = 0;
        if (!CardOrNone(v, card) || card == 0) return false;
        cards.push_back(card);
    }
    return true;
}

QJsonObject ViewToJson(const TPlayerView& view) {
    QJsonArray bids;
    for (int p = 1; p <= 3; ++p)
        bids.append(BidName(view.Bids[std::size_t(p)]));
    QJsonArray tricks;
    for (const TSeenTrick& t : view.Tricks)
        tricks.append(QJsonObject{{"leader", t.Leader},
                                  {"cards", TrickToJson(t.Cards)},
                                  {"winner", t.Winner},
                                  {"points", t.Points}});
    return QJsonObject{{"me", view.Me},
                       {"dealer", view.Dealer},
                       {"pool", view.Pool},
                       {"bids", bids},
                       {"taker", view.Taker},
                       {"solo", view.Solo},
                       {"hand", CardsToJson(view.Hand)},
                       {"talon", CardsToJson(view.Talon)},
                       {"laidAway", CardsToJson(view.LaidAway)},
                       {"tricks", tricks},
                       {"leader", view.Leader},
                       {"trick", TrickToJson(view.CurrentTrick)},
                       {"sidePoints", view.SidePoints}};
}

bool ViewFromJson(const QJsonObject& json, TPlayerView& view) {
    view = TPlayerView();
    // Me and the dealer must be real seats, while taker and leader may also be 0.
    if (!SeatNumber(json["me"], view.Me, false) ||
        !SeatNumber(json["dealer"], view.Dealer, false) ||
        !SeatNumber(json["taker"], view.Taker, true) ||
        !SeatNumber(json["leader"], view.Leader, true))
        return false;
    if (!json["pool"].isDouble() || !json["sidePoints"].isDouble() || !json["solo"].isBool())
        return false;
    view.Pool = json["pool"].toInt();
    view.SidePoints = json["sidePoints"].toInt();
    view.Solo = json["solo"].toBool();
    // toArray gives an empty list for a missing or non-array value, so the size test covers those
    // cases as well.
    const QJsonArray bids = json["bids"].toArray();
    if (bids.size() != 3) return false;
    for (int p = 1; p <= 3; ++p)
        if (!BidFromName(bids[p - 1].toString(), view.Bids[std::size_t(p)])) return false;
    if (!CardsFromJson(json["hand"], view.Hand) || !CardsFromJson(json["talon"], view.Talon) ||
        !CardsFromJson(json["laidAway"], view.LaidAway))
        return false;
    if (!TrickFromJson(json["trick"], view.CurrentTrick)) return false;
    if (!json["tricks"].isArray()) return false;
    for (const QJsonValue& v : json["tricks"].toArray()) {
        // An entry that is no object becomes an empty one here, and its missing leader then fails
        // SeatNumber.
        const QJsonObject t = v.toObject();
        TSeenTrick trick;
        if (!SeatNumber(t["leader"], trick.Leader, false) ||
            !SeatNumber(t["winner"], trick.Winner, false) ||
            !TrickFromJson(t["cards"], trick.Cards) || !t["points"].isDouble())
            return false;
        trick.Points = t["points"].toInt();
        view.Tricks.push_back(trick);
    }
    return true;
}
