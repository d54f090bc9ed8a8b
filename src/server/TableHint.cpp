/*
 * Works out a hint for one seat and wraps it in a compact JSON frame, or says why there is none.
 * For looks for a kept frame first, then asks the table what the seat may do, has MoveOf choose a
 * move and keeps the frame under the table's version. Frames are told apart by seat and version
 * alone, so one object must serve one table.
 */
#include "TableHint.h"

#include "Hint.h"
#include "ViewJson.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

QString NoMove(const TTable& table, int seat) {
    // Stays 0 when no single seat is awaited, as after a finished trick; the general text is used
    // then.
    int due = 0;
    if (table.Stage() == TTableStage::NewDeal)
        due = table.Dealer();
    else if (table.Stage() == TTableStage::InDeal && table.Deal())
        due = table.Deal()->ToMove();
    if (due != 0 && due != seat)
        return QString("it is player %1's move, not player %2's").arg(due).arg(seat);
    return QString("player %1 has no move now").arg(seat);
}

QJsonObject MoveOf(const TTable& table, int seat) {
    const TAllowedMoves allowed = table.AllowedFor(seat);
    // An OK or a deal leaves nothing to choose, so both are answered before the search, whose
    // hints cover only bids, lay-aways and cards.
    if (allowed.Ok) return {{"type", "ok"}};
    if (allowed.Deal) return {{"type", "deal"}};
    if (!table.Deal()) return {};
    const TDeal& deal = *table.Deal();
    const THint hint = HintFor(deal.ViewFor(seat), deal.Phase(), TTableHints::Seed);
    switch (hint.Kind) {
    case THint::TKind::Bid:
        return {{"type", "bid"}, {"bid", BidName(hint.Bid)}};
    case THint::TKind::LayAway:
        return {{"type", "layAway"}, {"cards", QJsonArray{hint.First, hint.Second}}};
    case THint::TKind::Card:
        return {{"type", "play"}, {"card", hint.Card}};
    case THint::TKind::None:
        break;
    }
    return {};
}

} // namespace

QByteArray TTableHints::For(const TTable& table, int seat, QString& refusal) {
    TKept& kept = Kept.at(std::size_t(seat));
    if (kept.Version == table.Version()) return kept.Frame;
    const QJsonObject move = table.AllowedFor(seat).Any() ? MoveOf(table, seat) : QJsonObject();
    if (move.isEmpty()) {
        refusal = NoMove(table, seat);
        return {};
    }
    // Only a found move is kept; a refusal is worked out again on each call.
    kept.Version = table.Version();
    kept.Frame =
        QJsonDocument(QJsonObject{{"type", "hint"}, {"move", move}}).toJson(QJsonDocument::Compact);
    return kept.Frame;
}
