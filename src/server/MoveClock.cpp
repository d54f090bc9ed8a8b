/*
 * Checks and stores a table's clock setting, and keeps for each seat its present wait, when that
 * began and the reserve left. The caller passes the text of WaitOf to Update, which begins a
 * numbered wait when the text differs from the seat's last one. That number comes back through
 * RanOut or Runs, which turn down a wait that has since ended or been replaced.
 */
#include "server/MoveClock.h"

#include <QJsonValue>
#include <algorithm>

namespace {
const QString OptionName = "moveClock";
} // namespace

QString TMoveClockSetting::Fault() const {
    // Only both at zero count as off: a reserve of 5000 with no move time falls through to the
    // range check and is refused.
    if (MoveMs == 0 && ReserveMs == 0) return {};
    if (MoveMs < MinMoveMs || MoveMs > MaxMoveMs)
        return QString("a move clock gives a move from %1 to %2 ms").arg(MinMoveMs).arg(MaxMoveMs);
    if (ReserveMs < 0 || ReserveMs > MaxReserveMs)
        return QString("a move clock's reserve is from 0 to %1 ms").arg(MaxReserveMs);
    return {};
}

void TMoveClockSetting::WriteTo(QJsonObject& options) const {
    if (!On()) return;
    options[OptionName] = QJsonObject{{"moveMs", MoveMs}, {"reserveMs", ReserveMs}};
}

TMoveClockSetting TMoveClockSetting::ReadFrom(const QJsonObject& options, QString& fault) {
    fault.clear();
    const QJsonValue value = options[OptionName];
    if (value.isUndefined()) return {};
    const QJsonObject clock = value.toObject();
    const QJsonValue move = clock["moveMs"];
    const QJsonValue reserve = clock["reserveMs"];
    TMoveClockSetting setting;
    // The range before the conversion: a number outside int's is undefined.
    auto whole = [](const QJsonValue& v, int max) {
        const double d = v.toDouble(-1);
        return v.isDouble() && d >= 0 && d <= max && d == double(int(d));
    };
    // Both fields must be there: a missing one is undefined, not a number, and fails like a
    // fraction does.
    if (!whole(move, MaxMoveMs) || !whole(reserve, MaxReserveMs)) {
        fault = "its move clock is no valid setting";
        return {};
    }
    setting.MoveMs = move.toInt();
    setting.ReserveMs = reserve.toInt();
    // The check above lets a moveMs of 0 to 199 through; Fault refuses these, save 0 with a
    // reserve of 0, which comes back as off without a fault.
    fault = setting.Fault();
    if (!fault.isEmpty() || !setting.On()) return {};
    return setting;
}

TMoveClock::TMoveClock(TMoveClockSetting setting) : Setting(setting) {
    for (TSeatClock& seat : Seats)
        seat.Reserve = Setting.ReserveMs;
}

QString TMoveClock::WaitOf(const TTable& table, int seat) {
    const TTableStage stage = table.Stage();
    if (stage == TTableStage::Waiting || stage == TTableStage::Over) return {};
    const TTableSeat& s = table.Seat(seat);
    if (!s.Taken || s.Computer) return {};
    const TAllowedMoves allowed = table.AllowedFor(seat);
    if (!allowed.Any()) return {};
    const TDeal* deal = table.Deal();
    // When several kinds of move are allowed at once, the first in this order names the wait.
    const char kind = allowed.Deal            ? 'D'
                      : allowed.Ok            ? 'K'
                      : allowed.LayAway       ? 'L'
                      : !allowed.Bids.empty() ? 'B'
                                              : 'C';
    // The deal, how far it has come and what is asked: one wait.
    return QString("%1/%2/%3/%4/%5")
        .arg(table.DealsDealt())
        .arg(int(stage))
        .arg(deal ? deal->Moves().size() : 0)
        .arg(deal ? deal->Tricks().size() : 0)
        .arg(kind);
}

std::optional<TMoveClock::TStarted> TMoveClock::Update(int seat, const QString& wait,
                                                       qint64 nowMs) {
    if (!On()) return std::nullopt;
    TSeatClock& clock = Seats.at(std::size_t(seat));
    // The same text means the same wait: Since and Number stay, so telling the clock again gives
    // the seat no fresh time.
    if (wait == clock.Wait) return std::nullopt;
    if (!clock.Wait.isEmpty()) {
        // A move that took longer than its time took the rest from the reserve.
        const qint64 over = nowMs - clock.Since - Setting.MoveMs;
        if (over > 0) clock.Reserve -= int(std::min<qint64>(over, clock.Reserve));
    }
    clock.Wait = wait;
    clock.Since = nowMs;
    if (wait.isEmpty()) {
        // Runs accepts no wait numbered 0, so a late timer of the ended wait does nothing.
        clock.Number = 0;
        return std::nullopt;
    }
    // The count is shared by the four seats and starts at 1, so no two waits of a table's clock
    // have the same number.
    clock.Number = ++Waits;
    return TStarted{clock.Number, Setting.MoveMs + clock.Reserve};
}

bool TMoveClock::RanOut(int seat, uint64_t wait) {
    if (!Runs(seat, wait)) return false;
    // The wait keeps its number until Update ends it; with the reserve at 0, that Update has
    // nothing more to take.
    Seats.at(std::size_t(seat)).Reserve = 0;
    return true;
}

bool TMoveClock::Runs(int seat, uint64_t wait) const {
    const TSeatClock& clock = Seats.at(std::size_t(seat));
    return wait != 0 && clock.Number == wait;
}

TComputerSeat& TMoveClock::StandIn(int seat, uint64_t seed) {
    TSeatClock& clock = Seats.at(std::size_t(seat));
    // The seed counts on the first call only; later calls give the same computer back.
    if (!clock.Computer)
        clock.Computer = std::make_shared<TComputerSeat>(seat, TLevel::Normal, seed);
    return *clock.Computer;
}
