// Three windows in one process on one game folder play by clicks on their
// controls: the deal, the bidding, the exchange with the talon, eight tricks
// under the follow rule, the OKs and the score sheet, into the next deal; then
// a deal that all three pass, and a game that ends because a player leaves.

#include "WindowTestSupport.h"

#include <QTimer>
#include <algorithm>
#include <array>
#include <set>

namespace {

const QColor Teal(0, 128, 128);

class ThreeWindows : public TThreeWindows {
  protected:
    int Refusals = 0;
    bool SwapPlayDone = false;

    // Waits for the new deal of the given dealer in every window.
    void ExpectNewDeal(int dealer, int pool) {
        ASSERT_TRUE(WaitFor([&] {
            return All([&](TForm1& w) {
                return !w.DialBtn->isHidden() && w.Label6->text() == QString::number(pool) &&
                       w.Label5->text() ==
                           (w.Voru1->MyNumber() == dealer
                                ? QString("Your dial")
                                : "Waiting for player " + Names[dealer] + " dial...");
            });
        })) << "new deal of dealer "
            << dealer;
        for (int p = 1; p <= 3; ++p) {
            TForm1& w = P(p);
            EXPECT_EQ(w.DialBtn->isEnabled(), p == dealer);
            for (QToolButton* b : {w.TakeBtn, w.PassBtn, w.PlayBtn, w.SoloBtn, w.OkBtn})
                EXPECT_TRUE(b->isHidden()) << b->objectName().toStdString();
            EXPECT_EQ(w.RokaCards->Cards.Count(), 0);
            EXPECT_TRUE(w.MCard2->isHidden());
            for (TCard* c : {w.MCard1, w.MCard3, w.GCard1, w.GCard2, w.GCard3})
                EXPECT_TRUE(c->ShowDeck());
            EXPECT_EQ(w.Label8->text(), "0");
            for (QLabel* l : w.PlayerLabels)
                EXPECT_EQ(l->palette().color(QPalette::WindowText), Qt::black);
        }
    }

    // Dial in the dealer's window; every window then holds its hand.
    void DialAndExpectDeal(int dealer) {
        Click(P(dealer).DialBtn);
        EXPECT_FALSE(P(dealer).DialBtn->isEnabled());
        ASSERT_TRUE(WaitFor([&] {
            return All(
                [](TForm1& w) { return VisibleHand(w).size() == 8 && !w.TakeBtn->isHidden(); });
        }));
        std::multiset<int> codes;
        for (int p = 1; p <= 3; ++p) {
            TForm1& w = P(p);
            // The player's eight cards of the deck, in the game's order.
            std::vector<uint16_t> dealt;
            for (int i = 0; i < 8; ++i)
                dealt.push_back(w.Voru1->Deck()[(p - 1) * 8 + 1 + i]);
            SortInGameOrder(dealt);
            for (int i = 0; i < 8; ++i) {
                TCard* card = w.RokaCards->Cards.Card(i);
                EXPECT_EQ(card->y(), 30);
                EXPECT_FALSE(card->ShowDeck());
                EXPECT_EQ(CodeOf(card), dealt[std::size_t(i)]);
                codes.insert(CodeOf(card));
            }
            EXPECT_TRUE(w.MCard1->ShowDeck());
            EXPECT_TRUE(w.MCard3->ShowDeck());
            EXPECT_EQ(CodeOf(w.MCard1), P(1).Voru1->Deck()[25]);
            EXPECT_EQ(CodeOf(w.MCard3), P(1).Voru1->Deck()[26]);
            EXPECT_FALSE(w.SoloBtn->isHidden()) << "Solo is offered beside Take and Pass";
        }
        codes.insert(CodeOf(P(1).MCard1));
        codes.insert(CodeOf(P(1).MCard3));
        std::multiset<int> set(P(1).RokaCards->CardSet.Values().begin(),
                               P(1).RokaCards->CardSet.Values().end());
        EXPECT_EQ(codes, set) << "three hands and the talon are the card set";
        ExpectChooser(NextPlayer(uint16_t(dealer)));
    }

