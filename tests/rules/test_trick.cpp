// Settling a trick as a pure function: winner, points, the side they count
// for, and the pool rule. No game, no file.

#include "rules/Trick.h"

#include <gtest/gtest.h>

namespace {
// Holds SettleTrick and the rule for legal cards to fixed examples. Each row gives a trick and its
// full settlement, which the parameterized test compares field by field; LegalCards and
// IsLegalCard are checked on one fixed hand.
struct SettleCase {
    const char* Name;
    int Leader;
    // Slot 0 stays 0, so a player's number is also the index of the card played.
    TTrickCards Cards; // slots 1..3 by player
    // A filled pool is not enough for the pool rule: the three nines row has a pool of 3 and the
    // taker winning, yet PoolUsed stays false.
    int Taker, Pool;
    bool Solo;
    // Results
    int Winner;
    // The cards' own points, untouched by the pool rule: with it 14 stays 14 while the gains
    // become 16 and -1.
    uint16_t Points;
    // Signed, since the pool rule can take a defender gain below zero.
    int TakerGain, DefenderGain;
    // Both trick flags are false when the trick has no points, even though it has a winner.
    bool TakerTrick, DefenderTrick, PoolUsed;
};

// clang-format off
const SettleCase SettleCases[] = {
    {"a trump beats a spades lead", 1, {0, 1, 37, 34}, 1, 0, false,
     3, 21, 0, 21, false, true, false},
    {"another group never wins", 3, {0, 3, 36, 52}, 2, 0, false,
     3, 15, 0, 15, false, true, false},
    {"the higher trump wins", 1, {0, 42, 46, 43}, 3, 0, false,
     2, 7, 0, 7, false, true, false},
    {"three spades make 25 points", 2, {0, 49, 1, 37}, 2, 0, false,
     2, 25, 25, 0, true, false, false},
    {"three nines: nothing counts, the leader wins", 2, {0, 33, 35, 36}, 2, 3, false,
     2, 0, 0, 0, false, false, false},
    {"the pool rule: two more for the taker, one less for the defenders", 1, {0, 38, 50, 33}, 1, 2,
     false, 1, 14, 16, -1, true, false, true},
    {"no pool rule in a solo game", 1, {0, 38, 50, 33}, 1, 2, true,
     1, 14, 14, 0, true, false, false},
    {"no pool rule for the defenders", 1, {0, 38, 50, 33}, 2, 2, false,
     1, 14, 0, 14, false, true, false},
};
// clang-format on

void PrintTo(const SettleCase& c, std::ostream* os) {
    *os << c.Name;
}
} // namespace

class SettleTrickTest : public ::testing::TestWithParam<SettleCase> {};

TEST_P(SettleTrickTest, WinnerPointsSidesAndPool) {
    const SettleCase& c = GetParam();
    const TTrickSettlement s = SettleTrick(c.Cards, c.Leader, c.Taker, c.Pool, c.Solo);
    EXPECT_EQ(s.Winner, c.Winner);
    // TrickWinner on its own must agree with the winner in the settlement.
    EXPECT_EQ(TrickWinner(c.Cards, c.Leader), c.Winner);
    EXPECT_EQ(s.Points, c.Points);
    EXPECT_EQ(s.TakerGain, c.TakerGain);
    EXPECT_EQ(s.DefenderGain, c.DefenderGain);
    EXPECT_EQ(s.TakerTrick, c.TakerTrick);
    EXPECT_EQ(s.DefenderTrick, c.DefenderTrick);
    EXPECT_EQ(s.PoolUsed, c.PoolUsed);
}

// Without a name generator the tests are numbered by row, so a row inserted in the middle
// renumbers those after it.
INSTANTIATE_TEST_SUITE_P(Tricks, SettleTrickTest, ::testing::ValuesIn(SettleCases));

TEST(LegalCards, FollowWhenTheHandCanElseAnyCard) {
    const std::vector<uint16_t> hand = {1, 37, 47, 4};
    // A lead of 0 means no card has been led yet.
    EXPECT_EQ(LegalCards(hand, 0), hand) << "the leader plays any card";
    EXPECT_EQ(LegalCards(hand, 33), (std::vector<uint16_t>{1, 37})) << "spades follow spades";
    EXPECT_EQ(LegalCards(hand, 26), (std::vector<uint16_t>{47})) << "a trump follows a trump";
    // Holding the trump 47 does not force it: a hand that cannot follow may play anything.
    EXPECT_EQ(LegalCards(hand, 35), hand) << "no club in hand: any card";
    EXPECT_TRUE(IsLegalCard(hand, 33, 37));
    // 47 is refused because 1 and 37 can follow the spades lead.
    EXPECT_FALSE(IsLegalCard(hand, 33, 47));
}
