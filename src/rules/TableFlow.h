#pragma once
// The flow of a table around its deals: who deals first and next, the end of
// a deal passed by all, the pool carried from deal to deal, the OK every seat
// gives a finished trick, the score row a played deal posts once all three
// confirmed its last trick, and the end of the game when a seat leaves.
//
// The deal itself is the deal model's (Deal.h); this model only says which
// deal comes when and what each seat may do between the moves of a deal. It
// knows nothing of names, connections or files: the table that owns the
// seats asks it what is allowed and tells it what happened.

#include "rules/Deal.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Player 2 deals the first deal of every game.
inline constexpr int FirstDealer = 2;

enum class TTableStage {
    Waiting,   // fewer than three seats taken
    NewDeal,   // the dealer deals next
    InDeal,    // bidding, lay-away or a trick in play
    TrickDone, // a trick is finished and waits for the OK of every seat
    Over       // a seat left a running game: nothing more happens here
};

// One row of the score sheet: the deal's taker and the changes.
struct TScoreRow {
    int Taker = 0;
    int32_t TakerDelta = 0;
    int32_t DefenderDelta = 0;
    bool operator==(const TScoreRow&) const = default;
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

class TTableFlow {
  public:
    // All three seats are taken: the first dealer deals next, with no pool.
    // A deal played apart from any table (the match runner's) begins with
    // its own dealer and pool.
    void Begin(int dealer = FirstDealer, int pool = 0);
    // seat leaves: a running game is over, and the first to leave is named.
    // Before the game begins nothing changes (the seat is simply free again).
    void Leave(int seat);

    // Why no command of any seat is taken now (before the game, after it);
    // empty while the game runs.
    std::string CommandRefusal() const;
    // Why seat may not deal now; empty when it may.
    std::string DealRefusal(int seat) const;
    // Deals deck when seat may deal now; else changes nothing and says why.
    std::string Deal(int seat, const TDeck& deck);
    // Why no bid, lay-away or card is taken now, whoever gives it; empty
    // while a deal waits for one.
    std::string MoveRefusal() const;
    // Applies a move of the deal in play when the stage and the deal allow
    // it; else changes nothing and says why.
    std::string Move(const TMove& move);
    // seat's OK of the finished trick, counted once; else changes nothing
    // and says why.
    std::string Ok(int seat);

    // -- A table kept in a record --
    //
    // The shared file holds the flow in its record (the dealer, the pool,
    // how many OKs a finished trick has had, but not whose) and may hold no
    // deal model at all: its codec knows the deal only as the record states
    // it. Such a copy takes the flow up where a record stands and tells it
    // what the record says happened; the flow says what follows, by the
    // same rules as above.

    // Takes up a running game at stage, with dealer dealing (or having
    // dealt) the deal in play and pool units in the pool. No deal model is
    // kept; the rows stay.
    void Resume(TTableStage stage, int dealer, int pool);
    // The deal in play was passed by all: the pool grows, the next player deals.
    void PassedByAll();
    // The deal in play finished a trick, its last when last: it waits for
    // every seat's OK.
    void TrickFinished(bool last);
    // The finished trick has had count OKs in all, whoever gave them (a
    // record does not say): three confirm it for every seat, and it ends as
    // the third named OK ends it. Fewer only count. A count above three is
    // no seat's OK and is not refused here; the copy that reads it judges it.
    std::string OksCounted(int count);
    // The OKs of the finished trick so far, named or counted.
    int OksCounted() const { return OkCount; }
    // The finished trick is the last of its deal (its third OK posts the
    // row and makes the next deal due).
    bool LastTrick() const { return LastTrickOfDeal; }

    TAllowedMoves AllowedFor(int seat) const;
    // The OKs still missing for the finished trick are the last of a played
    // deal: the third posts its row and the next deal is due.
    bool RowDueOnLastOk() const;

    TTableStage Stage() const { return CurrentStage; }
    int Dealer() const { return DealerNo; }
    int Pool() const { return PoolUnits; }
    // The deal in play, or the last one until the next is dealt.
    const TDeal* CurrentDeal() const { return DealInPlay ? &*DealInPlay : nullptr; }
    // Deals dealt so far; the deal in play is number DealsDealt().
    int DealsDealt() const { return DealCount; }
    bool Confirmed(int seat) const { return Confirms.at(std::size_t(seat)); }
    const std::vector<TScoreRow>& Rows() const { return ScoreRows; }
    int Total(int seat) const;
    // Who left the running game; 0 while it goes on.
    int LeftSeat() const { return Leaver; }

  private:
    void AllConfirmed();
    void PostRow();

    TTableStage CurrentStage = TTableStage::Waiting;
    int DealerNo = 0;
    int PoolUnits = 0;
    std::optional<TDeal> DealInPlay;
    int DealCount = 0;
    std::array<bool, 4> Confirms{};
    int OkCount = 0;
    bool LastTrickOfDeal = false;
    std::vector<TScoreRow> ScoreRows;
    int Leaver = 0;
};
