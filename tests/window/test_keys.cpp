// The game window from the keyboard: three windows in one process play a
// whole deal by key events alone, from New game through the bidding, the
// exchange with the talon, eight tricks under the follow rule and the OKs to
// the next deal; and a key whose command the mouse could not give at that
// moment does nothing.

#include "WindowTestSupport.h"
#include "cards/FocusMark.h"
#include "window/Voru01Keys.h"

#include <algorithm>
#include <array>

namespace {

// Whether the card shows the keyboard's mark: the frame just inside its outline.
bool ShowsMark(TCard* card) {
    const QImage image = card->grab().toImage();
    return image.pixelColor(2, 48) == TFocusMark::FrameColor() &&
           image.pixelColor(35, 2) == TFocusMark::FrameColor();
}

class KeyWindows : public TThreeWindows {
  protected:
    int Refusals = 0;
    bool LiftedElsewhereDone = false;

    // The windows join from the keyboard alone.
    void Join(int p) override { Key(p, Qt::Key_N); }
    const char* JoinNote() const override { return "N joins as New game does"; }

    void Key(int p, Qt::Key key) { QTest::keyClick(W[p].get(), key); }
    TCard* Focused(int p) { return P(p).Keys->FocusedCard(); }

    // Right until the mark is on the card.
    void FocusOn(int p, TCard* card) {
        for (int i = 0; i < 12 && Focused(p) != card; ++i)
            Key(p, Qt::Key_Right);
        ASSERT_EQ(Focused(p), card);
        EXPECT_TRUE(ShowsMark(card));
    }

