// The game server's side of a table's move clock (MoveClock.h): after every
// change the waits that begin get a timer; when one runs out, a computer of
// the server makes that move for the seat, as a computer seated there would,
// the table checks it as any move, and every seat is told.

#include "server/ServerTables.h"

#include "platform/ErrorReport.h"
#include "server/WebSocket.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {

const char* RequestOf(const TCommand& command) {
    switch (command.Kind) {
    case TCommand::Deal:
        return "deal";
    case TCommand::Bid:
        return "bid";
    case TCommand::LayAway:
        return "layAway";
    case TCommand::Card:
        return "play";
    case TCommand::Ok:
        break;
    }
    return "ok";
}

} // namespace

void TServerTables::RunClock(TTableEntry& entry) {
    if (!entry.MoveClock.On()) return;
    const qint64 now = Clock.elapsed();
    for (int s = 1; s <= 3; ++s) {
        // A computer seated at the table keeps no clock.
        const QString wait =
            entry.Computers[std::size_t(s)] ? QString() : TMoveClock::WaitOf(*entry.Table, s);
        const std::optional<TMoveClock::TStarted> started = entry.MoveClock.Update(s, wait, now);
        if (!started) continue;
        const QString code = entry.Code;
        const uint64_t serial = entry.Serial;
        const uint64_t number = started->Wait;
        QTimer::singleShot(started->Ms, this, [this, code, serial, s, number] {
            Guarded([&] { ClockRanOut(code, serial, s, number); });
        });
    }
}

void TServerTables::ClockRanOut(const QString& code, uint64_t serial, int seat, uint64_t wait) {
    // A server that is stopping changes no table; a restored one starts
    // the clock anew.
    if (Stopping) return;
    TTableEntry* entry = EntryOf(code, serial);
    if (!entry || !entry->MoveClock.RanOut(seat, wait)) return;
    // A table whose moves cannot be recorded now takes none, a computer's
    // neither; the clock runs again with the table's next change.
    if (entry->Unrecorded) return;
    TComputerSeat& computer =
        entry->MoveClock.StandIn(seat, ComputerSeed(entry->Ordinal, seat) ^ 0x636c6f636bULL);
    if (const std::optional<TCommand> due = computer.Due(*entry->Table)) {
        ClockMoves(*entry, seat, *due);
        return;
    }
    const std::optional<TComputerSeat::TQuestion> question = computer.Ask(*entry->Table);
    if (!question) return;
    const auto asked = std::make_shared<const TComputerSeat::TQuestion>(*question);
    ++Outstanding;
    Workers.Run(
        [asked] { return TComputerSeat::Decide(*asked); },
        [this, code, serial, asked, wait](std::optional<TCommand> command, const QString& error) {
            --Outstanding;
            Guarded([&] { ClockAnswer(code, serial, *asked, wait, command, error); });
        });
}

void TServerTables::ClockAnswer(const QString& code, uint64_t serial,
                                const TComputerSeat::TQuestion& question, uint64_t wait,
                                const std::optional<TCommand>& command, const QString& error) {
    TTableEntry* entry = EntryOf(code, serial);
    // The person moved meanwhile, or the table went on or went: the answer
    // is of no use.
    if (!entry || Stopping || !entry->MoveClock.Runs(question.Seat, wait) ||
        !TComputerSeat::StillAsked(question, *entry->Table))
        return;
    std::optional<TCommand> move = command;
    if (!move) {
        ReportError(QString("table %1: the clock's computer for seat %2 could not decide: %3")
                        .arg(code)
                        .arg(question.Seat)
                        .arg(error));
        move = TComputerSeat::Fallback(question);
    }
    ClockMoves(*entry, question.Seat, *move);
}

void TServerTables::ClockMoves(TTableEntry& entry, int seat, const TCommand& command) {
    // Checked and recorded as the seat's own move would be.
    const std::string refusal = ApplyCommand(entry, seat, command);
    if (!refusal.empty()) {
        ReportError(QString("table %1: the clock's move for seat %2 was refused: %3")
                        .arg(entry.Code)
                        .arg(seat)
                        .arg(QString::fromStdString(refusal)));
        return;
    }
    ++MovesAccepted;
    Log(QString("table %1: the clock ran out; a computer moved for seat %2")
            .arg(entry.Code)
            .arg(seat));
    // Every seat is told whose move it was and of what kind, never what a
    // lay-away laid away: the states that follow show what each seat may see.
    const QByteArray said =
        QJsonDocument(
            QJsonObject{{"type", "clockPlayed"}, {"seat", seat}, {"request", RequestOf(command)}})
            .toJson(QJsonDocument::Compact);
    for (int s = 1; s <= 3; ++s)
        if (TWebSocket* socket = entry.Sockets[std::size_t(s)]) SendRecorded(entry, socket, said);
    Publish(entry);
}
