// The card tables as the game component shows them, and the settling of a
// trick into the record.

#include "GameCopies.h"
#include "game/Voru.h"

#include <gtest/gtest.h>
#include <map>

namespace {
// Strength does not follow points: jack 43 is worth 2 and ranks 10, while ace 2 is worth 11 and
// ranks 6. Each strength from 14 down to 1 occurs once, so two different trumps never tie.
const std::map<uint16_t, uint16_t> TrumpStrength = {
    {47, 14}, {45, 13}, {48, 12}, {46, 11}, {43, 10}, {41, 9}, {44, 8},
    {42, 7},  {2, 6},   {38, 5},  {50, 4},  {34, 3},  {30, 2}, {26, 1},
};
// The strength ranks a card only within its group: codes 1, 3 and 4 all have 4, so the group must
// be compared before the strength.
struct GroupCard {
    TCardClass group;
    uint16_t strength;
};
const std::map<uint16_t, GroupCard> PlainCards = {
    {1, {ccSpades, 4}}, {37, {ccSpades, 3}}, {49, {ccSpades, 2}}, {33, {ccSpades, 1}},
    {3, {ccClubs, 4}},  {39, {ccClubs, 3}},  {51, {ccClubs, 2}},  {35, {ccClubs, 1}},
    {4, {ccHearts, 4}}, {40, {ccHearts, 3}}, {52, {ccHearts, 2}}, {36, {ccHearts, 1}},
};

// Works from ranges of codes and not from CardPoints, so a wrong entry in that table shows up as a
// difference. A code outside the ranges, such as 34 or 60, gives 0.
uint16_t ExpectedPoints(int code) {
    if (code >= 1 && code <= 4) return 11;   // aces
    if (code >= 37 && code <= 40) return 10; // tens
    if (code >= 49 && code <= 52) return 4;  // kings
    if (code >= 45 && code <= 48) return 3;  // queens
    if (code >= 41 && code <= 44) return 2;  // jacks
    return 0;
}
} // namespace

TEST(CardRules, TrumpsStrengthsPointsAndClassOfEveryCode) {
    // The loop runs past both ends of the valid codes: for 0 and for 53 to 70 the functions must
    // answer no trump, ccNone, strength 0 and no points.
    for (int code = 0; code <= 70; ++code) {
        SCOPED_TRACE(code);
        const auto trump = TrumpStrength.find(uint16_t(code));
        const auto plain = PlainCards.find(uint16_t(code));
        const bool isTrump = trump != TrumpStrength.end();
        EXPECT_EQ(IsTrump(uint16_t(code)), isTrump);
        const uint16_t strength = isTrump                     ? trump->second
                                  : plain != PlainCards.end() ? plain->second.strength
                                                              : 0;
        EXPECT_EQ(StrengthOf(uint16_t(code)), strength);
        const TCardClass cls = isTrump                     ? ccTrump
                               : plain != PlainCards.end() ? plain->second.group
                                                           : ccNone;
        EXPECT_EQ(ClassOf(uint16_t(code)), cls);
        EXPECT_EQ(PointsOf(uint16_t(code)), code <= 52 ? ExpectedPoints(code) : 0);
        // The tables are indexed directly here, so they are asked only for real cards; the
        // functions above take codes out of range as well.
        if (code >= 1 && code <= 52) {
            EXPECT_EQ(CardStrength[code], strength);
            EXPECT_EQ(CardPoints[code], ExpectedPoints(code));
            EXPECT_EQ(TrumpSet[code], isTrump);
        }
    }
    EXPECT_FALSE(IsTrump(65535));
    EXPECT_EQ(PointsOf(65535), 0);
}