    // The active player plays by keys: first a card that does not follow,
    // which is refused, then one that does. Returns the code played.
    uint16_t PlayOneCard(int p, uint16_t led) {
        TForm1& w = P(p);
        const std::vector<TCard*> hand = VisibleHand(w);
        const auto follows = [&](TCard* c) { return Follows(led, CodeOf(c)); };
        const bool canFollow = std::any_of(hand.begin(), hand.end(), follows);
        const auto bad = std::find_if_not(hand.begin(), hand.end(), follows);
        if (canFollow && bad != hand.end()) {
            EXPECT_NO_FATAL_FAILURE(FocusOn(p, *bad));
            Key(p, Qt::Key_Return);
            EXPECT_FALSE((*bad)->isHidden()) << "a card that does not follow is refused";
            EXPECT_EQ((*bad)->y(), 30) << "and nothing else changes";
            EXPECT_TRUE(w.GCard3->ShowDeck());
            ++Refusals;
        }
        TCard* good = canFollow ? *std::find_if(hand.begin(), hand.end(), follows) : hand.back();
        const uint16_t code = CodeOf(good);
        TCard* lifted = nullptr;
        if (!LiftedElsewhereDone && hand.size() >= 2) {
            // Another card lifted: it is laid down as the play goes through,
            // so no card stays lifted with nothing selected.
            lifted = good == hand.front() ? hand.back() : hand.front();
            EXPECT_NO_FATAL_FAILURE(FocusOn(p, lifted));
            Key(p, Qt::Key_Space);
            EXPECT_EQ(w.SelectedCard, lifted);
            LiftedElsewhereDone = true;
        }
        EXPECT_NO_FATAL_FAILURE(FocusOn(p, good));
        Key(p, Qt::Key_Return);
        if (lifted) {
            EXPECT_EQ(lifted->y(), 30);
            EXPECT_FALSE(lifted->isHidden());
            EXPECT_EQ(w.SelectedCard, nullptr);
        }
        EXPECT_TRUE(good->isHidden()) << "Enter plays the marked card";
        EXPECT_TRUE(ShowsFace(w.GCard3, code));
        if (hand.size() > 1) {
            EXPECT_NE(Focused(p), nullptr) << "the mark goes on to a card still in the hand";
            // No second card before the next action.
            TCard* next = Focused(p);
            Key(p, Qt::Key_Return);
            EXPECT_FALSE(next->isHidden());
        }
        return code;
    }
};

TEST_F(KeyWindows, AWholeDealByKeysAlone) {
    ASSERT_TRUE(WaitFor([&] { return All([](TForm1& w) { return !w.DialBtn->isHidden(); }); }));
    // Player 2 deals; the others' D, and every key of a hidden button, does nothing.
    for (int p : {1, 3})
        for (Qt::Key key : {Qt::Key_D, Qt::Key_T, Qt::Key_P, Qt::Key_S, Qt::Key_Return})
            Key(p, key);
    ASSERT_TRUE(TicksPass(P(1), 3));
    EXPECT_EQ(P(1).RokaCards->Cards.Count(), 0) << "nobody but the dealer deals";
    EXPECT_TRUE(P(2).DialBtn->isEnabled());
    Key(2, Qt::Key_D);
    EXPECT_FALSE(P(2).DialBtn->isEnabled());
    ASSERT_TRUE(WaitFor([&] {
        return All([](TForm1& w) { return VisibleHand(w).size() == 8 && !w.TakeBtn->isHidden(); });
    }));

    // Player 3 chooses first and passes; player 1 takes. A key out of turn
    // does nothing.
    ASSERT_TRUE(WaitFor([&] { return P(3).TakeBtn->isEnabled(); }));
    Key(1, Qt::Key_T);
    Key(2, Qt::Key_S);
    Key(3, Qt::Key_P);
    EXPECT_FALSE(P(3).PassBtn->isEnabled());
    ASSERT_TRUE(WaitFor([&] { return P(1).TakeBtn->isEnabled(); }));
    EXPECT_EQ(P(1).Voru1->Taker(), 0) << "the T pressed out of turn took nothing";
    Key(1, Qt::Key_T);
    ASSERT_TRUE(WaitFor([&] { return All([](TForm1& w) { return !w.PlayBtn->isHidden(); }); }));
    EXPECT_TRUE(P(1).PlayBtn->isEnabled());

    // Reordering in a copy that does not take: Space lifts the marked card,
    // and Space on another swaps the two as a click does; the talon is not
    // in that copy's ring.
    {
        TForm1& w = P(2);
        TCard* first = w.RokaCards->Cards.Card(0);
        TCard* fourth = w.RokaCards->Cards.Card(3);
        const uint16_t codeFirst = CodeOf(first), codeFourth = CodeOf(fourth);
        EXPECT_EQ(Focused(2), nullptr) << "no mark before the first arrow key";
        EXPECT_FALSE(ShowsMark(first));
        Key(2, Qt::Key_Right);
        EXPECT_EQ(Focused(2), first);
        EXPECT_TRUE(ShowsMark(first));
        Key(2, Qt::Key_Space);
        EXPECT_EQ(first->y(), 0);
        EXPECT_EQ(w.SelectedCard, first);
        Key(2, Qt::Key_Left);
        EXPECT_EQ(Focused(2), w.RokaCards->Cards.Card(7)) << "the mark runs round";
        for (int i = 0; i < 4; ++i)
            Key(2, Qt::Key_Right);
        EXPECT_EQ(Focused(2), fourth);
        EXPECT_FALSE(ShowsMark(first));
        Key(2, Qt::Key_Space);
        EXPECT_EQ(CodeOf(first), codeFourth);
        EXPECT_EQ(CodeOf(fourth), codeFirst);
        EXPECT_EQ(first->y(), 30);
        EXPECT_EQ(w.SelectedCard, nullptr);
    }

    // The taker exchanges a hand card with the talon and starts the play by Enter.
    TForm1& taker = P(1);
    TCard* handCard = taker.RokaCards->Cards.Card(2);
    const uint16_t handCode = CodeOf(handCard), talon3 = CodeOf(taker.MCard3);
    ASSERT_NO_FATAL_FAILURE(FocusOn(1, taker.MCard3));
    Key(1, Qt::Key_Space);
    EXPECT_EQ(CodeOf(taker.MCard3), talon3) << "Space on the talon with nothing lifted";
    ASSERT_NO_FATAL_FAILURE(FocusOn(1, handCard));
    Key(1, Qt::Key_Space);
    EXPECT_EQ(handCard->y(), 0);
    ASSERT_NO_FATAL_FAILURE(FocusOn(1, taker.MCard3));
    Key(1, Qt::Key_Space);
    EXPECT_EQ(CodeOf(taker.MCard3), handCode);
    EXPECT_EQ(CodeOf(handCard), talon3);
    EXPECT_EQ(handCard->y(), 30);
    const int laidAway = CardPoints[handCode] + CardPoints[CodeOf(taker.MCard1)];
    Key(1, Qt::Key_Return);
    EXPECT_FALSE(taker.PlayBtn->isEnabled());
    EXPECT_NE(Focused(1), taker.MCard3) << "the talon is laid away";
    EXPECT_FALSE(ShowsMark(taker.MCard3));
    EXPECT_TRUE(WaitFor([&] { return taker.Voru1->TakerPoints() == laidAway; }));

    const std::size_t rowsBefore = P(1).Sheet.Scores.size();
    // Eight tricks, each card by Enter, each trick confirmed by Enter.
    int leader = 3;
    for (int trick = 1; trick <= 8; ++trick) {
        SCOPED_TRACE(trick);
        uint16_t led = 0;
        int active = leader;
        for (int k = 0; k < 3; ++k) {
            ASSERT_TRUE(WaitFor([&] { return P(active).Label5->text() == "Your turn"; }));
            const uint16_t code = PlayOneCard(active, led);
            if (k == 0) led = code;
            active = NextPlayer(uint16_t(active));
        }
        ASSERT_TRUE(WaitFor([&] { return All([](TForm1& w) { return !w.OkBtn->isHidden(); }); }));
        const int winner = P(1).Voru1->Active();
        for (int p = 1; p <= 3; ++p) {
            const int scores = int(P(p).Sheet.Scores.size());
            Key(p, Qt::Key_Return);
            EXPECT_TRUE(P(p).OkBtn->isHidden()) << "Enter pressed OK";
            EXPECT_EQ(P(p).Label5->text(), "Waiting for all select OK...");
            EXPECT_EQ(int(P(p).Sheet.Scores.size()), scores) << "the row waits for all three";
        }
        leader = winner;
        if (HasFailure()) return;
    }
    EXPECT_GT(Refusals, 0) << "the follow rule was exercised";
    ASSERT_TRUE(WaitFor([&] { return AllHeardNewDeal(3); }));
    EXPECT_EQ(P(3).Label5->text(), "Your dial");
    EXPECT_EQ(P(1).Sheet.Scores.size(), rowsBefore + 3) << "the deal's row, once all confirmed";
    for (int p = 2; p <= 3; ++p)
        EXPECT_EQ(P(p).Sheet.Scores, P(1).Sheet.Scores);
}

TEST(WindowKeys, ButtonsNameTheirKeysAndTakeNoFocus) {
    GameFolder folder;
    folder.CopyBuiltCardSet();
    auto w = MakeWindow(folder, "Anna");
    const std::pair<QToolButton*, const char*> keys[] = {
        {w->SpeedButton1, "(N)"}, {w->DialBtn, "(D)"}, {w->TakeBtn, "(T)"},
        {w->SoloBtn, "(S)"},      {w->PassBtn, "(P)"}, {w->PlayBtn, "(Enter)"},
        {w->OkBtn, "(Enter)"}};
    for (const auto& [button, key] : keys) {
        EXPECT_TRUE(button->toolTip().endsWith(key)) << button->objectName().toStdString();
        EXPECT_EQ(button->focusPolicy(), Qt::NoFocus);
    }
    EXPECT_EQ(w->SpeedButton1->text(), "New game");
}

TEST(WindowKeys, RAsksForTheReviewWhenThereIsOne) {
    GameFolder folder;
    folder.CopyBuiltCardSet();
    auto w = MakeWindow(folder, "Anna");
    QTest::keyClick(w.get(), Qt::Key_R); // nothing to review: nothing happens
    int asked = 0;
    w->Keys->OnReview = [&] { ++asked; };
    QTest::keyClick(w.get(), Qt::Key_R);
    EXPECT_EQ(asked, 1);
    // Keys held with Control belong to the desktop.
    QTest::keyClick(w.get(), Qt::Key_R, Qt::ControlModifier);
    EXPECT_EQ(asked, 1);
}

} // namespace
