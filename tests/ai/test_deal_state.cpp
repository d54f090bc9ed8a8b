// The deal model the match runner and the search's tests play through: the
// bidding order, who leads, the points and the score, and what each view
// shows.

#include "DealHelpers.h"

#include <gtest/gtest.h>

namespace {

TDeck DeckOfSeed(uint64_t seed) {
    std::mt19937_64 gen(seed);
    return ShuffledDeck(gen);
}

TEST(DealState, BiddingStartsAfterTheDealerAndTheDealersPassEndsIt) {
    for (int dealer = 1; dealer <= 3; ++dealer) {
        TDealState deal(DeckOfSeed(1), dealer, 2);
        int chooser = NextPlayer(uint16_t(dealer));
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(deal.ToMove(), chooser);
            deal.ApplyBid(TBid::Pass);
            chooser = NextPlayer(uint16_t(chooser));
        }
        EXPECT_TRUE(deal.AllPassed());
        EXPECT_EQ(deal.PoolNow(), 3);
        for (int p = 1; p <= 3; ++p)
            EXPECT_EQ(deal.ScoreChange(p), 0);
    }
}

TEST(DealState, ThePlayerAfterTheDealerLeadsWhoeverTook) {
    for (int dealer = 1; dealer <= 3; ++dealer)
        for (int passes = 0; passes < 3; ++passes) {
            TDealState deal(DeckOfSeed(2), dealer, 0);
            for (int i = 0; i < passes; ++i)
                deal.ApplyBid(TBid::Pass);
            const int taker = deal.ToMove();
            deal.ApplyBid(TBid::Take);
            EXPECT_EQ(deal.Taker(), taker);
            EXPECT_EQ(deal.ToMove(), taker);
            const TPlayerView takerView = deal.ViewFor(taker);
            EXPECT_EQ(takerView.Talon.size(), 2u);
            deal.ApplyLayAway(takerView.Talon[0], takerView.Hand[0]);
            EXPECT_EQ(deal.ToMove(), NextPlayer(uint16_t(dealer)));
        }
}

TEST(DealState, RefusesMovesTheRulesDoNotAllow) {
    TDealState deal(DeckOfSeed(3), 1, 0);
    EXPECT_THROW(deal.ApplyCard(deal.Hand(2)[0]), std::logic_error);
    deal.ApplyBid(TBid::Take);
    const TPlayerView view = deal.ViewFor(2);
    EXPECT_THROW(deal.ApplyLayAway(view.Hand[0], view.Hand[0]), std::logic_error);
    EXPECT_THROW(deal.ApplyLayAway(view.Hand[0], deal.Hand(1)[0]), std::logic_error);
    deal.ApplyLayAway(view.Hand[0], view.Hand[1]);
    // Player 2 leads; the next card must follow the led class when it can.
    const uint16_t led = deal.Hand(2)[0];
    deal.ApplyCard(led);
    const std::vector<uint16_t>& hand3 = deal.Hand(3);
    for (uint16_t card : hand3)
        if (!IsLegalCard(hand3, led, card)) {
            EXPECT_THROW(deal.ApplyCard(card), std::logic_error);
            return;
        }
}

// Whole deals: the points of both sides add up to the deck's 120 plus one
// for each pool unit used, the score changes sum to zero, and each view
// shows only what its player may know.
TEST(DealState, WholeDealsKeepTheirSums) {
    for (uint64_t seed = 1; seed <= 200; ++seed) {
        TDealState deal(DeckOfSeed(seed), int(seed % 3) + 1, int(seed % 4));
        std::mt19937_64 gen(seed);
        auto randomOf = [&gen](const std::vector<uint16_t>& cards) {
            return cards[gen() % cards.size()];
        };
        while (deal.Phase() != TDealPhase::Done) {
            const int p = deal.ToMove();
            const TPlayerView view = deal.ViewFor(p);
            for (int other = 1; other <= 3; ++other) {
                const TPlayerView seen = deal.ViewFor(other);
                if (other != deal.Taker()) {
                    EXPECT_TRUE(seen.Talon.empty());
                    EXPECT_TRUE(seen.LaidAway.empty());
                }
            }
            if (deal.Phase() == TDealPhase::Bidding)
                deal.ApplyBid(seed % 5 == 0 ? TBid::Pass : seed % 7 == 0 ? TBid::Solo : TBid::Take);
            else if (deal.Phase() == TDealPhase::LayAway)
                deal.ApplyLayAway(view.Talon[0], view.Talon[1]);
            else
                deal.ApplyCard(randomOf(LegalCards(view.Hand, view.Led())));
        }
        if (deal.AllPassed()) continue;
        const int poolUsed = int(seed % 4) - deal.PoolNow();
        EXPECT_EQ(deal.TakerPoints() + deal.DefenderPoints(), CardPointsInDeck + poolUsed);
        EXPECT_EQ(deal.Tricks().size(), std::size_t(HandCards));
        int sum = 0;
        for (int p = 1; p <= 3; ++p)
            sum += deal.ScoreChange(p);
        EXPECT_EQ(sum, 0);
        if (deal.Solo()) {
            EXPECT_EQ(poolUsed, 0);
        }
    }
}

} // namespace
