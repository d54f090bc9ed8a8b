// The score table and ConfirmGame's reading of it.

#include "GameFolder.h"
#include "Voru.h"

#include <gtest/gtest.h>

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
        int32_t taker = 99, defender = 99;
        ScoreFor(c.working, c.solo, taker, defender);
        EXPECT_EQ(taker, c.taker) << c.working << (c.solo ? " solo" : "");
        EXPECT_EQ(defender, c.defender) << c.working << (c.solo ? " solo" : "");
        EXPECT_EQ(taker + 2 * defender, 0) << c.working;
    }
}

namespace {
struct GameCase {
    uint16_t takerPoints;
    bool takerTrick, defenderTrick, solo;
    int taker, defender;
};
void PrintTo(const GameCase& c, std::ostream* os) {
    *os << c.takerPoints << " points" << (c.takerTrick ? "" : ", no taker trick")
        << (c.defenderTrick ? "" : ", no defender trick") << (c.solo ? ", solo" : "");
}
} // namespace

class ConfirmGameTest : public ::testing::TestWithParam<GameCase> {};

TEST_P(ConfirmGameTest, ScoresAndKeepsTheRealPoints) {
    const GameCase& c = GetParam();
    TGameFolder folder;
    auto copy = folder.NewCopy();
    TVoru& voru = *copy->Voru;
    voru.Join("Ann");
    voru.Rec.Players = 3; // a game in progress
    voru.Rec.TakerPoints = c.takerPoints;
    voru.Rec.DefenderPoints = uint16_t(120 - c.takerPoints);
    voru.Rec.TakerTrick = c.takerTrick;
    voru.Rec.DefenderTrick = c.defenderTrick;
    voru.Rec.Solo = c.solo;
    voru.Rec.Taker = 1;
    voru.Rec.Confirms = 0;
    voru.SetActions(actIdle);
    voru.WriteRecord();
    voru.TakerPoints = 0; // ConfirmGame reads the record first

    int32_t taker = 99, defender = 99;
    voru.ConfirmGame(taker, defender);
    EXPECT_EQ(taker, c.taker);
    EXPECT_EQ(defender, c.defender);
    EXPECT_EQ(voru.TakerPoints, c.takerPoints);
    const TGameRecord rec = folder.Record();
    EXPECT_EQ(rec.TakerPoints, c.takerPoints);
    EXPECT_EQ(rec.Confirms, 1);
    for (int n = 1; n <= 3; ++n)
        EXPECT_EQ(rec.Actions[n], actIdle); // nothing posted yet
}

INSTANTIATE_TEST_SUITE_P(
    Outcomes, ConfirmGameTest,
    ::testing::Values(
        GameCase{30, true, true, false, -6, 3}, GameCase{61, true, true, false, 2, -1},
        GameCase{75, true, true, true, 8, -4},
        // The working value above 121 that only the pool rule gives.
        GameCase{130, true, true, false, 4, -2},
        // The defenders won no trick with points, whatever the points.
        GameCase{40, true, false, false, 6, -3}, GameCase{40, true, false, true, 12, -6},
        // The taker won no trick with points, whatever was laid away.
        GameCase{100, false, true, false, -8, 4}, GameCase{100, false, true, true, -14, 7},
        // Neither side: the second test wins.
        GameCase{0, false, false, false, 6, -3}, GameCase{0, false, false, true, 12, -6}));
