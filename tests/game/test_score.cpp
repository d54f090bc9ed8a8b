// ConfirmGame's reading of the score table, and the score sheet.

#include "GameCopies.h"
#include "game/ScoreSheet.h"
#include "game/Voru.h"

#include <gtest/gtest.h>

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
    GameFolder folder;
    auto copy = NewCopy(folder);
    TVoru& voru = *copy->Voru;
    voru.Join("Ann");
    TGameRecord played = voru.Record();
    played.Players = 3; // a game in progress
    played.TakerPoints = c.takerPoints;
    played.DefenderPoints = uint16_t(120 - c.takerPoints);
    played.TakerTrick = c.takerTrick;
    played.DefenderTrick = c.defenderTrick;
    played.Solo = c.solo;
    played.Taker = 1;
    played.Confirms = 0;
    voru.HoldForTest(played, voru.MyNumber());
    voru.SetActions(actIdle);
    voru.WriteRecord();
    // ConfirmGame reads the record first: what this copy held is not scored.
    TGameRecord stale = voru.Record();
    stale.TakerPoints = 0;
    voru.HoldForTest(stale, voru.MyNumber());

    int32_t taker = 99, defender = 99;
    voru.ConfirmGame(taker, defender);
    EXPECT_EQ(taker, c.taker);
    EXPECT_EQ(defender, c.defender);
    EXPECT_EQ(voru.TakerPoints(), c.takerPoints);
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

TEST(ScoreSheet, PostsToTheTakerAndBothDefenders) {
    TScoreSheet sheet;
    sheet.Post(2, 4, -2);  // player 2 took
    sheet.Post(3, -8, 4);  // player 3 took and lost
    sheet.Post(1, 12, -6); // player 1 won a solo
    EXPECT_EQ(sheet.Games(), 3);
    EXPECT_EQ(sheet.Scores, QStringList({"14", "2", "-16",   // totals
                                         "12", "-6", "-6",   // game 3
                                         "4", "4", "-8",     // game 2
                                         "-2", "4", "-2"})); // game 1
    EXPECT_EQ(sheet.Change(1, 2), 4);
    EXPECT_EQ(sheet.Change(3, 1), 12);
    for (int p = 1; p <= 3; ++p)
        EXPECT_EQ(sheet.Total(p), sheet.Change(1, p) + sheet.Change(2, p) + sheet.Change(3, p));
}