    void ExpectChooser(int chooser) {
        ASSERT_TRUE(WaitFor([&] { return P(chooser).Label5->text() == "Your choice"; }));
        for (int p = 1; p <= 3; ++p) {
            TForm1& w = P(p);
            if (p != chooser) {
                ASSERT_TRUE(WaitFor([&] {
                    return w.Label5->text() ==
                           "Waiting for player " + Names[chooser] + " choice...";
                }));
            }
            for (QToolButton* b : {w.TakeBtn, w.PassBtn, w.SoloBtn})
                EXPECT_EQ(b->isEnabled(), p == chooser) << p << b->objectName().toStdString();
        }
    }

    // One card played by the active player, after a refused card where the
    // hand has one; returns the code played.
    uint16_t PlayOneCard(int player, uint16_t led) {
        TForm1& w = P(player);
        std::vector<TCard*> hand = VisibleHand(w);
        const bool canFollow = std::any_of(hand.begin(), hand.end(),
                                           [&](TCard* c) { return Follows(led, CodeOf(c)); });
        auto bad = std::find_if(hand.begin(), hand.end(),
                                [&](TCard* c) { return !Follows(led, CodeOf(c)); });
        if (canFollow && bad != hand.end()) {
            TCard* refused = *bad;
            DoubleClick(refused);
            EXPECT_FALSE(refused->isHidden()) << "a card that does not follow stays in the hand";
            EXPECT_EQ(refused->y(), 0) << "the click before the double click lifted it";
            EXPECT_EQ(w.SelectedCard, refused);
            EXPECT_TRUE(w.GCard3->ShowDeck());
            EXPECT_EQ(VisibleHand(w).size(), hand.size());
            Click(refused);
            EXPECT_EQ(refused->y(), 30);
            EXPECT_EQ(w.SelectedCard, nullptr);
            ++Refusals;
        }
        TCard* good = canFollow ? *std::find_if(hand.begin(), hand.end(),
                                                [&](TCard* c) { return Follows(led, CodeOf(c)); })
                                : hand.back();
        const uint16_t code = CodeOf(good);
        TCard* place = good;
        if (!SwapPlayDone && hand.size() >= 2) {
            // Lift the card, then double-click another: the click swaps the two
            // faces, so the lifted card is played from the other place.
            place = good == hand.front() ? hand.back() : hand.front();
            const uint16_t placeCode = CodeOf(place);
            Click(good);
            EXPECT_EQ(w.SelectedCard, good);
            DoubleClick(place);
            EXPECT_EQ(CodeOf(good), placeCode);
            EXPECT_FALSE(good->isHidden());
            EXPECT_EQ(good->y(), 30);
            SwapPlayDone = true;
        } else {
            DoubleClick(good);
        }
        EXPECT_TRUE(place->isHidden()) << "the played card leaves the hand";
        EXPECT_TRUE(ShowsFace(w.GCard3, code));
        EXPECT_EQ(VisibleHand(w).size(), hand.size() - 1);
        EXPECT_EQ(w.SelectedCard, nullptr);
        // No second card before the next action.
        std::vector<TCard*> rest = VisibleHand(w);
        if (!rest.empty()) {
            DoubleClick(rest.front());
            EXPECT_FALSE(rest.front()->isHidden());
            Click(rest.front());
        }
        return code;
    }

