// The window's reaction to single actions, driven directly with the game
// component's local copy set by hand.

#include "WindowTestSupport.h"
#include "ai/Hint.h"
#include "window/HintSearch.h"

namespace {

class Actions : public ::testing::Test {
  protected:
    // Declared before the window, so it is destroyed after it: the folder object outlives the
    // window that was given its path.
    GameFolder Folder;
    std::unique_ptr<TForm1> Form;

    void SetUp() override {
        // Comes before the window is made, so the card set file is in place whenever the window
        // looks for it.
        Folder.CopyBuiltCardSet();
        Form = std::make_unique<TForm1>(nullptr, Folder.Path());
        Form->show();
    }

    // What the window shows, in words, to compare before and after.
    QStringList Shown() const {
        // Two lists compare equal only if the same widgets come in the same order. Sizes and
        // positions are not listed, so a change in those goes unnoticed here.
        QStringList shown{Form->windowTitle()};
        for (QLabel* label : Form->findChildren<QLabel*>())
            shown << label->objectName() + "=" + label->text() +
                         (IsTransparent(label) ? "" : " opaque");
        for (QToolButton* button : Form->findChildren<QToolButton*>())
            shown << button->objectName() + (button->isHidden() ? " hidden" : "") +
                         (button->isEnabled() ? "" : " disabled");
        for (TCard* card : Form->findChildren<TCard*>())
            shown << card->objectName() + ":" + card->ImageName() +
                         (card->isHidden() ? " hidden" : "");
        return shown;
    }

    // The window's game component holds its record changed by change, as
    // player me, as if it had read it.
    template <typename F> void Hold(int me, F change) {
        TGameRecord rec = Form->Voru1->Record();
        change(rec);
        Form->Voru1->HoldForTest(rec, uint16_t(me));
    }

    static void Name(TGameRecord& rec) {
        StoreName(rec.Names[1], "Anna");
        StoreName(rec.Names[2], "Bert");
        StoreName(rec.Names[3], "Cora");
    }

    // A deal of seed 4 dealt by player 2, with this window as player me.
    void Deal(int me) {
        TVoru& voru = *Form->Voru1;
        TShuffleGenerator gen(4);
        const TDeck deck = ShuffledDeck(gen);
        Hold(me, [&deck](TGameRecord& rec) {
            Name(rec);
            for (int i = 1; i <= DeckCards; ++i)
                rec.Deck[i] = deck[std::size_t(i - 1)];
            rec.Dealer = 2;
        });
        Form->Voru1Action(&voru, actJoined);
        Form->Voru1Action(&voru, actNewDeal);
        Form->Voru1Action(&voru, actDealt);
    }
};

TEST_F(Actions, IdleAndUnknownCodesChangeNothing) {
    Hold(1, [](TGameRecord&) {});
    Form->Voru1Action(Form->Voru1, actJoined);
    const QStringList before = Shown();
    for (int code : {int(actIdle), 9, 200, 255}) {
        Form->Voru1Action(Form->Voru1, TAction(code));
        EXPECT_EQ(Shown(), before) << code;
    }
}

TEST_F(Actions, PointsShowInFullAndDefenderPointsBelowZeroAreSigned) {
    TVoru& voru = *Form->Voru1;
    Hold(2, [](TGameRecord&) {});
    Form->Voru1Action(&voru, actJoined);
    Hold(2, [](TGameRecord& rec) {
        rec.Taker = 1;
        rec.Active = 1;
        rec.DefenderPoints = 0xFFFF; // the pool rule took a unit from nothing
    });
    Form->Voru1Action(&voru, actTrickDone);
    EXPECT_EQ(Form->Label8->text(), "-1");
    EXPECT_GE(Form->Label8->width(), Form->Label8->sizeHint().width()) << "the whole number shows";

    Hold(1, [](TGameRecord& rec) { rec.TakerPoints = 118; });
    Form->Voru1Action(&voru, actTrickDone);
    EXPECT_EQ(Form->Label8->text(), "118");
    EXPECT_GE(Form->Label8->width(), Form->Label8->sizeHint().width());
    EXPECT_FALSE(IsTransparent(Form->PlayerLabels[1])) << "the winner's name on its teal";
}

TEST_F(Actions, FirstChooserFollowsTheDealer) {
    struct Case {
        uint16_t Dealer, Me;
        QString Status;
        bool Enabled;
    };
    const Case cases[] = {
        {3, 1, "Your choice", true},
        {3, 2, "Waiting for player Anna choice...", false},
        {1, 2, "Your choice", true},
        {2, 2, "Waiting for player Cora choice...", false},
    };
    TVoru& voru = *Form->Voru1;
    Hold(0, [this](TGameRecord& rec) {
        Name(rec);
        for (int i = 1; i <= DeckCards; ++i)
            rec.Deck[i] = uint16_t(Form->RokaCards->CardSet[i]);
    });
    for (const Case& c : cases) {
        // Each case is a table of its own.
        Form->Seat.NewGame();
        Hold(c.Me, [&c](TGameRecord& rec) { rec.Dealer = c.Dealer; });
        Form->Voru1Action(&voru, actJoined);
        Form->Voru1Action(&voru, actNewDeal);
        EXPECT_EQ(Form->DialBtn->isEnabled(), c.Me == c.Dealer);
        Form->Voru1Action(&voru, actDealt);
        EXPECT_EQ(Form->Label5->text(), c.Status) << c.Dealer << " " << c.Me;
        for (QToolButton* b : {Form->TakeBtn, Form->PassBtn, Form->SoloBtn})
            EXPECT_EQ(b->isEnabled(), c.Enabled) << b->objectName().toStdString();
        ASSERT_EQ(VisibleHand(*Form).size(), 8u);
        for (int k = 0; k < 8; ++k)
            EXPECT_EQ(CodeOf(Form->RokaCards->Cards.Card(k)), voru.Deck()[(c.Me - 1) * 8 + 1 + k]);
    }
}

} // namespace

