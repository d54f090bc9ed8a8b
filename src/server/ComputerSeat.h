#pragma once
// A computer player in a seat of a server table: the same strategies as
// everywhere (MakeStrategy), deciding from the seat's view alone, and every
// answer checked against the moves the table allows before it is given.
//
// An OK and a deal need no thought and are given at once (Due). A bid, a
// lay-away or a card is a decision: Ask copies what the seat may know, and
// Decide works on that copy alone, so it may run on another thread while
// the table goes on; the strategy is shared with that decision, so it lives
// until the decision ends even when the seat is gone.

#include "ai/Strategy.h"
#include "server/Table.h"

#include <memory>
#include <optional>

class TComputerSeat {
  public:
    TComputerSeat(int seat, TLevel level, uint64_t seed);

    // What a decision works from: the seat's view and the moves it may make.
    struct TQuestion {
        std::shared_ptr<TStrategy> Strategy;
        int Seat = 0;
        TPlayerView View;
        TAllowedMoves Allowed;
    };

    int Seat() const { return SeatNo; }
    TLevel Level() const { return StrategyLevel; }
    // The command this seat gives now without thinking (an OK, a deal);
    // none when nothing is due or the move needs a decision.
    std::optional<TCommand> Due(const TTable& table) const;
    // The decision due now; none when the seat has no bid, lay-away or card to give.
    std::optional<TQuestion> Ask(const TTable& table) const;
    // The decision, from the question alone; always one of the moves it allows.
    static TCommand Decide(const TQuestion& question);
    // The move given when a decision fails: a pass, the talon laid away as
    // dealt, the first card allowed.
    static TCommand Fallback(const TQuestion& question);
    // Whether the question is still the one the table asks of the seat: the
    // answer to an older one is of no use.
    static bool StillAsked(const TQuestion& question, const TTable& table);

    // All at once on the calling thread, for the fuzz target.
    std::optional<TCommand> Choose(const TTable& table);

  private:
    int SeatNo;
    TLevel StrategyLevel;
    std::shared_ptr<TStrategy> Strategy;
};