    // Plays one trick by clicks and confirms it in all three windows (unless
    // told not to); returns its winner.
    int PlayTrick(int leader, bool last, bool confirm = true) {
        std::array<uint16_t, 4> played{};
        uint16_t led = 0;
        int active = leader;
        for (int k = 0; k < 3; ++k) {
            TForm1& w = P(active);
            EXPECT_TRUE(WaitFor([&] { return w.Label5->text() == "Your turn"; }))
                << "turn of " << active;
            for (int p = 1; p <= 3; ++p) {
                if (p == active) continue;
                EXPECT_TRUE(WaitFor([&] {
                    return P(p).Label5->text() == "Waiting for " + Names[active] + " turn...";
                }));
            }
            // The cards played so far face up in every window.
            for (int p = 1; p <= 3; ++p)
                for (int q = 1; q <= 3; ++q) {
                    if (played[q] != 0)
                        EXPECT_TRUE(ShowsFace(P(p).TrickCards[q], played[q]));
                    else
                        EXPECT_TRUE(P(p).TrickCards[q]->ShowDeck());
                }
            played[active] = PlayOneCard(active, led);
            if (k == 0) led = played[active];
            active = NextPlayer(uint16_t(active));
        }
        EXPECT_TRUE(WaitFor([&] { return All([](TForm1& w) { return !w.OkBtn->isHidden(); }); }));
        const int winner = P(1).Voru1->Active();
        const int taker = P(1).Voru1->Taker();
        for (int p = 1; p <= 3; ++p) {
            TForm1& w = P(p);
            EXPECT_EQ(w.Label5->text(), "Press OK for continue");
            EXPECT_EQ(w.Voru1->Active(), winner);
            for (int q = 1; q <= 3; ++q) {
                EXPECT_TRUE(ShowsFace(w.TrickCards[q], played[q]));
                EXPECT_EQ(IsTransparent(w.PlayerLabels[q]), q != winner);
            }
            const QPoint corner = w.PlayerLabels[winner]->mapTo(&w, QPoint(1, 1));
            EXPECT_EQ(w.grab().toImage().pixelColor(corner), Teal) << "the winner's name on teal";
            EXPECT_EQ(w.Label8->text(), p == taker
                                            ? QString::number(w.Voru1->TakerPoints())
                                            : QString::number(w.Voru1->SignedDefenderPoints()));
            EXPECT_GE(w.Label8->width(), w.Label8->sizeHint().width()) << "the points show in full";
        }
        int rowsBefore[4] = {};
        for (int p = 1; p <= 3 && confirm; ++p) {
            TForm1& w = P(p);
            const int scoresBefore = int(w.Sheet.Scores.size());
            rowsBefore[p] = scoresBefore;
            Click(w.OkBtn);
            EXPECT_EQ(w.Label5->text(), "Waiting for all select OK...");
            EXPECT_TRUE(w.OkBtn->isHidden());
            EXPECT_FALSE(w.MCard2->isHidden());
            // The last trick lies where its players sit: the upper left
            // player's card at the upper left, the upper right one's at the
            // upper right, this player's below them. The three windows see
            // the leader from each of the three seats, so every trick checks
            // every leader.
            const int left = NextPlayer(uint16_t(p));
            const int right = NextPlayer(uint16_t(left));
            EXPECT_TRUE(ShowsFace(w.MCard1, played[left])) << "the left player's card, upper left";
            EXPECT_TRUE(ShowsFace(w.MCard3, played[right])) << "the right player's, upper right";
            EXPECT_TRUE(ShowsFace(w.MCard2, played[p])) << "this player's own, below";
            EXPECT_LT(w.MCard1->x(), w.MCard3->x());
            EXPECT_GT(w.MCard2->y(), w.MCard1->y());
            EXPECT_TRUE(w.LastTrickLabel->isVisible());
            EXPECT_EQ(w.LastTrickLabel->text(),
                      "Won by " + (winner == p ? QString("you") : Names[winner]));
            for (TCard* c : {w.GCard1, w.GCard2, w.GCard3})
                EXPECT_TRUE(c->ShowDeck());
            for (QLabel* l : w.PlayerLabels)
                EXPECT_TRUE(IsTransparent(l));
            EXPECT_EQ(int(w.Sheet.Scores.size()), scoresBefore)
                << "a row waits until all three have confirmed";
        }
        if (confirm && last) {
            EXPECT_TRUE(WaitFor([&] {
                return All([&](TForm1& w) {
                    return int(w.Sheet.Scores.size()) == rowsBefore[w.Voru1->MyNumber()] + 3;
                });
            })) << "every copy posts the row once all three have confirmed";
        }
        return winner;
    }

