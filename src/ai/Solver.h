#pragma once
// Exact search of a deal with every hand known: alpha-beta over the cards
// to the end of the deal, the taker maximising and the two defenders
// minimising the taker's score change as the score table gives it. A
// transposition table keyed by the position at each trick's start, and two
// cards that no live card separates and that carry the same points being
// tried only once, keep the search small.

#include "CompactDeal.h"

#include <cstdint>
#include <vector>

class TSolver {
  public:
    // A table of 2^tableBits stored positions.
    explicit TSolver(int tableBits = 18);

    // Forgets all stored positions; positions of one decision share them.
    void Clear();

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
    struct TEntry {
        uint64_t Key1 = 0;
        uint64_t Key2 = 0; // 0: empty
        int8_t Lower = 0;
        int8_t Upper = 0;
        int8_t BestCard = -1;
        uint16_t Generation = 0;
    };

    int Solve();
    int Search(int alpha, int beta);
    int SearchPoints(int alpha, int beta);

    TCompactDeal Pos;
    std::vector<TEntry> Table;
    uint64_t TableMask;
    uint64_t NodeCount = 0;
    uint64_t Limit = UINT64_MAX;
    bool Stopped = false;
    uint16_t Generation = 1; // entries of older generations are empty
};
