// A copy that leaves after a deal's last OK but before it hears the next deal
// (stopped by a signal at that moment, say) scores that deal as the two that
// stay do: its leave records all three OKs, so its own row is due too.

#include "PlayerProgram.h"
#include "TestSupport.h"
#include "player/HeadlessPlayer.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

TEST(LeaveAfterLastOk, TheLeaverScoresTheDealAllThreeConfirmed) {
    QTemporaryDir dir;
    QFile ini(dir.filePath("Voru.Ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write(CardSetText);
    ini.close();

    std::unique_ptr<THeadlessPlayer> players[4];
    bool ownLastOk = false;
    for (int p = 1; p <= 3; ++p) {
        auto voru = std::make_unique<TVoru>();
        voru->GameDir = dir.path();
        voru->PollInterval = 2;
        voru->WaitPause = 2;
        // Strong takes often, so a scored deal comes soon.
        players[p] =
            std::make_unique<THeadlessPlayer>(std::move(voru), MakeStrategy(TLevel::Strong, 40 + p),
                                              StandardCardSet(), TShuffleGenerator(p), 0);
        if (p == 1) {
            // Once player 1 has given the last OK of a played deal, its copy
            // stops polling: it will not hear the next deal.
            TVoru* game = players[1]->Game();
            TOnAction heard = game->OnAction;
            THeadlessPlayer* first = players[1].get();
            game->OnAction = [&ownLastOk, first, game, heard](QObject* sender, TAction action) {
                heard(sender, action);
                const TDeal* deal = first->Seat().Model();
                if (action != actTrickDone || !deal || deal->Phase() != TDealPhase::Done) return;
                ownLastOk = true;
                game->Timer()->stop();
            };
        }
        players[p]->Join(QString("P%1").arg(p));
    }
    ASSERT_TRUE(WaitFor([&] { return ownLastOk; }, 60000));
    TVoru* first = players[1]->Game();
    // The two others give theirs.
    ASSERT_TRUE(WaitFor(
        [&] {
            first->ReadRecord();
            return first->Record().Confirms >= 3;
        },
        30000));
    EXPECT_EQ(players[1]->Games(), 0);
    players[1]->Leave();
    ASSERT_TRUE(
        WaitFor([&] { return players[2]->Games() == 1 && players[3]->Games() == 1; }, 30000));
    EXPECT_EQ(players[1]->Games(), 1);
    for (int p = 1; p <= 3; ++p)
        EXPECT_EQ(players[p]->Violations(), 0) << players[p]->Problems().join("; ").toStdString();
    for (int q = 1; q <= 3; ++q) {
        EXPECT_EQ(players[1]->Sheet().Total(q), players[2]->Sheet().Total(q)) << q;
        EXPECT_EQ(players[1]->Sheet().Total(q), players[3]->Sheet().Total(q)) << q;
    }
}
