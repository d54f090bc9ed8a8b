// Computer players and the keyboard: however the computers were added (by
// the mouse, which also chose their strength in the level box; by C; or on
// joining, as --computers asks), every key of the game still acts, also when
// it is sent where the system sends it, to the widget that has the focus.
// And Add computer is offered exactly while it can act: joined, with a seat
// free; after a leave it is gone, and New game is offered again.

#include "WindowTestSupport.h"
#include "game/Seat.h"
#include "window/ComputerPlayers.h"
#include "window/RulesWindow.h"
#include "window/Voru01Keys.h"

#include <QApplication>
#include <QComboBox>

namespace {

bool Usable(const QWidget* widget) {
    return widget->isVisible() && widget->isEnabled();
}

enum class TWay { Mouse, KeyC, OnJoin };

struct KeyCase {
    const char* Name;
    TWay Way;
};

class KeysAfterComputers : public ::testing::TestWithParam<KeyCase> {
  protected:
    GameFolder Folder;
    CapturedErrors Errors;
    std::unique_ptr<TForm1> Window;
    int NameAsked = 0;

    void SetUp() override {
        Folder.CopyBuiltCardSet();
        Window = MakeWindow(Folder, "Wendy");
        Window->Computers->ThinkMs = 0;
        Window->SetComputerLevel(TLevel::Easy);
        const auto answer = Window->NameQuery;
        Window->NameQuery = [this, answer](QString& name) {
            ++NameAsked;
            return answer(name);
        };
        // The window has the system's focus, as the player's window has.
        Window->activateWindow();
        (void)QTest::qWaitForWindowActive(Window.get());
    }

    // A key as the system delivers it: to the widget that has the focus in
    // the window, or to the window itself when none has.
    void Key(Qt::Key key) {
        QWidget* target = Window->focusWidget();
        QTest::keyClick(target ? target : Window.get(), key);
    }

