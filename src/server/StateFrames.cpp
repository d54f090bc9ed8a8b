/*
 * Builds the JSON state of a table by appending text, with no document tree in between. The
 * TStateFrames constructor writes the parts that are the same for every receiver, taking the score
 * rows from a TSheetJson that outlives it; For then joins them around one seat's moves, number and
 * view. For still reads the table, so a TStateFrames must be used up before the table changes, or
 * its shared parts and its views would describe different states.
 */
#include "server/StateFrames.h"

#include "server/JsonText.h"
#include "server/StateWords.h"
#include "server/ViewJson.h"
#include "server/WatcherView.h"

using namespace JsonText;

namespace {

// A JSON object's members go in the order of their keys, as QJsonObject
// keeps them; every literal key below is placed by that order.

void Trick(QByteArray& out, const TTrickCards& cards) {
    // Element 0 is skipped; elements 1 to 3 become a list of three.
    Ints(out, cards.data() + 1, 3);
}

void Moves(QByteArray& out, const TAllowedMoves& allowed) {
    out.append("{\"bids\":[");
    for (std::size_t i = 0; i < allowed.Bids.size(); ++i) {
        if (i) out.append(',');
        Word(out, BidWord(allowed.Bids[i]));
    }
    out.append("],\"cards\":");
    Ints(out, allowed.Cards);
    out.append(",\"deal\":");
    Bool(out, allowed.Deal);
    out.append(",\"layAway\":");
    Bool(out, allowed.LayAway);
    out.append(",\"ok\":");
    Bool(out, allowed.Ok);
    out.append('}');
}

// dealt: the hands as dealt, shown to a watcher once the deal is scored.
void View(QByteArray& out, const TDeal& deal, const TPlayerView& view,
          const std::vector<std::vector<uint16_t>>& dealt) {
    // With no taker the defenders' points are written as 0 and the deal is not asked for them.
    const bool taken = deal.Taker() != 0;
    out.append("{\"allPassed\":");
    Bool(out, deal.AllPassed());
    out.append(",\"bids\":[");
    for (int p = 1; p <= 3; ++p) {
        if (p > 1) out.append(',');
        Word(out, BidWord(view.Bids[std::size_t(p)]));
    }
    out.append("],\"dealer\":");
    Int(out, view.Dealer);
    // When empty the key is left out altogether, not written as an empty list. For passes hands
    // only for a watcher, so a seat's own frame never has it.
    if (!dealt.empty()) {
        out.append(",\"dealt\":[");
        for (std::size_t p = 0; p < dealt.size(); ++p) {
            if (p) out.append(',');
            Ints(out, dealt[p]);
        }
        out.append(']');
    }
    out.append(",\"defenderPoints\":");
    Int(out, taken ? deal.DefenderPoints() : 0);
    out.append(",\"hand\":");
    Ints(out, view.Hand);
    out.append(",\"laidAway\":");
    Ints(out, view.LaidAway);
    out.append(",\"leader\":");
    Int(out, view.Leader);
    out.append(",\"me\":");
    Int(out, view.Me);
    out.append(",\"pool\":");
    Int(out, view.Pool);
    out.append(",\"sidePoints\":");
    Int(out, view.SidePoints);
    out.append(",\"solo\":");
    Bool(out, view.Solo);
    out.append(",\"taker\":");
    Int(out, view.Taker);
    out.append(",\"takerPoints\":");
    // Worked out for the one who looks, from view.Me, unlike the defenders' points above.
    Int(out, TakerPointsFor(deal, view.Me));
    out.append(",\"talon\":");
    Ints(out, view.Talon);
    out.append(",\"trick\":");
    Trick(out, view.CurrentTrick);
    out.append(",\"tricks\":[");
    for (std::size_t i = 0; i < view.Tricks.size(); ++i) {
        const TSeenTrick& t = view.Tricks[i];
        out.append(i ? ",{\"cards\":" : "{\"cards\":");
        Trick(out, t.Cards);
        out.append(",\"leader\":");
        Int(out, t.Leader);
        out.append(",\"points\":");
        Int(out, t.Points);
        out.append(",\"winner\":");
        Int(out, t.Winner);
        out.append('}');
    }
    out.append("]}");
}

} // namespace

