// The search against a plain enumeration of every way to play small end
// positions (the last two or three tricks), written on the rules library
// alone: the same value, and the same best card; the same answer to "does
// the value reach this?", and the same card points when both sides play for
// points alone.

#include "DealHelpers.h"
#include "ai/CompactDeal.h"
#include "ai/Solver.h"
#include "rules/Score.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

struct TPlainPosition {
    std::array<std::vector<uint16_t>, 4> Hands; // by player
    TTrickCards Trick{};
    int Leader = 1;
    int ToMove = 1;
    int Taker = 1;
    bool Solo = false;
    int Pool = 0;
    int TakerPoints = 0;
    bool TakerTrick = false;
    bool DefenderTrick = false;
};

// What the enumeration plays for: the score change, or the taker's points.
enum class TGoal { Score, Points };

int Enumerate(const TPlainPosition& pos, TGoal goal = TGoal::Score);

int After(const TPlainPosition& pos, uint16_t card, TGoal goal = TGoal::Score) {
    TPlainPosition next = pos;
    std::vector<uint16_t>& hand = next.Hands[pos.ToMove];
    hand.erase(std::find(hand.begin(), hand.end(), card));
    next.Trick[pos.ToMove] = card;
    next.ToMove = NextPlayer(uint16_t(pos.ToMove));
    if (next.ToMove == pos.Leader) {
        const TTrickSettlement s =
            SettleTrick(next.Trick, pos.Leader, pos.Taker, pos.Pool, pos.Solo);
        next.TakerPoints += s.TakerGain;
        next.TakerTrick = next.TakerTrick || s.TakerTrick;
        next.DefenderTrick = next.DefenderTrick || s.DefenderTrick;
        if (s.PoolUsed) --next.Pool;
        next.Trick = {};
        next.Leader = next.ToMove = s.Winner;
    }
    return Enumerate(next, goal);
}

int Enumerate(const TPlainPosition& pos, TGoal goal) {
    if (pos.Hands[pos.ToMove].empty() && goal == TGoal::Points) return pos.TakerPoints;
    if (pos.Hands[pos.ToMove].empty())
        return ScoreFor(WorkingValue(pos.TakerPoints, pos.TakerTrick, pos.DefenderTrick), pos.Solo)
            .Taker;
    const bool taker = pos.ToMove == pos.Taker;
    int best = taker ? -1000 : 1000;
    for (uint16_t card : LegalCards(pos.Hands[pos.ToMove], pos.Trick[pos.Leader])) {
        const int value = After(pos, card, goal);
        best = taker ? std::max(best, value) : std::min(best, value);
    }
    return best;
}

// The best card of the player to move: of equal values the first in deck
// order, the order the search breaks ties in too.
uint16_t BestCardOf(const TPlainPosition& pos, int& value) {
    std::vector<uint16_t> legal = LegalCards(pos.Hands[pos.ToMove], pos.Trick[pos.Leader]);
    std::sort(legal.begin(), legal.end(),
              [](uint16_t a, uint16_t b) { return IndexOfCode(a) < IndexOfCode(b); });
    const bool taker = pos.ToMove == pos.Taker;
    uint16_t best = 0;
    for (uint16_t card : legal) {
        const int v = After(pos, card);
        if (best == 0 || (taker ? v > value : v < value)) {
            best = card;
            value = v;
        }
    }
    return best;
}

TCompactDeal CompactOf(const TPlainPosition& pos) {
    TCompactDeal deal;
    for (int p = 1; p <= 3; ++p)
        MaskOfCodes(pos.Hands[p], deal.Hands[p - 1]);
    deal.Leader = pos.Leader - 1;
    for (int i = 0; i < 3; ++i) {
        const uint16_t card = pos.Trick[(pos.Leader - 1 + i) % 3 + 1];
        if (card == 0) break;
        deal.Table[i] = int8_t(IndexOfCode(card));
        ++deal.OnTable;
    }
    deal.Taker = pos.Taker - 1;
    deal.Solo = pos.Solo;
    deal.Pool = pos.Pool;
    deal.TakerPoints = pos.TakerPoints;
    deal.TakerTrick = pos.TakerTrick;
    deal.DefenderTrick = pos.DefenderTrick;
    return deal;
}

