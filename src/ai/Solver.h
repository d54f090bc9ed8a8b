#pragma once
// Exact search of a deal with every hand known: alpha-beta over the cards
// to the end of the deal, the taker maximising and the two defenders
// minimising the taker's score change as the score table gives it. A
// transposition table keyed by the position at each trick's start, and two
// cards that no live card separates and that carry the same points being
// tried only once, keep the search small.

#include "ai/CompactDeal.h"

#include <cstddef>
#include <cstdint>
#include <memory>

class TSolver {
  public:
    // A table of 2^tableBits stored positions.
    explicit TSolver(int tableBits = 18);

    // Forgets all stored positions; positions of one decision share them.
    void Clear();
    // Gives the memory of the stored positions back to the system at once
    // (a decision's search memory is its own, not the player's for life);
    // the next search takes it anew, and finds the same as it would have.
    void Release();

    // A search that would visit more positions than Nodes() reaches at
    // limit stops, and Aborted() tells its value is of no use. Counting
    // positions rather than time keeps every result repeatable.
    void SetLimit(uint64_t limit) {
        Limit = limit;
        Stopped = false;
    }
    bool Aborted() const { return Stopped; }

    // The taker's score change with best play of all sides from here.
    int Value(const TCompactDeal& deal);
    // Whether the taker's score change with best play reaches target: one
    // search with a window of one value, cheaper than the value itself.
    bool Reaches(const TCompactDeal& deal, int target);
    // The same after the seat to move plays card.
    int ValueAfter(const TCompactDeal& deal, int card);
    // The same, its search begun at guess, an outcome likely to be the
    // value (a like card's, the same card's in a like deal): a right guess
    // is confirmed by two searches of a window of one value, where halving
    // the outcomes takes two or three; a wrong one costs a search more.
    int ValueAfter(const TCompactDeal& deal, int card, int guess);

    // The taker's card points at the end (with the pool rule's extra points)
    // after the seat to move plays card, with both sides playing for points
    // alone: what breaks a tie of score changes. Searched without the
    // table, so only for the last few tricks.
    int PointsAfter(const TCompactDeal& deal, int card);

    // The best card of the seat to move and its value; of equal cards the
    // first in deck order.
    int BestCard(const TCompactDeal& deal, int& value);

    // Positions visited since construction.
    uint64_t Nodes() const { return NodeCount; }

  private:
    static constexpr int NoGuess = -1000;

    struct TEntry {
        uint64_t Key1 = 0;
        uint64_t Key2 = 0; // 0: empty
        int8_t Lower = 0;
        int8_t Upper = 0;
        int8_t BestCard = -1;
        uint16_t Generation = 0;
    };

    // The table's memory is mapped from the system, not taken from the
    // allocator: it comes zeroed (every entry empty) page by page as the
    // search touches it, and goes back whole when released.
    struct TUnmap {
        std::size_t Bytes = 0;
        void operator()(void* table) const;
    };
    void MapTable();

    int Solve(int guess = NoGuess);
    int Search(int alpha, int beta);
    int SearchPoints(int alpha, int beta);

    TCompactDeal Pos;
    std::unique_ptr<TEntry[], TUnmap> Table;
    uint64_t TableMask;
    uint64_t NodeCount = 0;
    uint64_t Limit = UINT64_MAX;
    bool Stopped = false;
    uint16_t Generation = 1; // entries of older generations are empty
};