    // Moves the keyboard's mark to a card the follow rule allows and plays it.
    bool PlayACardByKeys() {
        TForm1& w = *Window;
        const std::vector<uint16_t> playable = PlayableInHand(w);
        if (playable.empty()) return false;
        for (int i = 0; i < 12; ++i) {
            TCard* card = w.Keys->FocusedCard();
            if (card && std::find(playable.begin(), playable.end(), CodeOf(card)) != playable.end())
                break;
            Key(Qt::Key_Right);
        }
        TCard* card = w.Keys->FocusedCard();
        if (!card) return false;
        Key(Qt::Key_Return);
        return card->isHidden();
    }
};

TEST_P(KeysAfterComputers, EveryGameKeyStillActs) {
    TForm1& w = *Window;
    const TWay way = GetParam().Way;
    if (way == TWay::OnJoin) w.ComputersOnJoin = 2;
    Key(Qt::Key_N);
    ASSERT_EQ(w.Voru1->MyNumber(), 1) << "N joins";
    ASSERT_EQ(NameAsked, 1);
    if (way == TWay::Mouse) {
        // The strength chosen with the mouse in the level box, then the
        // control clicked twice.
        QTest::mouseClick(w.ComputerLevelBox, Qt::LeftButton);
        w.ComputerLevelBox->hidePopup();
        w.ComputerLevelBox->setCurrentIndex(w.ComputerLevelBox->findText("Easy"));
        Click(w.AddComputerBtn);
        Click(w.AddComputerBtn);
    } else if (way == TWay::KeyC) {
        Key(Qt::Key_C);
        Key(Qt::Key_C);
    }
    ASSERT_TRUE(WaitFor([&] { return VisibleHand(w).size() == 8; }, 20000))
        << Errors.Messages.join('\n').toStdString();
    EXPECT_FALSE(w.AddComputerBtn->isVisible());
    EXPECT_FALSE(w.ComputerLevelBox->isVisible());
    QWidget* focus = w.focusWidget();
    EXPECT_TRUE(!focus || focus->isVisible())
        << "no hidden control keeps the keys: " << focus->metaObject()->className();

    // Right marks a card; Space lifts it and lays it down again.
    Key(Qt::Key_Right);
    TCard* marked = w.Keys->FocusedCard();
    ASSERT_NE(marked, nullptr);
    Key(Qt::Key_Space);
    EXPECT_EQ(w.SelectedCard, marked) << "Space lifts the marked card";
    EXPECT_EQ(marked->y(), 0);
    Key(Qt::Key_Space);
    EXPECT_EQ(w.SelectedCard, nullptr);
    EXPECT_EQ(marked->y(), 30);

    // The window's part of whole deals by keys alone, until it has dealt by
    // D, chosen by T, S or P, and scored a deal.
    const Qt::Key choices[] = {Qt::Key_T, Qt::Key_P, Qt::Key_S};
    int chosen = 0;
    bool dialed = false;
    const auto done = [&] { return dialed && chosen > 0 && w.Sheet.Games() >= 1; };
    for (int steps = 0; !done() && steps < 400; ++steps) {
        const bool ready = WaitFor(
            [&] {
                return Usable(w.DialBtn) || Usable(w.TakeBtn) || Usable(w.PlayBtn) ||
                       w.OkBtn->isVisible() ||
                       (w.Label5->text() == "Your turn" && w.RokaCards->OnCardDblClick());
            },
            20000);
        ASSERT_TRUE(ready) << "stuck at \"" << w.Label5->text().toStdString() << "\"";
        if (Usable(w.DialBtn)) {
            Key(Qt::Key_D);
            EXPECT_FALSE(w.DialBtn->isEnabled()) << "D dials";
            dialed = true;
        } else if (Usable(w.TakeBtn)) {
            Key(choices[chosen % 3]);
            EXPECT_FALSE(w.TakeBtn->isEnabled()) << "the choice was made by its key";
            ++chosen;
        } else if (Usable(w.PlayBtn)) {
            Key(Qt::Key_Return);
            EXPECT_FALSE(w.PlayBtn->isEnabled()) << "Enter starts the play";
        } else if (w.OkBtn->isVisible()) {
            Key(Qt::Key_Return);
            EXPECT_FALSE(w.OkBtn->isVisible()) << "Enter presses OK";
        } else {
            ASSERT_TRUE(PlayACardByKeys()) << "Enter plays the marked card";
        }
        if (HasFatalFailure()) return;
    }
    ASSERT_TRUE(done()) << "dialed " << dialed << ", chosen " << chosen;

    Key(Qt::Key_R);
    EXPECT_FALSE(w.Review.isNull()) << "R opens the review";
    if (w.Review) w.Review->close();
    Key(Qt::Key_F1);
    auto* rules = w.findChild<TRulesWindow*>();
    ASSERT_NE(rules, nullptr) << "F1 opens the rules";
    rules->close();

    // The computers leave; N opens New game again.
    w.Computers->EndAll();
    ASSERT_TRUE(WaitFor([&] { return !w.Voru1->Connected(); }, 10000));
    Key(Qt::Key_N);
    EXPECT_EQ(NameAsked, 2) << "N asks the name for a new game";
}

INSTANTIATE_TEST_SUITE_P(WaysOfAdding, KeysAfterComputers,
                         ::testing::Values(KeyCase{"Mouse", TWay::Mouse},
                                           KeyCase{"KeyC", TWay::KeyC},
                                           KeyCase{"OnJoin", TWay::OnJoin}),
                         [](const ::testing::TestParamInfo<KeyCase>& info) {
                             return std::string(info.param.Name);
                         });

// Add computer's visibility over the states of the table.
struct OfferCase {
    const char* Name;
    int Joined;           // windows that join, one after the other
    bool OneLeavesInPlay; // the last window closes once the deal is dealt
    bool Offered;         // in the first window, at the end
};

class AddComputerOffer : public ::testing::TestWithParam<OfferCase> {};

TEST_P(AddComputerOffer, OnlyWhileItCanAct) {
    const OfferCase& c = GetParam();
    GameFolder folder;
    folder.CopyBuiltCardSet();
    CapturedErrors errors;
    std::vector<std::unique_ptr<TForm1>> windows;
    for (int i = 0; i < std::max(1, c.Joined); ++i)
        windows.push_back(MakeWindow(folder, QString("P%1").arg(i + 1)));
    for (int i = 0; i < c.Joined; ++i) {
        Click(windows[std::size_t(i)]->SpeedButton1);
        ASSERT_EQ(windows[std::size_t(i)]->Voru1->MyNumber(), i + 1);
    }
    TForm1& first = *windows.front();
    if (c.Joined == 3) {
        ASSERT_TRUE(WaitFor([&] { return !windows[1]->DialBtn->isHidden(); }));
        if (c.OneLeavesInPlay) {
            Click(windows[1]->DialBtn);
            ASSERT_TRUE(WaitFor([&] { return VisibleHand(first).size() == 8; }));
            windows.back().reset();
            ASSERT_TRUE(WaitFor([&] { return !first.Voru1->Connected(); }, 10000));
            EXPECT_EQ(first.Label5->text(), "Player P3 has left the game");
        }
    }
    ASSERT_TRUE(!first.Voru1->Connected() || TicksPass(first, 2));
    EXPECT_EQ(first.AddComputerBtn->isVisible(), c.Offered);
    EXPECT_EQ(first.ComputerLevelBox->isVisible(), c.Offered);
    if (c.OneLeavesInPlay) {
        EXPECT_FALSE(windows[1]->AddComputerBtn->isVisible()) << "nor in the other that stays";
    }
    if (c.Offered) return;

    // Neither C nor a click that came too late starts anything; the click
    // is told why.
    QTest::keyClick(&first, Qt::Key_C);
    EXPECT_TRUE(errors.Messages.isEmpty()) << "a hidden control's key does nothing";
    first.AddComputerBtnClick();
    EXPECT_EQ(first.Computers->Running(), 0);
    ASSERT_EQ(errors.Messages.size(), 1);
    EXPECT_TRUE(errors.Messages[0].startsWith("No computer player can be added: "))
        << errors.Messages[0].toStdString();
    EXPECT_TRUE(errors.Messages[0].contains(c.Joined == 3 && !c.OneLeavesInPlay
                                                ? "every seat of this game is taken"
                                                : "join a game first with New game"))
        << errors.Messages[0].toStdString();
    if (!first.Voru1->Connected()) {
        int asked = 0;
        first.NameQuery = [&asked](QString&) {
            ++asked;
            return false;
        };
        QTest::keyClick(&first, Qt::Key_N);
        EXPECT_EQ(asked, 1) << "N opens New game";
    }
}

INSTANTIATE_TEST_SUITE_P(TableStates, AddComputerOffer,
                         ::testing::Values(OfferCase{"NotJoined", 0, false, false},
                                           OfferCase{"JoinedAlone", 1, false, true},
                                           OfferCase{"JoinedWithOneFreeSeat", 2, false, true},
                                           OfferCase{"Full", 3, false, false},
                                           OfferCase{"AfterALeave", 3, true, false}),
                         [](const ::testing::TestParamInfo<OfferCase>& info) {
                             return std::string(info.param.Name);
                         });

} // namespace
