#pragma once
// One deal from the shuffled deck to the score, as plain state: the bidding,
// the lay-away, eight tricks and the score table, all through the rules
// library. It builds each player's view from that player's own knowledge
// only, so strategies can play whole deals without any game file: the match
// runner and the tests play through it.

#include "Deck.h"
#include "SeatView.h"
#include "Score.h"
#include "Strategy.h"

#include <array>
#include <cstdint>
#include <random>
#include <vector>


enum class TDealPhase { Bidding, LayAway, Play, Done };

class TDealState {
  public:
    // The deal of deck (dealing order: player p holds positions 8(p-1)+1..8p,
    // the talon the last two) with the given dealer and pool units.
    TDealState(const TDeck& deck, int dealer, int pool);

    TDealPhase Phase() const { return CurrentPhase; }
    // The player whose choice it is (bid, lay-away or card); 0 when done.
    int ToMove() const;

    // The moves of the player ToMove(); each throws std::logic_error when the
    // move is not allowed now.
    void ApplyBid(TBid bid);
    void ApplyLayAway(uint16_t first, uint16_t second);
    void ApplyCard(uint16_t card);

    // What player (1..3) may know now, and nothing more.
    TPlayerView ViewFor(int player) const;

    const TDeck& Deck() const { return DealtDeck; }
    int Dealer() const { return DealerNo; }
    int Taker() const { return TakerNo; }
    bool Solo() const { return IsSolo; }
    bool AllPassed() const { return CurrentPhase == TDealPhase::Done && TakerNo == 0; }
    int PoolNow() const { return Pool; }
    int TakerPoints() const { return TakerPts; }
    int DefenderPoints() const { return DefenderPts; }
    const std::vector<uint16_t>& Hand(int player) const { return Hands[player]; }
    const std::vector<TSeenTrick>& Tricks() const { return Finished; }

    // The score change of player (1..3) once the deal is done: nothing when
    // all passed.
    int ScoreChange(int player) const;

  private:
    void CloseTrick();

    TDeck DealtDeck;
    int DealerNo;
    int PoolAtStart;
    int Pool;
    TDealPhase CurrentPhase = TDealPhase::Bidding;
    int Chooser;
    std::array<TBid, 4> Bids{};
    int TakerNo = 0;
    bool IsSolo = false;
    std::array<std::vector<uint16_t>, 4> Hands;
    std::vector<uint16_t> Talon;
    std::vector<uint16_t> LaidAway;
    std::vector<TSeenTrick> Finished;
    int Leader = 0;
    int Active = 0;
    TTrickCards Trick{};
    int TakerPts = 0;
    int DefenderPts = 0;
    bool TakerTrick = false;
    bool DefenderTrick = false;
};


// Plays a whole deal with one strategy per player (slot 0 unused), checking
// every answer against the rules; an illegal answer throws std::logic_error.
void PlayDeal(TDealState& deal, const std::array<TStrategy*, 4>& strategies);
