// A posting waits until every other present copy has taken up the action
// before it, so no copy misses a step; it is written by the posting copy's own
// poll, bounded in time, and no second posting is made while one waits.

#include "ThreeCopies.h"
#include "game/Voru.h"

#include <QTimer>
#include <gtest/gtest.h>

namespace {
class PostingTest : public TThreeCopies {
  protected:
    void SetUp() override {
        JoinThree();
        ASSERT_TRUE(WaitFor([&] {
            for (auto& c : Copies)
                if (!c->HasHeard(actNewDeal)) return false;
            return true;
        }));
        // Player 2 deals; player 1 is slow to take the deal up.
        P(1)->Timer()->stop();
        P(2)->Deal(StandardDeck);
        ASSERT_TRUE(WaitFor([&] { return P(3).HasHeard(actDealt); }));
        ASSERT_EQ(Folder.Record().Actions[1], actDealt);
    }
};
} // namespace

TEST_F(PostingTest, WaitsForASlowCopyAndPostsOnce) {
    P(3)->Take(false); // player 3 chooses first
    EXPECT_TRUE(P(3)->PostingWaits());
    // Given again, and another command besides: neither is a second posting.
    P(3)->Take(false);
    P(3)->Pass();
    ASSERT_TRUE(TicksPass(*P(3).Voru, 3));
    EXPECT_EQ(Folder.Record().Actions[2], actIdle) << "player 2 took the deal up";
    EXPECT_EQ(Folder.Record().Actions[1], actDealt);

    P(1)->Timer()->start();
    ASSERT_TRUE(WaitFor([&] {
        for (auto& c : Copies)
            if (!c->HasHeard(actTaken)) return false;
        return true;
    }));
    EXPECT_FALSE(P(3)->PostingWaits());
    ASSERT_TRUE(AllSettled(Folder, {&P(1), &P(2), &P(3)}));
    for (auto& c : Copies) {
        EXPECT_EQ(c->Count(actDealt), 1) << "the slow copy heard the deal too";
        EXPECT_EQ(c->Count(actTaken), 1);
        EXPECT_EQ(c->Count(actNextChoice), 0);
    }
    EXPECT_EQ(Folder.Record().Taker, 3);
}

TEST_F(PostingTest, AHungCopyHoldsThePostingOnlyForTheBound) {
    P(3)->PostWait = 200;
    P(3)->Pass();
    EXPECT_TRUE(P(3)->PostingWaits());
    ASSERT_TRUE(WaitFor([&] { return P(2).HasHeard(actNextChoice); }));
    EXPECT_FALSE(P(3)->PostingWaits());
    EXPECT_EQ(Folder.Record().Active, 1);
    P(1)->Timer()->start();
    ASSERT_TRUE(WaitFor([&] { return P(1).HasHeard(actNextChoice); }));
    EXPECT_FALSE(P(1).HasHeard(actDealt)) << "the hung copy missed the deal";
}
