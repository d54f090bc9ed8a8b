/*
 * Describes a table as one seat, or a watcher as seat 0, may see it. TableStateFor gathers the
 * public facts, the seat's allowed moves and, when there is a deal, a view of it into a JSON tree.
 * StateFrame does not go through that tree but has TStateFrames write the bytes, so a change to
 * the keys or values here needs the same change there.
 */
#include "server/TableState.h"

#include "server/StateFrames.h"
#include "server/StateWords.h"
#include "server/ViewJson.h"
#include "server/WatcherView.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {

// Every key is present even when nothing is allowed, with false or an empty array as its value.
QJsonObject MovesJson(const TAllowedMoves& allowed) {
    QJsonArray bids;
    for (TBid b : allowed.Bids)
        bids.append(BidName(b));
    return QJsonObject{{"deal", allowed.Deal},
                       {"bids", bids},
                       {"layAway", allowed.LayAway},
                       {"cards", CardsToJson(allowed.Cards)},
                       {"ok", allowed.Ok}};
}

} // namespace

QJsonObject TableStateFor(const TTable& table, const QString& code, int seat) {
    QJsonArray players;
    for (int s = 1; s <= 3; ++s) {
        const TTableSeat& p = table.Seat(s);
        players.append(QJsonObject{{"seat", s},
                                   {"taken", p.Taken},
                                   {"name", QString::fromStdString(ShownName(p))},
                                   {"computer", p.Computer},
                                   {"away", ShownAway(p)},
                                   {"confirmed", table.Confirmed(s)},
                                   {"total", table.Total(s)}});
    }
    QJsonArray rows;
    for (const TScoreRow& r : table.Rows())
        rows.append(QJsonObject{
            {"taker", r.Taker}, {"takerDelta", r.TakerDelta}, {"defenderDelta", r.DefenderDelta}});

    // Null when the table holds no deal; the state then has no "view" key at all.
    const TDeal* deal = table.Deal();
    // QJsonObject sorts its keys, so the order written here does not set the order in the output.
    // toMove is 0 outside the InDeal stage, even if a deal is still held.
    QJsonObject state{{"type", "state"},
                      {"table", code},
                      {"seat", seat},
                      {"stage", StageName(table.Stage())},
                      {"dealer", table.Dealer()},
                      {"pool", table.Pool()},
                      {"dealNumber", table.DealsDealt()},
                      {"phase", PhaseWord(deal)},
                      {"toMove", deal && table.Stage() == TTableStage::InDeal ? deal->ToMove() : 0},
                      {"players", players},
                      {"rows", rows},
                      {"left", table.LeftSeat()},
                      {"moves", MovesJson(table.AllowedFor(seat))}};
    if (deal) {
        // Seat 0 must not reach ViewFor, as a watcher has no hand of its own; the view comes from
        // WatcherView instead.
        QJsonObject view = ViewToJson(seat == 0 ? WatcherView(*deal) : deal->ViewFor(seat));
        if (seat == 0) {
            QJsonArray dealt;
            for (const std::vector<uint16_t>& hand : DealtHandsShown(table))
                dealt.append(CardsToJson(hand));
            // The key is left out rather than sent empty, so its presence tells a watcher that
            // there are hands to show.
            if (!dealt.isEmpty()) view["dealt"] = dealt;
        }
        // Both sides' points are on every table's score board.
        view["takerPoints"] = TakerPointsFor(*deal, seat);
        // Without a taker there are no sides yet, so 0 is sent.
        view["defenderPoints"] = deal->Taker() ? deal->DefenderPoints() : 0;
        view["allPassed"] = deal->AllPassed();
        state["view"] = view;
    }
    return state;
}

QByteArray StateFrame(const TTable& table, const QString& code, int seat) {
    TSheetJson sheet;
    return TStateFrames(table, code, sheet).For(seat);
}