// The trumps carry 45 points: 12 in queens, 8 in jacks, and 11, 10 and 4 for ace, ten and king.
// The three plain groups carry 25 each, which makes 45 + 75 = 120.
TEST(CardRules, TheDeckCarries120Points) {
    int total = 0;
    for (const auto& [code, strength] : TrumpStrength)
        total += CardPoints[code];
    for (const auto& [code, card] : PlainCards)
        total += CardPoints[code];
    EXPECT_EQ(TrumpStrength.size() + PlainCards.size(), 26u);
    EXPECT_EQ(total, 120);
}

namespace {
struct TrickCase {
    const char* name;
    uint16_t leader;
    // Ordered by player number and not by order of play: with leader 3, cards[2] was played first.
    uint16_t cards[3]; // players 1, 2, 3
    uint16_t taker;
    uint16_t pool;
    bool solo;
    uint16_t defenderBefore;
    // Results
    uint16_t winner;
    uint16_t points;
    // Counted on top of the 10 points the test gives the taker beforehand; it can exceed the
    // trick's points when the pool rule applies.
    int takerGain;
    // Can fall below zero: with 0 points before, the pool rule takes one away and leaves -1.
    int defenderAfter; // signed
    uint16_t poolAfter;
    // Both stay false when the trick is worth no points, whoever wins it, as in the case of the
    // three nines.
    bool takerTrick, defenderTrick;
};
// GoogleTest finds this by the argument's type, so it has to stand in the namespace of TrickCase;
// a failed case is then shown by name.
void PrintTo(const TrickCase& c, std::ostream* os) {
    *os << c.name;
}

// clang-format off
const TrickCase TrickCases[] = {
    // leader, cards of players 1..3, taker, pool, solo, defenders' points before;
    // winner, trick points, taker's gain, defenders' points after (signed), pool after,
    // TakerTrick, DefenderTrick
    {"nine of diamonds beats a spades lead",
     1, {1, 37, 34}, 1, 0, false, 5, 3, 21, 0, 26, 0, false, true},
    {"other group never wins",
     1, {36, 52, 3}, 3, 0, false, 5, 2, 15, 0, 20, 0, false, true},
    {"queen of diamonds over jack of clubs",
     1, {42, 46, 43}, 2, 0, false, 5, 2, 7, 7, 5, 0, true, false},
    {"leader 3 keeps the trick",
     3, {36, 3, 52}, 1, 0, false, 5, 3, 15, 0, 20, 0, false, true},
    {"ace, ten and king of spades",
     1, {1, 37, 49}, 1, 0, false, 5, 1, 25, 25, 5, 0, true, false},
    {"three nines: no points, no flag, no pool",
     2, {33, 35, 36}, 2, 2, false, 5, 2, 0, 0, 5, 2, false, false},
    {"pool rule for the taker",
     1, {47, 1, 34}, 1, 2, false, 5, 1, 14, 16, 4, 1, true, false},
    {"no pool rule in a solo game",
     1, {47, 1, 34}, 1, 2, true, 5, 1, 14, 14, 5, 2, true, false},
    {"no pool rule for a defender",
     1, {47, 1, 34}, 2, 2, false, 5, 1, 14, 0, 19, 2, false, true},
    {"pool rule below zero reads -1",
     2, {36, 4, 40}, 2, 1, false, 0, 2, 21, 23, -1, 0, true, false},
    {"trump over plain, higher trump over that",
     1, {4, 26, 30}, 1, 0, false, 5, 3, 11, 0, 16, 0, false, true},
    {"a led-group card after a trump does not win",
     1, {36, 26, 4}, 1, 0, false, 5, 2, 11, 0, 16, 0, false, true},
    {"a card outside the groups led ranks as a heart",
     1, {5, 1, 36}, 1, 0, false, 5, 3, 11, 0, 16, 0, false, true},
    {"no card and an odd code count as nothing",
     1, {0, 60, 4}, 1, 0, false, 5, 3, 11, 0, 16, 0, false, true},
    {"a trick of odd codes",
     2, {60, 0, 65535}, 2, 1, false, 5, 2, 0, 0, 5, 1, false, false},
};
// clang-format on
} // namespace