// End positions from random deals: two or three cards a hand, any leader
// and taker, with and without pool and solo, some points and flags already
// won, and up to two cards already on the table.
TPlainPosition RandomEnd(uint64_t seed) {
    std::mt19937_64 gen(seed);
    const TDeck deck = ShuffledDeck(gen);
    TPlainPosition pos;
    const int cards = 2 + int(seed % 2);
    for (int p = 1; p <= 3; ++p)
        pos.Hands[p].assign(deck.begin() + cards * (p - 1), deck.begin() + cards * p);
    pos.Leader = pos.ToMove = int(gen() % 3) + 1;
    pos.Taker = int(gen() % 3) + 1;
    pos.Solo = gen() % 4 == 0;
    pos.Pool = int(gen() % 3);
    pos.TakerPoints = int(gen() % 100);
    pos.TakerTrick = gen() % 2;
    pos.DefenderTrick = gen() % 2;
    const int onTable = int(gen() % 3);
    for (int i = 0; i < onTable; ++i) {
        const std::vector<uint16_t> legal =
            LegalCards(pos.Hands[pos.ToMove], pos.Trick[pos.Leader]);
        const uint16_t card = legal[gen() % legal.size()];
        std::vector<uint16_t>& hand = pos.Hands[pos.ToMove];
        hand.erase(std::find(hand.begin(), hand.end(), card));
        pos.Trick[pos.ToMove] = card;
        pos.ToMove = NextPlayer(uint16_t(pos.ToMove));
    }
    return pos;
}

TEST(Solver, EqualsPlainEnumerationOnSmallEndPositions) {
    TSolver solver;
    for (uint64_t seed = 1; seed <= 400; ++seed) {
        const TPlainPosition pos = RandomEnd(seed);
        const TCompactDeal deal = CompactOf(pos);
        solver.Clear();
        ASSERT_EQ(solver.Value(deal), Enumerate(pos)) << "seed " << seed;

        int plainValue = 0;
        const uint16_t plainCard = BestCardOf(pos, plainValue);
        int value = 0;
        const int card = solver.BestCard(deal, value);
        EXPECT_EQ(value, plainValue) << "seed " << seed;
        EXPECT_EQ(CodeOfIndex(card), plainCard) << "seed " << seed;
    }
}

TEST(Solver, ReachesAndPointsEqualPlainEnumeration) {
    TSolver solver;
    for (uint64_t seed = 1; seed <= 200; ++seed) {
        const TPlainPosition pos = RandomEnd(seed);
        const TCompactDeal deal = CompactOf(pos);
        const int value = Enumerate(pos);
        for (int target : {-10, -6, -4, 2, 4, 6, 10}) {
            solver.Clear();
            EXPECT_EQ(solver.Reaches(deal, target), value >= target)
                << "seed " << seed << " target " << target;
        }
        for (uint16_t card : LegalCards(pos.Hands[pos.ToMove], pos.Trick[pos.Leader]))
            EXPECT_EQ(solver.PointsAfter(deal, IndexOfCode(card)), After(pos, card, TGoal::Points))
                << "seed " << seed << " card " << card;
    }
}

// A search begun from a guess finds the same value whatever the guess: the
// right one, one an outcome away, one far off, or none of the outcomes.
TEST(Solver, ValueFromAnyGuessEqualsPlainEnumeration) {
    TSolver solver;
    for (uint64_t seed = 1; seed <= 150; ++seed) {
        const TPlainPosition pos = RandomEnd(seed);
        const TCompactDeal deal = CompactOf(pos);
        solver.Clear();
        for (uint16_t card : LegalCards(pos.Hands[pos.ToMove], pos.Trick[pos.Leader])) {
            const int value = After(pos, card);
            for (int guess : {-20, -14, -12, -10, -8, -6, -4, -1, 2, 4, 6, 8, 10, 12, 30})
                EXPECT_EQ(solver.ValueAfter(deal, IndexOfCode(card), guess), value)
                    << "seed " << seed << " card " << card << " guess " << guess;
        }
    }
}

// The bid reads solo off the search of taking when there is no pool, and
// asks solo only of deals taking wins when there is: without the pool both
// win the same deals and solo's value is taking's moved 6 away from zero;
// with it taking wins every deal solo wins, and where taking loses solo
// loses at least 6 more.
TEST(Solver, SoloWinsWhatTakingWinsWithoutThePoolAndNoMoreWithIt) {
    TSolver solver;
    for (uint64_t seed = 1; seed <= 200; ++seed) {
        TPlainPosition pos = RandomEnd(seed);
        pos.Solo = false;
        TPlainPosition solo = pos;
        solo.Solo = true;
        const int takeValue = Enumerate(pos), soloValue = Enumerate(solo);
        const bool takeWins = takeValue > 0;
        const bool soloWins = soloValue > 0;
        if (pos.Pool == 0) {
            EXPECT_EQ(soloWins, takeWins) << "seed " << seed;
            EXPECT_EQ(soloValue, takeValue + (takeWins ? 6 : -6)) << "seed " << seed;
        } else {
            EXPECT_TRUE(takeWins || !soloWins) << "seed " << seed;
            if (!takeWins) {
                EXPECT_LE(soloValue, takeValue - 6) << "seed " << seed;
            }
        }
        solver.Clear();
        EXPECT_EQ(solver.Reaches(CompactOf(solo), 1), soloWins) << "seed " << seed;
    }
}

} // namespace
