#pragma once
// A table's move clock, when its players chose one at table making: each
// move of a person has its time (MoveMs) and, past it, eats into the seat's
// reserve (ReserveMs for the whole game); when both are gone, a computer of
// the server makes that move for the person, through the same check as any
// move, and the table is told so.
//
// This class only keeps time: the server tells it, after every change, what
// each seat is waited for, and it says when a new wait begins and how long
// that wait may last. A wait is told apart from the next by what the table
// waits for (the deal, the moves made, the tricks, the kind of move), so
// changes of other seats (their OKs, say) do not start a seat's time anew.
// No timer and no Qt event here; the server's timer asks back with the wait's
// number.

#include "server/ComputerSeat.h"
#include "server/Table.h"

#include <QJsonObject>
#include <QString>
#include <array>
#include <memory>
#include <optional>

struct TMoveClockSetting {
    // The bounds a table's options must keep: a move of 0.2 s (for tests
    // and computers' tables) to 10 minutes, a reserve of up to an hour.
    static constexpr int MinMoveMs = 200;
    static constexpr int MaxMoveMs = 600000;
    static constexpr int MaxReserveMs = 3600000;

    int MoveMs = 0; // 0: the table has no clock
    int ReserveMs = 0;

    bool On() const { return MoveMs > 0; }
    // Why the setting cannot be used, empty when it can (or is off).
    QString Fault() const;
    // The table's options as the store keeps them: "moveClock" when on.
    void WriteTo(QJsonObject& options) const;
    // From the stored options; off, with why in fault, when they hold a
    // clock that is no valid setting (a damaged store).
    static TMoveClockSetting ReadFrom(const QJsonObject& options, QString& fault);
};

class TMoveClock {
  public:
    TMoveClock() = default;
    explicit TMoveClock(TMoveClockSetting setting);

    bool On() const { return Setting.On(); }
    const TMoveClockSetting& Settings() const { return Setting; }

    // What the table waits of a person's seat now: empty when nothing.
    static QString WaitOf(const TTable& table, int seat);

    // Tells the clock what seat is waited for now (WaitOf), at nowMs. When
    // a new wait begins: its number and how long it may last.
    struct TStarted {
        uint64_t Wait = 0;
        int Ms = 0;
    };
    std::optional<TStarted> Update(int seat, const QString& wait, qint64 nowMs);
    // The server's timer of wait ran out: true when that wait still runs
    // (the seat's reserve is then used up).
    bool RanOut(int seat, uint64_t wait);
    // The wait still runs (a computer's answer to it is still of use).
    bool Runs(int seat, uint64_t wait) const;
    // What is left of the seat's reserve, in ms.
    int ReserveLeft(int seat) const { return Seats.at(std::size_t(seat)).Reserve; }

    // The computer that moves for the seat, made on first use.
    TComputerSeat& StandIn(int seat, uint64_t seed);

  private:
    struct TSeatClock {
        QString Wait;
        qint64 Since = 0;
        uint64_t Number = 0;
        int Reserve = 0;
        std::shared_ptr<TComputerSeat> Computer;
    };
    TMoveClockSetting Setting;
    std::array<TSeatClock, 4> Seats{};
    uint64_t Waits = 0;
};