// Brings the kept text up to date and returns it; the reference shows the new text after the next
// call. Rows are compared by count alone, and those already written are not read again.
const QByteArray& TSheetJson::Of(const std::vector<TScoreRow>& rows) {
    // Fewer rows than written can only be another sheet, so it starts over from "[]".
    if (rows.size() < Written) *this = TSheetJson();
    if (rows.size() == Written) return Text;
    // Takes off the closing bracket so that rows can follow. With one row written and two given,
    // "[{...}]" becomes "[{...}", then gets ",{...}" and the bracket back; the very first row
    // follows "[" and needs no comma.
    Text.chop(1);
    for (; Written < rows.size(); ++Written) {
        const TScoreRow& r = rows[Written];
        Text.append(Written ? ",{\"defenderDelta\":" : "{\"defenderDelta\":");
        Int(Text, r.DefenderDelta);
        Text.append(",\"taker\":");
        Int(Text, r.Taker);
        Text.append(",\"takerDelta\":");
        Int(Text, r.TakerDelta);
        Text.append('}');
    }
    Text.append(']');
    return Text;
}

// Each part ends where a seat's own value or the next part begins: Head stops after the colon of
// "moves", Middle after that of "rows". Keys compare by character code, so "dealNumber" stands
// before "dealer", as a capital N is less than a small e.
TStateFrames::TStateFrames(const TTable& table, const QString& code, TSheetJson& sheet)
    : Table(table) {
    const TDeal* deal = table.Deal();
    Head.append("{\"dealNumber\":");
    Int(Head, table.DealsDealt());
    Head.append(",\"dealer\":");
    Int(Head, table.Dealer());
    Head.append(",\"left\":");
    Int(Head, table.LeftSeat());
    Head.append(",\"moves\":");

    Middle.append(",\"phase\":");
    Word(Middle, PhaseWord(deal));
    Middle.append(",\"players\":[");
    for (int s = 1; s <= 3; ++s) {
        const TTableSeat& p = table.Seat(s);
        Middle.append(s > 1 ? ",{\"away\":" : "{\"away\":");
        Bool(Middle, ShownAway(p));
        Middle.append(",\"computer\":");
        Bool(Middle, p.Computer);
        Middle.append(",\"confirmed\":");
        Bool(Middle, table.Confirmed(s));
        Middle.append(",\"name\":");
        String(Middle, QString::fromStdString(ShownName(p)));
        Middle.append(",\"seat\":");
        Int(Middle, s);
        Middle.append(",\"taken\":");
        Bool(Middle, p.Taken);
        Middle.append(",\"total\":");
        Int(Middle, table.Total(s));
        Middle.append('}');
    }
    Middle.append("],\"pool\":");
    Int(Middle, table.Pool());
    Middle.append(",\"rows\":");
    // A copy that shares its bytes with the sheet until the sheet next changes, so it costs little
    // and later rows do not reach it.
    Rows = sheet.Of(table.Rows());

    Tail.append(",\"stage\":");
    Word(Tail, StageWord(table.Stage()));
    Tail.append(",\"table\":");
    String(Tail, code);
    Tail.append(",\"toMove\":");
    // 0 when no one is to move: there is no deal, or the table is in another stage than InDeal.
    Int(Tail, deal && table.Stage() == TTableStage::InDeal ? deal->ToMove() : 0);
    Tail.append(",\"type\":\"state\"");
}

QByteArray TStateFrames::For(int seat, bool rows) const {
    QByteArray out;
    // The 2 is the length of "[]", and 640 leaves room for the seat's own parts. It is only a
    // guess to save reallocations; a longer frame still comes out whole.
    out.reserve(Head.size() + Middle.size() + (rows ? Rows.size() : 2) + Tail.size() + 640);
    out.append(Head);
    Moves(out, Table.AllowedFor(seat));
    out.append(Middle);
    out.append(rows ? Rows : QByteArray("[]"));
    out.append(",\"seat\":");
    Int(out, seat);
    out.append(Tail);
    // Without a deal the frame has no "view" at all. The key sorts after all the others, so it can
    // simply follow Tail.
    if (const TDeal* deal = Table.Deal()) {
        out.append(",\"view\":");
        // Seat 0 is a watcher's.
        if (seat == 0)
            View(out, *deal, WatcherView(*deal), DealtHandsShown(Table));
        else
            View(out, *deal, deal->ViewFor(seat), {});
    }
    out.append('}');
    return out;
}
