// The deal model and the shared file are two ways to play the same game: the
// deals that three headless players played through a game file, played again
// through the model alone by the same strategies, give the same bids, tricks,
// points and score rows.

#include "PlayerProgram.h"
#include "TestSupport.h"
#include "ai/PlayDeal.h"
#include "player/HeadlessPlayer.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// One deal as player 1's copy saw it played through the file.
struct TPlayedDeal {
    TDeck Deck{};
    int Dealer = 0;
    int Pool = 0;
    std::array<TBid, 4> Bids{};
    std::vector<TSeenTrick> Tricks;
    int TakerPoints = 0;
    int DefenderPoints = 0;
    int Taker = 0;
    int32_t TakerDelta = 0;
    int32_t DefenderDelta = 0;
};

const TLevel Levels[4] = {TLevel::Random, TLevel::Strong, TLevel::Normal, TLevel::Easy};

uint64_t StrategySeed(int player) {
    return 100 + uint64_t(player);
}

} // namespace

TEST(ModelAndFile, TheSameDealsPlayTheSameThroughTheModelAsThroughTheFile) {
    QTemporaryDir dir;
    QFile ini(dir.filePath("Voru.Ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write(CardSetText);
    ini.close();

    constexpr int Games = 4;
    std::unique_ptr<THeadlessPlayer> players[4];
    std::vector<TPlayedDeal> deals;
    for (int p = 1; p <= 3; ++p) {
        auto voru = std::make_unique<TVoru>();
        voru->GameDir = dir.path();
        voru->PollInterval = 2;
        voru->WaitPause = 2;
        players[p] = std::make_unique<THeadlessPlayer>(
            std::move(voru), MakeStrategy(Levels[p], StrategySeed(p)), StandardCardSet(),
            TShuffleGenerator(p), Games);
        if (p == 1) {
            // Each deal of player 1's copy, once it is over: passed by all, or scored.
            TVoru* game = players[1]->Game();
            TOnAction heard = game->OnAction;
            THeadlessPlayer* first = players[1].get();
            game->OnAction = [&deals, first, heard](QObject* sender, TAction action) {
                heard(sender, action);
                const TDeal* deal = first->Seat().Model();
                if (!deal || deal->Phase() != TDealPhase::Done) return;
                if (!deal->AllPassed() && !first->Journal().Scored) return;
                if (!deals.empty() && deals.back().Deck == deal->Deck()) return;
                const TDealJournal& j = first->Journal();
                deals.push_back({deal->Deck(), deal->Dealer(), deal->PoolAtStart(), deal->Bids(),
                                 deal->Tricks(), deal->TakerPoints(), deal->DefenderPoints(),
                                 deal->Taker(), j.TakerDelta, j.DefenderDelta});
            };
        }
        players[p]->Join(QString("P%1").arg(p));
        ASSERT_EQ(players[p]->Game()->MyNumber(), p);
    }
    ASSERT_TRUE(WaitFor(
        [&] {
            return players[1]->Games() == Games && players[2]->Games() == Games &&
                   players[3]->Games() == Games;
        },
        60000));
    ASSERT_GE(deals.size(), std::size_t(Games));
    for (int p = 1; p <= 3; ++p)
        EXPECT_EQ(players[p]->Violations(), 0) << players[p]->Problems().join("; ").toStdString();

    // The same strategies, seeded alike, play the same deals through the model.
    std::unique_ptr<TStrategy> strategies[4];
    for (int p = 1; p <= 3; ++p)
        strategies[p] = MakeStrategy(Levels[p], StrategySeed(p));
    const std::array<TStrategy*, 4> table{nullptr, strategies[1].get(), strategies[2].get(),
                                          strategies[3].get()};
    for (std::size_t n = 0; n < deals.size(); ++n) {
        SCOPED_TRACE(n);
        const TPlayedDeal& played = deals[n];
        TDeal deal(played.Deck, played.Dealer, played.Pool);
        PlayDeal(deal, table);
        EXPECT_EQ(deal.Bids(), played.Bids);
        EXPECT_EQ(deal.Taker(), played.Taker);
        EXPECT_EQ(deal.Tricks(), played.Tricks);
        EXPECT_EQ(deal.TakerPoints(), played.TakerPoints);
        EXPECT_EQ(deal.DefenderPoints(), played.DefenderPoints);
        if (played.Taker != 0) {
            const TDealResult result = deal.Result();
            EXPECT_EQ(result.Change.Taker, played.TakerDelta);
            EXPECT_EQ(result.Change.Defender, played.DefenderDelta);
        }
    }
}
