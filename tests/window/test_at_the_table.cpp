// The window at a server's table as a player reads it: the last trick where
// its players sit, with its winner.

#include "OnlineTestSupport.h"

#include <set>

namespace {

class AtTheTable : public ::testing::Test {
  protected:
    TTestServer Server;
    QTemporaryDir Dir;
    CapturedErrors Errors;
    std::unique_ptr<TForm1> W;

    void SetUp() override {
        W = OnlineWindow(Dir);
        ASSERT_FALSE(SeatAtNewTable(*W, Server.Url).isEmpty());
        ASSERT_NO_FATAL_FAILURE(AddServerComputers(*W, 2));
    }
    void TearDown() override {
        EXPECT_TRUE(Errors.Messages.isEmpty()) << Errors.Messages.join('\n').toStdString();
    }
};

TEST_F(AtTheTable, TheLastTrickLiesWhereItsPlayersSitForEveryLeader) {
    TForm1& w = *W;
    std::set<int> leaders;
    // After this player's OK and before the next trick is finished, the
    // talon places show the newest finished trick of the view.
    auto check = [&] {
        if (w.MCard2->isHidden() || w.OkBtn->isVisible() || !w.Playing->HasDeal()) return;
        const TPlayerView view = w.Playing->View();
        if (view.Tricks.empty()) return;
        const TSeenTrick& trick = view.Tricks.back();
        const int me = w.Playing->Me();
        const int left = NextPlayer(uint16_t(me));
        const int right = NextPlayer(uint16_t(left));
        leaders.insert(trick.Leader);
        EXPECT_TRUE(ShowsFace(w.MCard1, trick.Cards[std::size_t(left)]))
            << "leader " << trick.Leader;
        EXPECT_TRUE(ShowsFace(w.MCard3, trick.Cards[std::size_t(right)]))
            << "leader " << trick.Leader;
        EXPECT_TRUE(ShowsFace(w.MCard2, trick.Cards[std::size_t(me)])) << "leader " << trick.Leader;
        EXPECT_EQ(w.LastTrickLabel->text(),
                  "Won by " +
                      (trick.Winner == me ? QString("you") : w.Playing->NameOf(trick.Winner)));
    };
    ASSERT_TRUE(PlayWindowUntil(w,
                                [&] {
                                    check();
                                    return leaders.size() == 3;
                                }))
        << "leaders seen: " << leaders.size();
}

} // namespace
