// The score table as a pure function: every row at its edges, in the
// ordinary and the solo columns.

#include "rules/Score.h"

#include <gtest/gtest.h>

// Cases sit on both sides of each row boundary, so a shifted limit fails: 30 still costs an
// ordinary taker 6, while 31 costs 4.
TEST(ScoreTable, EveryRowAtItsEdges) {
    struct Case {
        int working;
        bool solo;
        int taker, defender;
    };
    const Case cases[] = {
        {0, false, -6, 3},   {30, false, -6, 3},  {31, false, -4, 2},  {60, false, -4, 2},
        {61, false, 2, -1},  {90, false, 2, -1},  {91, false, 4, -2},  {121, false, 4, -2},
        {122, false, 4, -2}, {160, false, 4, -2}, {199, false, 4, -2}, {200, false, 6, -3},
        {500, false, -8, 4}, {0, true, -12, 6},   {30, true, -12, 6},  {31, true, -10, 5},
        {60, true, -10, 5},  {61, true, 8, -4},   {75, true, 8, -4},   {90, true, 8, -4},
        {91, true, 10, -5},  {121, true, 10, -5}, {122, true, 10, -5}, {199, true, 10, -5},
        {200, true, 12, -6}, {500, true, -14, 7},
    };
    for (const Case& c : cases) {
        // No case expects 99, so an output that ScoreFor leaves unwritten fails the checks below.
        int32_t taker = 99, defender = 99;
        ScoreFor(c.working, c.solo, taker, defender);
        EXPECT_EQ(taker, c.taker) << c.working << (c.solo ? " solo" : "");
        EXPECT_EQ(defender, c.defender) << c.working << (c.solo ? " solo" : "");
        // One taker plays two defenders, so the defender's change counts twice: solo at 500 gives
        // -14 + 2 * 7 = 0.
        EXPECT_EQ(taker + 2 * defender, 0) << c.working;
    }
}

// A side without a scoring trick replaces the points with 500 or 200, values ScoreFor gives rows
// of their own.
TEST(ScoreTable, WorkingValueOfTheFlags) {
    EXPECT_EQ(WorkingValue(75, true, true), 75);
    EXPECT_EQ(WorkingValue(75, false, true), 500) << "the taker won no trick with points";
    EXPECT_EQ(WorkingValue(75, true, false), 200) << "the defenders won none";
    EXPECT_EQ(WorkingValue(75, false, false), 200) << "the second test wins";
}
