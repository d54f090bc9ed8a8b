// The search's compact deal model against the rules library: every trick
// that can occur, every score, and whole deals played side by side.

#include "DealHelpers.h"
#include "ai/CompactDeal.h"
#include "rules/Score.h"

#include <gtest/gtest.h>

namespace {

TEST(CompactCards, IndicesNameTheCardsOfTheDeck) {
    for (int i = 0; i < DeckCards; ++i) {
        EXPECT_EQ(IndexOfCode(CodeOfIndex(i)), i);
        EXPECT_EQ(PointsOfIndex(i), PointsOf(CodeOfIndex(i)));
        const TCardMask own = ClassMaskOfIndex(i);
        for (int j = 0; j < DeckCards; ++j)
            EXPECT_EQ(bool(own >> j & 1), ClassOf(CodeOfIndex(i)) == ClassOf(CodeOfIndex(j)));
    }
    EXPECT_EQ(IndexOfCode(0), -1);
    EXPECT_EQ(IndexOfCode(5), -1); // the two of spades is no card of the deck
}

// The search's move ordering and its tricks ask the compact form; the rules
// ask Beats. Every ordered pair of cards of the deck, a card against itself
// included, gets one answer from both.
TEST(CompactCards, BeatsAsTheRulesDoForEveryPairOfCards) {
    int beaten = 0;
    for (int card = 0; card < DeckCards; ++card)
        for (int best = 0; best < DeckCards; ++best) {
            const bool rules = Beats(CodeOfIndex(card), CodeOfIndex(best));
            ASSERT_EQ(CompactBeats(card, best), rules) << card << " on " << best;
            beaten += rules;
        }
    // Trumps over every lower trump and every plain card, plain cards over
    // lower ones of their group: neither answer may be the same for all.
    EXPECT_EQ(beaten, 14 * 13 / 2 + 14 * 12 + 3 * (4 * 3 / 2));
}

// Each seat holds just its card of the trick, so every card is legal: all
// leaders, all ordered triples, every taker, with and without the pool, in
// and out of solo.
TEST(CompactDeal, SettlesEveryTrickAsTheRulesDo) {
    struct TGame {
        int Pool;
        bool Solo;
    };
    const TGame games[] = {{0, false}, {1, false}, {1, true}};
    for (int leader = 0; leader < 3; ++leader)
        for (int a = 0; a < DeckCards; ++a)
            for (int b = 0; b < DeckCards; ++b)
                for (int c = 0; c < DeckCards; ++c) {
                    if (a == b || a == c || b == c) continue;
                    const int played[3] = {a, b, c};
                    TTrickCards trick{};
                    for (int i = 0; i < 3; ++i)
                        trick[(leader + i) % 3 + 1] = CodeOfIndex(played[i]);
                    for (int taker = 0; taker < 3; ++taker)
                        for (const TGame& game : games) {
                            TCompactDeal deal;
                            deal.Leader = leader;
                            deal.Taker = taker;
                            deal.Pool = game.Pool;
                            deal.Solo = game.Solo;
                            deal.TakerPoints = 10;
                            for (int i = 0; i < 3; ++i)
                                deal.Hands[(leader + i) % 3] = TCardMask(1) << played[i];
                            const TCompactDeal before = deal;
                            TCompactDeal::TUndo undo[3];
                            for (int i = 0; i < 3; ++i)
                                undo[i] = deal.Play(played[i]);
                            const TTrickSettlement s =
                                SettleTrick(trick, leader + 1, taker + 1, game.Pool, game.Solo);
                            ASSERT_EQ(deal.Leader, s.Winner - 1) << a << " " << b << " " << c;
                            ASSERT_EQ(deal.TakerPoints, 10 + s.TakerGain);
                            ASSERT_EQ(deal.Pool, game.Pool - (s.PoolUsed ? 1 : 0));
                            ASSERT_EQ(deal.TakerTrick, s.TakerTrick);
                            ASSERT_EQ(deal.DefenderTrick, s.DefenderTrick);
                            ASSERT_TRUE(deal.Finished());
                            for (int i = 2; i >= 0; --i)
                                deal.Undo(undo[i]);
                            ASSERT_EQ(deal.Hands, before.Hands);
                            ASSERT_EQ(deal.Leader, before.Leader);
                            ASSERT_EQ(deal.TakerPoints, before.TakerPoints);
                            ASSERT_EQ(deal.Pool, before.Pool);
                            ASSERT_EQ(deal.OnTable, 0);
                        }
                }
}

TEST(CompactDeal, ScoresEveryEndAsTheScoreTableDoes) {
    for (int solo = 0; solo < 2; ++solo)
        for (int flags = 0; flags < 4; ++flags)
            for (int points = 0; points <= CardPointsInDeck + 2 * HandCards; ++points) {
                const bool takerTrick = flags & 1, defenderTrick = flags & 2;
                EXPECT_EQ(TCompactDeal::ScoreOf(points, takerTrick, defenderTrick, solo),
                          ScoreFor(WorkingValue(points, takerTrick, defenderTrick), solo).Taker)
                    << points << " " << flags << " " << solo;
            }
}

// Whole deals of random legal cards, the deal model and the compact model
// side by side: the same legal cards at every turn, the same points, pool
// and score at the end.
TEST(CompactDeal, PlaysWholeDealsLikeTheDealModel) {
    for (uint64_t seed = 1; seed <= 100; ++seed) {
        TShuffleGenerator gen(seed);
        TDeal deal(ShuffledDeck(gen), int(seed % 3) + 1, int(seed % 3));
        Bid(deal, seed % 4 == 0 ? TBid::Solo : TBid::Take);
        const int taker = deal.Taker();
        const TPlayerView view = deal.ViewFor(taker);
        LayAway(deal, view.Talon[0], view.Hand[0]);
        TCompactDeal compact;
        for (int p = 1; p <= 3; ++p)
            ASSERT_TRUE(MaskOfCodes(deal.Hand(p), compact.Hands[p - 1]));
        compact.Taker = taker - 1;
        compact.Solo = deal.Solo();
        compact.Pool = deal.PoolNow();
        compact.TakerPoints = deal.TakerPoints();
        compact.Leader = deal.ToMove() - 1;
        while (deal.Phase() == TDealPhase::Play) {
            const int p = deal.ToMove();
            ASSERT_EQ(compact.ToMove(), p - 1);
            const std::vector<uint16_t> legal = deal.LegalCards();
            TCardMask legalMask = 0;
            MaskOfCodes(legal, legalMask);
            ASSERT_EQ(compact.LegalMoves(), legalMask);
            const uint16_t card = legal[gen() % legal.size()];
            Play(deal, card);
            compact.Play(IndexOfCode(card));
        }
        ASSERT_TRUE(compact.Finished());
        EXPECT_EQ(compact.TakerPoints, deal.TakerPoints());
        EXPECT_EQ(compact.Pool, deal.PoolNow());
        EXPECT_EQ(compact.TakerScore(), deal.ScoreChange(taker));
    }
}

} // namespace
