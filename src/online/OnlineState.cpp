/*
 * Reads a server's state frame into a TOnlineState and boils a state down to a key that tells one
 * step from the next. ReadOnlineState fills a local copy and hands it over only at the end, so a
 * refused frame leaves the caller's state untouched. Numbers, stage, bids and cards are checked,
 * while missing flags and texts quietly become false or empty.
 */
#include "online/OnlineState.h"

#include "server/ViewJson.h"

#include <QJsonArray>

namespace {

bool StageOf(const QString& name, TTableStageSeen& stage) {
    static const std::pair<const char*, TTableStageSeen> names[] = {
        {"waiting", TTableStageSeen::Waiting},
        {"newDeal", TTableStageSeen::NewDeal},
        {"inDeal", TTableStageSeen::InDeal},
        {"trickDone", TTableStageSeen::TrickDone},
        {"over", TTableStageSeen::Over}};
    for (const auto& [n, s] : names)
        if (name == n) {
            stage = s;
            return true;
        }
    return false;
}

bool Number(const QJsonValue& value, int low, int high, int& out) {
    if (!value.isDouble()) return false;
    const double d = value.toDouble();
    // The range is tested first, so that the conversion to int cannot overflow; written with a
    // not, the test also refuses NaN. A fraction fails the second part: 12.5 becomes 12, which
    // differs.
    if (!(d >= low && d <= high) || d != double(int(d))) return false;
    out = int(d);
    return true;
}

// Fits an int with either sign.
constexpr int Big = 1000000000;

} // namespace

// TOnlineSeat takes two states with equal keys for the same step. Names, away marks and single OKs
// are left out, so a change in them alone announces no step, while a bid, a card on the table, a
// closed trick or a new row does.
QString TOnlineState::StepKey() const {
    int played = 0;
    for (int p = 1; p <= 3; ++p)
        played += View.CurrentTrick[std::size_t(p)] != 0;
    QString bids;
    for (int p = 1; p <= 3; ++p)
        bids += QString::number(int(View.Bids[std::size_t(p)]));
    return QString("%1/%2/%3/%4/%5/%6/%7")
        .arg(DealNumber)
        .arg(int(Stage))
        .arg(Phase, bids)
        .arg(View.Tricks.size())
        .arg(played)
        .arg(Rows.size());
}

bool ReadOnlineState(const QJsonObject& frame, TOnlineState& state) {
    TOnlineState s;
    if (frame["type"].toString() != "state") return false;
    s.Table = frame["table"].toString();
    if (!Number(frame["seat"], 1, 3, s.Seat) || !StageOf(frame["stage"].toString(), s.Stage) ||
        !Number(frame["dealer"], 0, 3, s.Dealer) || !Number(frame["pool"], 0, Big, s.Pool) ||
        !Number(frame["dealNumber"], 0, Big, s.DealNumber) ||
        !Number(frame["toMove"], 0, 3, s.ToMove) || !Number(frame["left"], 0, 3, s.Left))
        return false;
    s.Phase = frame["phase"].toString();
    const QJsonArray players = frame["players"].toArray();
    // A missing list reads as empty and is refused here, whereas missing rows simply mean that
    // none are posted.
    if (players.size() != 3) return false;
    for (int p = 1; p <= 3; ++p) {
        // Seats count from 1 and the JSON list from 0: seat 3 is entry 2.
        const QJsonObject o = players[p - 1].toObject();
        TOnlinePlayer& player = s.Players[std::size_t(p)];
        player.Taken = o["taken"].toBool();
        player.Name = o["name"].toString();
        player.Computer = o["computer"].toBool();
        player.Away = o["away"].toBool();
        player.Confirmed = o["confirmed"].toBool();
        if (!Number(o["total"], -Big, Big, player.Total)) return false;
    }
    for (const QJsonValue& v : frame["rows"].toArray()) {
        const QJsonObject o = v.toObject();
        TOnlineRow row;
        if (!Number(o["taker"], 1, 3, row.Taker) ||
            !Number(o["takerDelta"], -Big, Big, row.TakerDelta) ||
            !Number(o["defenderDelta"], -Big, Big, row.DefenderDelta))
            return false;
        s.Rows.push_back(row);
    }
    const QJsonObject moves = frame["moves"].toObject();
    s.MayDeal = moves["deal"].toBool();
    s.MayLayAway = moves["layAway"].toBool();
    s.MayConfirm = moves["ok"].toBool();
    for (const QJsonValue& v : moves["bids"].toArray()) {
        TBid bid = TBid::None;
        if (!BidFromName(v.toString(), bid) || bid == TBid::None) return false;
        s.MayBid.push_back(bid);
    }
    // Absent cards mean that none may be played; a list that is there but cannot be read refuses
    // the frame.
    if (!CardsFromJson(moves["cards"].isUndefined() ? QJsonArray() : moves["cards"], s.MayPlay))
        return false;
    // The view is optional, and HasView tells whether one came. A view that is present but
    // unreadable refuses the whole frame.
    if (frame.contains("view")) {
        const QJsonObject view = frame["view"].toObject();
        if (!ViewFromJson(view, s.View)) return false;
        s.HasView = true;
        s.TakerPoints = view["takerPoints"].toInt();
        s.DefenderPoints = view["defenderPoints"].toInt();
        s.AllPassed = view["allPassed"].toBool();
    }
    state = std::move(s);
    return true;
}