namespace {

// H and the Hint control: at this player's choice, the status line says what
// the strong computer player would choose from this player's view; at
// another player's move it says there is no hint. The hint changes nothing.
TEST_F(Actions, HintSaysTheStrongChoiceOnlyAtThisPlayersMove) {
    Deal(3); // the player after the dealer chooses first
    ASSERT_EQ(Form->Seat.Step(), TStep::Choose);

    const THint hint = HintFor(Form->Seat.View(), TDealPhase::Bidding, TForm1::HintSeed);
    const QString expected = hint.Bid == TBid::Pass   ? "Hint: pass"
                             : hint.Bid == TBid::Solo ? "Hint: solo"
                                                      : "Hint: take";
    const QStringList before = Shown();
    // The search runs off the GUI thread: the window answers meanwhile, and
    // the hint shows when it is found.
    QTest::keyClick(Form.get(), Qt::Key_H);
    EXPECT_TRUE(WaitFor([&] { return Form->Label5->text() == expected; }, 30000))
        << Form->Label5->text().toStdString();
    Form->Label5->setText("Your choice");
    Click(Form->HintBtn);
    EXPECT_TRUE(WaitFor([&] { return Form->Label5->text() == expected; }, 30000))
        << Form->Label5->text().toStdString();
    Form->Label5->setText("Your choice");
    EXPECT_EQ(Shown().join('\n'), before.join('\n')) << "the hint changed the table";

    // Another player's choice: no hint.
    Form->Seat.NewGame();
    Deal(1);
    QTest::keyClick(Form.get(), Qt::Key_H);
    EXPECT_EQ(Form->Label5->text(), "No hint now: it is not your move");
}

// A hint asked for at this player's choice whose search ends after the
// moment has passed (here the window has gone on to a deal where another
// player chooses) is not shown: it would tell of a hand no longer held.
TEST_F(Actions, AHintWhoseMomentHasPassedIsNotShown) {
    Deal(3);
    ASSERT_EQ(Form->Seat.Step(), TStep::Choose);
    QTest::keyClick(Form.get(), Qt::Key_H);
    // No event has been handled since the key: the search's answer waits.
    ASSERT_TRUE(Form->Hints && Form->Hints->Searching());
    Form->Seat.NewGame();
    Deal(1);
    Form->Label5->setText("Bert's choice");
    EXPECT_TRUE(WaitFor([&] { return !Form->Hints->Searching(); }, 30000));
    QCoreApplication::processEvents();
    EXPECT_EQ(Form->Label5->text(), "Bert's choice");
}

} // namespace
