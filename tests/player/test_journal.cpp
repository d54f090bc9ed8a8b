// Three headless players in this process on one game file play whole deals;
// each keeps a deal journal from what it hears and gives its strategy only the
// seat's view of the deal model. The journals are checked
// against each other and against the rules, and every view against what its
// player may know.

#include "PlayerProgram.h"
#include "TestSupport.h"
#include "ai/RandomStrategy.h"
#include "player/HeadlessPlayer.h"

#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>
#include <set>

namespace {

// A view as the strategy got it, with the cards its player held at that
// moment (the hand as dealt and the talon when taken, from its journal).
struct TSeenView {
    TPlayerView View;
    std::multiset<uint16_t> Held;
};

// Random play that keeps every view it was given.
class TWatchedStrategy : public TStrategy {
  public:
    TWatchedStrategy(uint64_t seed, std::vector<TSeenView>& views) : Random(seed), Views(views) {}
    const TDealJournal* Journal = nullptr;

    TBid Bid(const TPlayerView& view) override {
        Keep(view);
        return Random.Bid(view);
    }
    std::pair<uint16_t, uint16_t> LayAway(const TPlayerView& view) override {
        Keep(view);
        return Random.LayAway(view);
    }
    uint16_t ChooseCard(const TPlayerView& view) override {
        Keep(view);
        return Random.ChooseCard(view);
    }

  private:
    void Keep(const TPlayerView& view) {
        std::multiset<uint16_t> held(Journal->Hand.begin(), Journal->Hand.end());
        held.insert(Journal->Talon.begin(), Journal->Talon.end());
        Views.push_back({view, held});
    }
    TRandomStrategy Random;
    std::vector<TSeenView>& Views;
};

class JournalTest : public ::testing::Test {
  protected:
    QTemporaryDir Dir;
    std::unique_ptr<THeadlessPlayer> Players[4]; // by player number
    std::vector<TSeenView> Views[4];

    void SetUp() override {
        QFile ini(Dir.filePath("Voru.Ini"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write(CardSetText);
        ini.close();
        const std::vector<uint16_t> cardSet = StandardCardSet();
        for (int p = 1; p <= 3; ++p) {
            auto voru = std::make_unique<TVoru>();
            voru->GameDir = Dir.path();
            voru->PollInterval = 2;
            voru->WaitPause = 2;
            auto strategy = std::make_unique<TWatchedStrategy>(40 + p, Views[p]);
            TWatchedStrategy* watched = strategy.get();
            Players[p] = std::make_unique<THeadlessPlayer>(std::move(voru), std::move(strategy),
                                                           cardSet, TShuffleGenerator(p), 3);
            watched->Journal = &Players[p]->Journal();
            Players[p]->Join(QString("P%1").arg(p));
            ASSERT_EQ(Players[p]->Game()->MyNumber(), p);
        }
    }
};

std::multiset<uint16_t> Cards(const std::vector<uint16_t>& codes) {
    return {codes.begin(), codes.end()};
}

} // namespace

TEST_F(JournalTest, EachCopyJournalsItsDealsAndItsStrategySeesOnlyItsOwnCards) {
    ASSERT_TRUE(WaitFor(
        [&] {
            return Players[1]->Games() == 3 && Players[2]->Games() == 3 && Players[3]->Games() == 3;
        },
        30000));
    // The journals of the last deal, which all three played to its score.
    const TDealJournal* j[4] = {nullptr, &Players[1]->Journal(), &Players[2]->Journal(),
                                &Players[3]->Journal()};
    const int taker = j[1]->Taker;
    ASSERT_GE(taker, 1);
    std::multiset<uint16_t> dealt;
    for (int p = 1; p <= 3; ++p) {
        SCOPED_TRACE(p);
        EXPECT_EQ(j[p]->Me, p);
        EXPECT_EQ(j[p]->Dealer, j[1]->Dealer);
        EXPECT_EQ(j[p]->Taker, taker);
        EXPECT_EQ(j[p]->Bids, j[1]->Bids) << "every copy saw the same bidding";
        EXPECT_EQ(j[p]->Hand.size(), std::size_t(HandCards));
        dealt.insert(j[p]->Hand.begin(), j[p]->Hand.end());
        // Only the taker saw the talon and laid cards away.
        EXPECT_EQ(j[p]->Talon.size(), p == taker ? 2u : 0u);
        EXPECT_EQ(j[p]->LaidAway.size(), p == taker ? 2u : 0u);
        ASSERT_EQ(j[p]->Tricks.size(), std::size_t(HandCards));
        EXPECT_TRUE(j[p]->Scored);
        EXPECT_EQ(j[p]->TakerDelta, j[1]->TakerDelta);
        EXPECT_EQ(j[p]->DefenderDelta, j[1]->DefenderDelta);
        EXPECT_EQ(j[p]->TakerDelta + 2 * j[p]->DefenderDelta, 0);
        EXPECT_TRUE(Players[p]->Seat().Hand().empty()) << "every card of the hand was played";
    }
    dealt.insert(j[taker]->Talon.begin(), j[taker]->Talon.end());
    EXPECT_EQ(dealt, Cards({StandardDeck.begin(), StandardDeck.end()})) << "hands and talon";

    // The tricks in order: the player after the dealer leads the first, each
    // winner the next; the winner and the points are the rules' own.
    int leader = NextPlayer(uint16_t(j[1]->Dealer));
    int points = 0;
    for (std::size_t t = 0; t < j[1]->Tricks.size(); ++t) {
        const TSeenTrick& trick = j[1]->Tricks[t];
        for (int p = 2; p <= 3; ++p) {
            EXPECT_EQ(j[p]->Tricks[t].Cards, trick.Cards);
            EXPECT_EQ(j[p]->Tricks[t].Winner, trick.Winner);
        }
        EXPECT_EQ(trick.Leader, leader) << "trick " << t;
        EXPECT_EQ(trick.Winner, TrickWinner(trick.Cards, trick.Leader)) << "trick " << t;
        EXPECT_EQ(trick.Points,
                  PointsOf(trick.Cards[1]) + PointsOf(trick.Cards[2]) + PointsOf(trick.Cards[3]));
        points += trick.Points;
        leader = trick.Winner;
    }
    const int laidAway = PointsOf(j[taker]->LaidAway[0]) + PointsOf(j[taker]->LaidAway[1]);
    EXPECT_EQ(points + laidAway, CardPointsInDeck);

    // No view ever held a card its player did not hold, nor one already played.
    for (int p = 1; p <= 3; ++p)
        for (const TSeenView& seen : Views[p]) {
            const TPlayerView& view = seen.View;
            EXPECT_EQ(view.Me, p);
            EXPECT_TRUE(view.Talon.empty() || view.Taker == p) << "the talon is the taker's";
            std::multiset<uint16_t> cards(view.Hand.begin(), view.Hand.end());
            cards.insert(view.Talon.begin(), view.Talon.end());
            EXPECT_TRUE(
                std::includes(seen.Held.begin(), seen.Held.end(), cards.begin(), cards.end()));
            for (const TSeenTrick& trick : view.Tricks)
                EXPECT_EQ(cards.count(trick.Cards[p]), 0u);
            EXPECT_EQ(view.Hand.size() + view.Tricks.size() + (view.CurrentTrick[p] != 0),
                      std::size_t(HandCards));
        }
}
