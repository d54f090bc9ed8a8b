/*
 * Answers a seat's request for a hint in one of three ways: from a kept frame, at once when the
 * move is an OK or a deal, or by handing out a question to search. The table's version ties this
 * together, since each seat's entry notes the version its frame belongs to and the version being
 * searched. After Ask returns Search, the caller runs Search on the question and gives the same
 * question to Answer or Failed; until then, further asks at that version are merely counted.
 */
#include "server/TableHint.h"

#include "ai/Hint.h"
#include "server/ViewJson.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// With seat 2 to move, an ask from seat 3 reads "it is player 2's move, not player 3's"; due stays
// 0 when nobody in particular is awaited.
QString NoMove(const TTable& table, int seat) {
    int due = 0;
    if (table.Stage() == TTableStage::NewDeal)
        due = table.Dealer();
    else if (table.Stage() == TTableStage::InDeal && table.Deal())
        due = table.Deal()->ToMove();
    if (due != 0 && due != seat)
        return QString("it is player %1's move, not player %2's").arg(due).arg(seat);
    return QString("player %1 has no move now").arg(seat);
}

QByteArray HintFrame(const QJsonObject& move) {
    return QJsonDocument(QJsonObject{{"type", "hint"}, {"move", move}})
        .toJson(QJsonDocument::Compact);
}

} // namespace

TTableHints::TReply TTableHints::Ask(const TTable& table, int seat) {
    TKept& kept = Kept.at(std::size_t(seat));
    TReply reply;
    if (kept.Version == table.Version()) {
        reply.Kind = TReply::Frame;
        reply.HintFrame = kept.Frame;
        return reply;
    }
    const TAllowedMoves allowed = table.AllowedFor(seat);
    // An OK and a deal need no search.
    if (allowed.Ok || allowed.Deal) {
        kept.Version = table.Version();
        kept.Frame =
            HintFrame(allowed.Ok ? QJsonObject{{"type", "ok"}} : QJsonObject{{"type", "deal"}});
        reply.Kind = TReply::Frame;
        reply.HintFrame = kept.Frame;
        return reply;
    }
    if (!allowed.Any() || !table.Deal()) {
        reply.Refusal = NoMove(table, seat);
        return reply;
    }
    if (kept.Searching == table.Version()) {
        ++kept.Asks;
        reply.Kind = TReply::Searching;
        return reply;
    }
    // Overwrites the mark of a search for an older version, whose result Answer and Failed then
    // ignore.
    kept.Searching = table.Version();
    kept.Asks = 1;
    const TDeal& deal = *table.Deal();
    reply.Kind = TReply::Search;
    reply.Question = {seat, table.Version(), deal.ViewFor(seat), deal.Phase()};
    return reply;
}

QByteArray TTableHints::Search(const TQuestion& question) {
    const THint hint = HintFor(question.View, question.Phase, Seed);
    switch (hint.Kind) {
    case THint::TKind::Bid:
        return HintFrame({{"type", "bid"}, {"bid", BidName(hint.Bid)}});
    case THint::TKind::LayAway:
        return HintFrame({{"type", "layAway"}, {"cards", QJsonArray{hint.First, hint.Second}}});
    case THint::TKind::Card:
        return HintFrame({{"type", "play"}, {"card", hint.Card}});
    case THint::TKind::None:
        break;
    }
    // An empty frame makes Answer keep nothing.
    return {};
}

int TTableHints::Answer(const TTable& table, const TQuestion& question, const QByteArray& frame) {
    TKept& kept = Kept.at(std::size_t(question.Seat));
    if (kept.Searching != question.Version) return 0;
    // Cleared before the checks below, so a dropped frame still lets the next ask start a new
    // search.
    kept.Searching = UINT64_MAX;
    const int asks = kept.Asks;
    kept.Asks = 0;
    if (table.Version() != question.Version || frame.isEmpty()) return 0;
    kept.Version = question.Version;
    kept.Frame = frame;
    return asks;
}

void TTableHints::Failed(const TQuestion& question) {
    TKept& kept = Kept.at(std::size_t(question.Seat));
    if (kept.Searching != question.Version) return;
    kept.Searching = UINT64_MAX;
    kept.Asks = 0;
}
