#pragma once
// One table of the game server: three seats, and the game they play, kept in
// the deal model. The table is the dealer and the referee: it deals from the
// deck source it is given, takes a seat's command only when that seat may
// give it now and the model finds it legal, and runs the flow of the game as
// the shared file does. Player 2 deals first and the dealer moves on with
// every deal; a deal passed by all grows the pool, which carries over; every
// finished trick waits for an OK from all three seats, and so does the score
// row of a played deal.
//
// No network and no Qt here: the server (GameServer.h) feeds it commands and
// sends each seat its state after every change, and the fuzz target drives
// it directly.

#include "Deal.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

enum class TTableStage {
    Waiting,   // fewer than three seats taken
    NewDeal,   // the dealer deals next
    InDeal,    // bidding, lay-away or a trick in play
    TrickDone, // a trick is finished and waits for the OK of every seat
    Over       // a seat left a running game: nothing more happens here
};

// One command of a seat.
struct TCommand {
    enum TKind : uint8_t { Deal, Bid, LayAway, Card, Ok };
    TKind Kind = Ok;
    TBid Choice = TBid::None;
    uint16_t First = 0;
    uint16_t Second = 0;
};

// One row of the score sheet: the deal's taker and the changes.
struct TScoreRow {
    int Taker = 0;
    int32_t TakerDelta = 0;
    int32_t DefenderDelta = 0;
    bool operator==(const TScoreRow&) const = default;
};

struct TTableSeat {
    bool Taken = false;
    std::string Name;
    bool Computer = false;
    bool Away = false; // the connection is lost, the seat is kept
};

// The moves a seat may make now.
struct TAllowedMoves {
    bool Deal = false;
    std::vector<TBid> Bids;
    bool LayAway = false;
    std::vector<uint16_t> Cards;
    bool Ok = false;
    bool Any() const { return Deal || !Bids.empty() || LayAway || !Cards.empty() || Ok; }
};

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
    // The seat is given up. Before the game begins the seat is free again;
    // once it runs, the game at this table is over, as a leave ends the game
    // of the shared file.
    void Leave(int seat);
    void SetAway(int seat, bool away);

    TAllowedMoves AllowedFor(int seat) const;

    TTableStage Stage() const { return CurrentStage; }
    const TTableSeat& Seat(int seat) const { return Seats.at(std::size_t(seat)); }
    int SeatsTaken() const;
    int Dealer() const { return DealerNo; }
    int Pool() const { return PoolUnits; }
    // The deal in play, or the last one until the next is dealt.
    const TDeal* Deal() const { return CurrentDeal ? &*CurrentDeal : nullptr; }
    // Deals dealt at this table so far; the deal in play is number DealsDealt().
    int DealsDealt() const { return DealCount; }
    bool Confirmed(int seat) const { return Confirms.at(std::size_t(seat)); }
    const std::vector<TScoreRow>& Rows() const { return ScoreRows; }
    int Total(int seat) const;
    // Who left the running game; 0 while it goes on.
    int LeftSeat() const { return Leaver; }
    // Grows with every change, so a watcher tells a new state from an old.
    uint64_t Version() const { return Changes; }

  private:
    std::string DealCommand(int seat);
    std::string MoveCommand(int seat, const TCommand& command);
    std::string OkCommand(int seat);
    void NextDeal();

    TDeckSource DeckSource;
    std::array<TTableSeat, 4> Seats{};
    TTableStage CurrentStage = TTableStage::Waiting;
    int DealerNo = 0;
    int PoolUnits = 0;
    std::optional<TDeal> CurrentDeal;
    int DealCount = 0;
    std::array<bool, 4> Confirms{};
    std::vector<TScoreRow> ScoreRows;
    int Leaver = 0;
    uint64_t Changes = 0;
};