class CloseTrickTest : public ::testing::TestWithParam<TrickCase> {};

// Settles one trick and compares both the copy and the file with the row. In the pool rule for the
// taker, cards 47, 1 and 34 give 3 + 11 + 0 = 14 points; the taker gains 14 + 2 = 16, the
// defenders drop from 5 to 4 and the pool from 2 to 1. A solo game, a trick without points or a
// win by the defenders leaves the pool alone.
TEST_P(CloseTrickTest, WinnerPointsAndSides) {
    const TrickCase& c = GetParam();
    GameFolder folder;
    auto copy = NewCopy(folder);
    TVoru& voru = *copy->Voru;
    voru.Join("Ann");
    TGameRecord trick = voru.Record();
    trick.Players = 3; // a game in progress
    trick.Leader = c.leader;
    trick.Active = c.leader;
    trick.Taker = c.taker;
    trick.Pool = c.pool;
    trick.TakerPoints = 10;
    trick.DefenderPoints = c.defenderBefore;
    trick.Solo = c.solo;
    // Cleared first, so a flag found set afterwards can only come from settling this trick.
    trick.TakerTrick = trick.DefenderTrick = 0;
    // Not zero on purpose of the check below: settling must bring the confirmations back to 0.
    trick.Confirms = 2;
    for (int p = 1; p <= 3; ++p)
        trick.Trick[p] = c.cards[p - 1];
    // Puts the prepared trick into the copy under its own player number, then into the file, so
    // both agree before CloseTrick starts from them.
    voru.HoldForTest(trick, voru.MyNumber());
    voru.WriteRecord();

    voru.CloseTrick();

    EXPECT_EQ(voru.Leader(), c.winner);
    EXPECT_EQ(voru.Active(), c.winner);
    // Entry 0 of the trick holds its points; the cards are in entries 1 to 3, by player.
    EXPECT_EQ(voru.Trick()[0], c.points);
    EXPECT_EQ(voru.TakerPoints(), 10 + c.takerGain);
    EXPECT_EQ(voru.SignedDefenderPoints(), c.defenderAfter);
    EXPECT_EQ(voru.Pool(), c.poolAfter);
    EXPECT_EQ(bool(voru.Record().TakerTrick), c.takerTrick);
    EXPECT_EQ(bool(voru.Record().DefenderTrick), c.defenderTrick);

    // The file holds the same settled trick, the cards still on the table.
    const TGameRecord rec = folder.Record();
    EXPECT_EQ(rec.Leader, c.winner);
    EXPECT_EQ(rec.Active, c.winner);
    EXPECT_EQ(rec.Trick[0], c.points);
    for (int p = 1; p <= 3; ++p)
        EXPECT_EQ(rec.Trick[p], c.cards[p - 1]);
    EXPECT_EQ(rec.TakerPoints, 10 + c.takerGain);
    // The cast reads the stored 16 bits as signed, so 65535 in the record compares equal to -1.
    EXPECT_EQ(int16_t(rec.DefenderPoints), c.defenderAfter);
    EXPECT_EQ(rec.Pool, c.poolAfter);
    EXPECT_EQ(rec.Confirms, 0);
    EXPECT_EQ(bool(rec.TakerTrick), c.takerTrick);
    EXPECT_EQ(bool(rec.DefenderTrick), c.defenderTrick);
    for (int n = 1; n <= 3; ++n)
        EXPECT_EQ(rec.Actions[n], actTrickDone);
}

// GoogleTest takes only letters, digits and underscores in a case's name and wants each name once,
// so two rows must still differ after blanks and punctuation are dropped.
INSTANTIATE_TEST_SUITE_P(Tricks, CloseTrickTest, ::testing::ValuesIn(TrickCases),
                         [](const auto& info) {
                             std::string name;
                             for (const char* p = info.param.name; *p; ++p)
                                 if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
                             return name;
                         });