    // The first deal: player 3 takes, eight tricks are played, every trick
    // but the last confirmed.
    void PlayFirstDealUpToItsLastOk() {
        ASSERT_NO_FATAL_FAILURE(ExpectNewDeal(2, 0));
        ASSERT_NO_FATAL_FAILURE(DialAndExpectDeal(2));
        Click(P(3).TakeBtn);
        ASSERT_TRUE(WaitFor([&] { return P(3).PlayBtn->isEnabled(); }));
        Click(P(3).PlayBtn);
        int leader = 3;
        for (int trick = 1; trick <= 8; ++trick) {
            SCOPED_TRACE(trick);
            leader = PlayTrick(leader, trick == 8, trick < 8);
            ASSERT_FALSE(HasFailure());
        }
    }
};

TEST_F(ThreeWindows, WholeGameByClicksThenAllPass) {
    ExpectNewDeal(2, 0);
    for (int p = 1; p <= 3; ++p) {
        TForm1& w = P(p);
        EXPECT_EQ(w.windowTitle(), "VORU " + Names[p]);
        EXPECT_EQ(w.Label3->text(), Names[p]);
        EXPECT_EQ(w.Label1->text(), Names[NextPlayer(uint16_t(p))]);
        EXPECT_EQ(w.Label2->text(), Names[NextPlayer(NextPlayer(uint16_t(p)))]);
        EXPECT_EQ(w.PlayerLabels[p], w.Label3);
        EXPECT_EQ(w.TrickCards[p], w.GCard3);
    }
    ASSERT_NO_FATAL_FAILURE(DialAndExpectDeal(2));

    // Player 3 chooses first and passes; player 1 follows.
    Click(P(3).PassBtn);
    for (QToolButton* b : {P(3).TakeBtn, P(3).PassBtn, P(3).SoloBtn})
        EXPECT_FALSE(b->isEnabled());
    ASSERT_NO_FATAL_FAILURE(ExpectChooser(1));

    // Reordering the hand in a window that does not choose: a swap, a lift
    // taken back, and the talon does not answer there.
    {
        TForm1& w = P(2);
        TCard* a = w.RokaCards->Cards.Card(0);
        TCard* b = w.RokaCards->Cards.Card(3);
        const uint16_t codeA = CodeOf(a), codeB = CodeOf(b);
        Click(a);
        EXPECT_EQ(a->y(), 0);
        Click(w.MCard1);
        EXPECT_EQ(w.SelectedCard, a) << "no talon exchange outside the taker's copy";
        Click(b);
        EXPECT_EQ(CodeOf(a), codeB);
        EXPECT_EQ(CodeOf(b), codeA);
        EXPECT_EQ(a->y(), 30);
        EXPECT_EQ(w.SelectedCard, nullptr);
        Click(b);
        EXPECT_EQ(b->y(), 0);
        Click(b);
        EXPECT_EQ(b->y(), 30) << "a second click lays the lifted card down again";
        EXPECT_EQ(w.SelectedCard, nullptr);
    }

    Click(P(1).TakeBtn);
    ASSERT_TRUE(WaitFor([&] { return All([](TForm1& w) { return !w.PlayBtn->isHidden(); }); }));
    for (int p = 1; p <= 3; ++p) {
        TForm1& w = P(p);
        EXPECT_EQ(w.PlayBtn->isEnabled(), p == 1);
        EXPECT_EQ(w.MCard1->ShowDeck(), p != 1) << "only the taker sees the talon";
        EXPECT_EQ(w.MCard3->ShowDeck(), p != 1);
        for (int q = 1; q <= 3; ++q)
            EXPECT_EQ(w.PlayerLabels[q]->palette().color(QPalette::WindowText),
                      q == 1 ? QColor(Qt::red) : QColor(Qt::blue));
        EXPECT_FALSE(w.TakeBtn->isHidden());
        EXPECT_FALSE(w.TakeBtn->isEnabled());
    }

    // The exchange with the talon.
    TForm1& taker = P(1);
    const uint16_t talon1 = CodeOf(taker.MCard1), talon3 = CodeOf(taker.MCard3);
    Click(taker.MCard3);
    EXPECT_EQ(CodeOf(taker.MCard3), talon3) << "a talon click with nothing lifted is ignored";
    TCard* handCard = taker.RokaCards->Cards.Card(2);
    const uint16_t handCode = CodeOf(handCard);
    Click(handCard);
    Click(taker.MCard1);
    EXPECT_EQ(CodeOf(handCard), talon1);
    EXPECT_EQ(CodeOf(taker.MCard1), handCode);
    EXPECT_FALSE(taker.MCard1->ShowDeck());
    EXPECT_EQ(handCard->y(), 30);
    EXPECT_EQ(taker.SelectedCard, nullptr);
    const int laidAway = CardPoints[handCode] + CardPoints[talon3];

    Click(taker.PlayBtn);
    EXPECT_FALSE(taker.PlayBtn->isEnabled());
    // Once Play is pressed the talon place no longer exchanges.
    Click(handCard);
    Click(taker.MCard1);
    EXPECT_EQ(CodeOf(handCard), talon1);
    EXPECT_EQ(taker.SelectedCard, handCard);
    Click(handCard);
    EXPECT_EQ(taker.SelectedCard, nullptr);

    int leader = 3; // the player after the dealer leads the first trick
    ASSERT_TRUE(WaitFor([&] { return P(leader).Label5->text() == "Your turn"; }));
    // Each window hears actTurn at its own poll: the taker's may come later.
    EXPECT_TRUE(WaitFor([&] { return taker.Label8->text() == QString::number(laidAway); }));
    EXPECT_EQ(taker.Voru1->TakerPoints(), laidAway);
    for (int trick = 1; trick <= 8; ++trick) {
        SCOPED_TRACE(trick);
        leader = PlayTrick(leader, trick == 8);
        if (HasFailure()) return;
    }
    EXPECT_GT(Refusals, 0) << "the follow rule was exercised";

    ASSERT_NO_FATAL_FAILURE(ExpectNewDeal(3, 0));
    const QStringList sheet = P(1).Sheet.Scores;
    ASSERT_EQ(sheet.size(), 6);
    for (int p = 2; p <= 3; ++p)
        EXPECT_EQ(P(p).Sheet.Scores, sheet) << "the three sheets agree";
    for (int j = 0; j < 3; ++j)
        EXPECT_EQ(sheet[j], sheet[j + 3]);
    EXPECT_EQ(sheet[4], sheet[5]) << "both defenders get the same change";
    EXPECT_EQ(sheet[3].toInt() + sheet[4].toInt() + sheet[5].toInt(), 0);
    EXPECT_NE(sheet[3].toInt(), 0);

    // The next deal is passed by all three: the pool grows and the deal moves on.
    ASSERT_NO_FATAL_FAILURE(DialAndExpectDeal(3));
    Click(P(1).PassBtn);
    ASSERT_NO_FATAL_FAILURE(ExpectChooser(2));
    Click(P(2).PassBtn);
    ASSERT_NO_FATAL_FAILURE(ExpectChooser(3));
    Click(P(3).PassBtn);
    ASSERT_NO_FATAL_FAILURE(ExpectNewDeal(1, 1));
    for (int p = 1; p <= 3; ++p)
        EXPECT_EQ(P(p).Sheet.Scores, sheet) << "a passed deal scores nothing";
}

TEST_F(ThreeWindows, SoloTakesTheGame) {
    ExpectNewDeal(2, 0);
    ASSERT_NO_FATAL_FAILURE(DialAndExpectDeal(2));
    Click(P(3).SoloBtn);
    for (QToolButton* b : {P(3).TakeBtn, P(3).PassBtn, P(3).SoloBtn})
        EXPECT_FALSE(b->isEnabled());
    ASSERT_TRUE(WaitFor([&] { return All([](TForm1& w) { return !w.PlayBtn->isHidden(); }); }));
    EXPECT_TRUE(P(3).PlayBtn->isEnabled());
    EXPECT_EQ(P(1).PlayerLabels[3]->palette().color(QPalette::WindowText), QColor(Qt::red));
    EXPECT_FALSE(P(3).MCard1->ShowDeck());

    // Played to its score: the solo columns of the table.
    Click(P(3).PlayBtn);
    int leader = 3; // the player after the dealer
    for (int trick = 1; trick <= 8; ++trick) {
        SCOPED_TRACE(trick);
        leader = PlayTrick(leader, trick == 8);
        if (HasFailure()) return;
    }
    ASSERT_NO_FATAL_FAILURE(ExpectNewDeal(3, 0));
    const TVoru& v = *P(1).Voru1;
    ASSERT_EQ(v.Record().Solo, 1);
    const TScoreChange expected = ScoreFor(
        WorkingValue(v.TakerPoints(), v.Record().TakerTrick != 0, v.Record().DefenderTrick != 0),
        true);
    for (int p = 1; p <= 3; ++p) {
        EXPECT_EQ(P(p).Sheet.Games(), 1);
        EXPECT_EQ(P(p).Sheet.Change(1, 3), expected.Taker);
        EXPECT_EQ(P(p).Sheet.Change(1, 1), expected.Defender);
        EXPECT_EQ(P(p).Sheet.Change(1, 2), expected.Defender);
    }
}

TEST_F(ThreeWindows, ALeaveBeforeTheLastOkPostsNoRow) {
    ASSERT_NO_FATAL_FAILURE(PlayFirstDealUpToItsLastOk());
    // Player 1 presses OK after player 3 has left, before its poll hears it.
    P(1).Voru1->Timer()->stop();
    W[3].reset();
    Click(P(1).OkBtn);
    EXPECT_EQ(P(1).Sheet.Games(), 0) << "no row for a game that was not finished";
    P(1).Voru1->Timer()->start();
    ASSERT_TRUE(WaitFor([&] { return P(1).SpeedButton1->isEnabled(); }));
    EXPECT_EQ(P(1).Sheet.Games(), 0);
}

// The last trick is confirmed by some, then player 3 leaves before the others
// hear more: a deal all three confirmed is scored in every copy that stays,
// one that lacked an OK in none.
TEST_F(ThreeWindows, ALeaveAfterTheLastOksScoresTheDealAlikeEverywhere) {
    struct TCase {
        std::vector<int> Oks; // in this order, then player 3 leaves
        int Games;
    };
    const TCase cases[] = {{{1}, 0}, {{1, 2}, 0}, {{1, 2, 3}, 1}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(int(c.Oks.size()));
        if (!W[3]) {
            // A new game for the next case.
            for (int p = 1; p <= 3; ++p)
                W[p].reset();
            ASSERT_NO_FATAL_FAILURE(OpenAndJoin());
        }
        ASSERT_NO_FATAL_FAILURE(PlayFirstDealUpToItsLastOk());
        // Nobody polls meanwhile: the third OK's new deal is written over by
        // the leave before the others could read it.
        for (int p = 1; p <= 3; ++p)
            P(p).Voru1->Timer()->stop();
        for (int p : c.Oks)
            Click(P(p).OkBtn);
        W[3].reset();
        for (int p = 1; p <= 2; ++p)
            P(p).Voru1->Timer()->start();
        ASSERT_TRUE(WaitFor(
            [&] { return P(1).SpeedButton1->isEnabled() && P(2).SpeedButton1->isEnabled(); }));
        for (int p = 1; p <= 2; ++p)
            EXPECT_EQ(P(p).Sheet.Games(), c.Games) << "player " << p;
        EXPECT_EQ(P(1).Sheet.Scores, P(2).Sheet.Scores);
    }
}

TEST_F(ThreeWindows, LeavingPlayerEndsTheGameAndANewOneCanStart) {
    ExpectNewDeal(2, 0);
    ASSERT_NO_FATAL_FAILURE(DialAndExpectDeal(2));
    // Sheets with a game on them, to see that a new game starts new ones.
    for (int p = 1; p <= 2; ++p)
        P(p).Sheet.Post(1, 4, -2);
    W[3].reset();
    ASSERT_TRUE(
        WaitFor([&] { return P(1).SpeedButton1->isEnabled() && P(2).SpeedButton1->isEnabled(); }));
    for (int p = 1; p <= 2; ++p) {
        TForm1& w = P(p);
        EXPECT_EQ(w.Label5->text(), "Player Cora has left the game");
        EXPECT_EQ(w.windowTitle(), "VORU");
        EXPECT_EQ(w.Label1->text(), "PLAYER1");
        EXPECT_EQ(w.Label2->text(), "PLAYER2");
        EXPECT_EQ(w.Label3->text(), "PLAYER3");
        EXPECT_EQ(w.RokaCards->Cards.Count(), 0);
        for (QToolButton* b : {w.DialBtn, w.TakeBtn, w.PassBtn, w.SoloBtn, w.PlayBtn, w.OkBtn})
            EXPECT_TRUE(b->isHidden());
        EXPECT_TRUE(w.MCard1->ShowDeck());
    }

    // The two who stayed and a newcomer start again.
    Click(P(2).SpeedButton1);
    Click(P(1).SpeedButton1);
    W[3] = MakeWindow(Folder, "Dora");
    Click(W[3]->SpeedButton1);
    EXPECT_EQ(P(2).Voru1->MyNumber(), 1);
    EXPECT_EQ(P(1).Voru1->MyNumber(), 2);
    EXPECT_EQ(P(3).Voru1->MyNumber(), 3);
    ASSERT_TRUE(WaitFor([&] { return All([](TForm1& w) { return !w.DialBtn->isHidden(); }); }));
    EXPECT_EQ(P(1).Label5->text(), "Your dial");
    EXPECT_EQ(P(2).Label1->text(), "Anna");
    EXPECT_EQ(P(2).Label2->text(), "Dora");
    // The players rejoined in another order: every sheet starts anew, and
    // they agree.
    for (int p = 1; p <= 3; ++p)
        EXPECT_EQ(P(p).Sheet.Scores, QStringList({"0", "0", "0"})) << p;
}

} // namespace
