#pragma once
// The deal journal: what one copy knows of the deal in play, or of the last
// one until the next begins, as its player may know it. Its own hand as
// dealt, the talon when its player saw it (the taker), the bids, the two
// cards it laid away (the taker's copy only), every trick in order, the
// points of both sides and the score row. The seat (Seat.h) fills it from the
// deal model; a review of the last deal shows it.

#include "rules/SeatView.h"

#include <array>
#include <cstdint>
#include <vector>

struct TDealJournal {
    int Me = 0;
    int Dealer = 0;
    int Pool = 0;                // pool units when the deal was dealt
    int PoolLeft = 0;            // pool units after the tricks so far
    std::vector<uint16_t> Hand;  // as dealt
    std::vector<uint16_t> Talon; // empty unless this player took the deal
    std::array<TBid, 4> Bids{};
    int Taker = 0; // 0 while the bidding runs or when all passed
    bool Solo = false;
    bool AllPassed = false;
    std::vector<uint16_t> LaidAway; // empty unless this player took and laid away
    std::vector<TSeenTrick> Tricks;
    // The points of the taker and of the defenders so far.
    int TakerPoints = 0;
    int DefenderPoints = 0;
    // The score row, once all three have confirmed the last trick.
    bool Scored = false;
    int32_t TakerDelta = 0;
    int32_t DefenderDelta = 0;

    bool HasDeal() const { return Me != 0; }
    bool PlayFinished() const { return Tricks.size() == std::size_t(HandCards); }
};
