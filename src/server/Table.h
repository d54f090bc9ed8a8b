#pragma once
// One table of the game server: three seats, and the game they play. The
// table is the dealer and the referee: it deals from the deck source it is
// given and takes a seat's command only when that seat may give it now. What
// comes when (the first and next dealer, the pool, the OK of every seat for a
// finished trick, the score row of a played deal, the end when a seat leaves)
// is the table flow's (TableFlow.h), and what is legal within a deal the deal
// model's; the table holds the seats and counts the changes.
//
// No network and no Qt here: the server (GameServer.h) feeds it commands and
// sends each seat its state after every change, and the fuzz target drives
// it directly.

#include "rules/TableFlow.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>

// One command of a seat.
struct TCommand {
    enum TKind : uint8_t { Deal, Bid, LayAway, Card, Ok };
    TKind Kind = Ok;
    TBid Choice = TBid::None;
    uint16_t First = 0;
    uint16_t Second = 0;
};

struct TTableSeat {
    bool Taken = false;
    std::string Name;
    bool Computer = false;
    bool Away = false; // the connection is lost, the seat is kept
    // A computer plays the seat of a person away past the grace, until the
    // person comes back.
    bool StandIn = false;
};

// The seat's name as the others see it: a person's seat that a computer
// plays while the person is away says so.
std::string ShownName(const TTableSeat& seat);
// Whether the others wait for the seat's person: not while a computer plays it.
inline bool ShownAway(const TTableSeat& seat) {
    return seat.Away && !seat.StandIn;
}

class TTable {
  public:
    using TDeckSource = std::function<TDeck()>;
    explicit TTable(TDeckSource deckSource);

    static constexpr const char* TooManyPlayers = "To many player.";
    static constexpr int MaxNameLength = 25;

    // Takes the first free seat: 1..3, or 0 with the refusal in refusal.
    int Join(const std::string& name, bool computer, std::string& refusal);
    // Why the command of seat is refused; empty when it was applied.
    std::string Command(int seat, const TCommand& command);
    // The seat is given up. Before the first deal is dealt the seat is free
    // again (the table waits for a third player); once a deal was dealt,
    // the game at this table is over, as a leave ends the game of the
    // shared file.
    void Leave(int seat);
    void SetAway(int seat, bool away);
    // A computer plays the away person's seat (or no longer does).
    void SetStandIn(int seat, bool standIn);
    // A person takes a computer's seat between deals (or before the first),
    // with the seat's totals and rows; false when the seat is no computer's
    // or a deal is in play.
    bool TakeComputerSeat(int seat, const std::string& name);
    // Whether a person may take a computer's seat now: between deals.
    bool BetweenDeals() const;
    // Whether a leave now frees the seat rather than ending the game: before
    // the first deal is dealt, so nobody can end a table by joining third
    // and leaving at once.
    bool LeaveFrees() const;

    TAllowedMoves AllowedFor(int seat) const { return Flow.AllowedFor(seat); }

    TTableStage Stage() const { return Flow.Stage(); }
    const TTableSeat& Seat(int seat) const { return Seats.at(std::size_t(seat)); }
    int SeatsTaken() const;
    int Dealer() const { return Flow.Dealer(); }
    int Pool() const { return Flow.Pool(); }
    // The deal in play, or the last one until the next is dealt.
    const TDeal* Deal() const { return Flow.CurrentDeal(); }
    // Deals dealt at this table so far; the deal in play is number DealsDealt().
    int DealsDealt() const { return Flow.DealsDealt(); }
    bool Confirmed(int seat) const { return Flow.Confirmed(seat); }
    const std::vector<TScoreRow>& Rows() const { return Flow.Rows(); }
    int Total(int seat) const { return Flow.Total(seat); }
    // Who left the running game; 0 while it goes on.
    int LeftSeat() const { return Flow.LeftSeat(); }
    // Grows with every change, so a watcher tells a new state from an old.
    uint64_t Version() const { return Changes; }

  private:
    std::string MoveCommand(int seat, const TCommand& command);

    TDeckSource DeckSource;
    std::array<TTableSeat, 4> Seats{};
    TTableFlow Flow;
    uint64_t Changes = 0;
};
