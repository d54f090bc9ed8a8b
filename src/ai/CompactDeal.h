#pragma once
// A deal in play as the search sees it: three hands as card masks, the trick
// on the table, and what decides the score (the taker's points, whether
// each side has won a trick that carried points, the pool, solo). Playing a
// card and taking it back are a few bit operations, so the search can walk
// millions of positions; the rules are those of the rules library (a test
// holds the two together on every trick and every score).

#include "ai/CompactCards.h"

#include <array>
#include <cstdint>

struct TCompactDeal {
    std::array<TCardMask, 3> Hands{};        // by seat: player p sits in seat p - 1
    int Leader = 0;                          // seat that leads the trick on the table
    std::array<int8_t, 3> Table{-1, -1, -1}; // card indices in playing order
    int OnTable = 0;
    int Taker = 0; // seat
    bool Solo = false;
    int Pool = 0;        // pool units now
    int TakerPoints = 0; // laid-away cards, tricks and the pool rule's extra points
    bool TakerTrick = false;
    bool DefenderTrick = false;

    int ToMove() const { return (Leader + OnTable) % 3; }
    bool Finished() const { return OnTable == 0 && (Hands[0] | Hands[1] | Hands[2]) == 0; }

    // The cards the seat to move may play: those of the led class, or the
    // whole hand when it holds none.
    TCardMask LegalMoves() const {
        const TCardMask hand = Hands[ToMove()];
        if (OnTable == 0) return hand;
        const TCardMask follow = hand & ClassMaskOfIndex(Table[0]);
        return follow ? follow : hand;
    }

    // What Play changes, so Undo can restore it.
    struct TUndo {
        int Card;
        int Leader;
        int Pool;
        int TakerPoints;
        bool TakerTrick;
        bool DefenderTrick;
        std::array<int8_t, 3> Table; // the trick's cards, which a later trick overwrites
    };

    // Plays card (an index of a legal card) for the seat to move; the third
    // card settles the trick.
    TUndo Play(int card) {
        TUndo undo{card, Leader, Pool, TakerPoints, TakerTrick, DefenderTrick, Table};
        undo.Table[OnTable] = int8_t(card);
        Hands[ToMove()] &= ~(TCardMask(1) << card);
        Table[OnTable++] = int8_t(card);
        if (OnTable == 3) Settle();
        return undo;
    }

    void Undo(const TUndo& undo) {
        if (OnTable == 0) {
            OnTable = 3;
            Leader = undo.Leader;
            Pool = undo.Pool;
            TakerPoints = undo.TakerPoints;
            TakerTrick = undo.TakerTrick;
            DefenderTrick = undo.DefenderTrick;
            Table = undo.Table;
        }
        --OnTable;
        Hands[ToMove()] |= TCardMask(1) << undo.Card;
        Table[OnTable] = -1;
    }

    // The taker's score change when the deal ends as it stands.
    int TakerScore() const { return ScoreOf(TakerPoints, TakerTrick, DefenderTrick, Solo); }
    // The taker's score change for an end of these points and flags.
    static int ScoreOf(int takerPoints, bool takerTrick, bool defenderTrick, bool solo);

  private:
    void Settle() {
        const int winner = (Leader + CompactTrickWinner(Table[0], Table[1], Table[2])) % 3;
        const int points =
            PointsOfIndex(Table[0]) + PointsOfIndex(Table[1]) + PointsOfIndex(Table[2]);
        if (winner == Taker) {
            TakerPoints += points;
            if (points != 0) {
                TakerTrick = true;
                if (Pool != 0 && !Solo) {
                    TakerPoints += 2;
                    --Pool;
                }
            }
        } else if (points != 0) {
            DefenderTrick = true;
        }
        Leader = winner;
        OnTable = 0;
    }
};
