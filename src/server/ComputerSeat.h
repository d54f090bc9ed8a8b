#pragma once
// A computer player in a seat of a server table: the same strategies as
// everywhere (MakeStrategy), deciding from the seat's view alone, and every
// answer checked against the moves the table allows before it is given.

#include "Strategy.h"
#include "Table.h"

#include <memory>
#include <optional>

class TComputerSeat {
  public:
    TComputerSeat(int seat, TLevel level, uint64_t seed);

    int Seat() const { return SeatNo; }
    TLevel Level() const { return StrategyLevel; }
    // The command this seat gives now; none when nothing is due.
    std::optional<TCommand> Choose(const TTable& table);

  private:
    int SeatNo;
    TLevel StrategyLevel;
    std::unique_ptr<TStrategy> Strategy;
};
