// Three windows keep their game when the shared file fails under them: a
// command whose write fails is reported once and offered again, a file that
// vanishes and comes back is ridden out without an error box while the
// game waits, and an action that names no player is shown without an error.

#include "WindowTestSupport.h"

#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <array>
#include <unistd.h>

namespace {

bool AllIdle(const TGameRecord& rec) {
    return rec.Actions[1] == actIdle && rec.Actions[2] == actIdle && rec.Actions[3] == actIdle;
}

const QString Names[] = {"", "Anna", "Bert", "Cora"};

// The first card of the hand that the follow rule lets the player play.
TCard* PlayableCard(TForm1& w) {
    const std::vector<TCard*> hand = VisibleHand(w);
    const std::vector<uint16_t> playable = w.Seat.PlayableCards();
    for (TCard* card : hand)
        if (!playable.empty() && CodeOf(card) == playable.front()) return card;
    return hand.front();
}

// Three windows joined in a new deal; player 2 deals, player 3 chooses first
// and leads the first trick. The copies ask again quickly while the file fails.
class FlakyShare : public ::testing::Test {
  public:
    GameFolder Folder;
    std::array<std::unique_ptr<TForm1>, 4> W; // by player number

    void SetUp() override {
        Folder.CopyBuiltCardSet();
        for (int p = 1; p <= 3; ++p) {
            W[p] = MakeWindow(Folder, Names[p]);
            W[p]->Voru1->RetryInterval = 20;
            Click(W[p]->SpeedButton1);
            ASSERT_EQ(W[p]->Voru1->MyNumber(), p);
        }
        ASSERT_TRUE(
            WaitFor([&] { return All([](TForm1& w, int) { return !w.DialBtn->isHidden(); }); }));
    }

    TForm1& P(int p) { return *W[p]; }

    bool All(const std::function<bool(TForm1&, int)>& condition) {
        for (int p = 1; p <= 3; ++p)
            if (!condition(*W[p], p)) return false;
        return true;
    }

    // Waits until every copy has taken up every action, and each has read the
    // file since: a still moment in which the file may be swapped.
    bool Settled() {
        if (!WaitFor([&] { return AllIdle(Folder.Record()); })) return false;
        return All([](TForm1& w, int) { return TicksPass(w, 2); });
    }
};

// What the windows show once a step has reached all three.
bool Dealt(TForm1& w, int) {
    return VisibleHand(w).size() == 8;
}
bool Taken(TForm1& w, int p) {
    return !w.PlayBtn->isHidden() && w.PlayBtn->isEnabled() == (p == 3);
}
bool PassedToAnna(TForm1& w, int p) {
    return w.Label5->text() ==
           (p == 1 ? QString("Your choice") : QString("Waiting for player Anna choice..."));
}
bool TurnOf(TForm1& w, int p, int active) {
    return w.Label5->text() ==
           (p == active ? QString("Your turn") : "Waiting for " + Names[active] + " turn...");
}
bool CorasTurn(TForm1& w, int p) {
    return TurnOf(w, p, 3);
}
bool AnnasTurn(TForm1& w, int p) {
    return TurnOf(w, p, 1);
}
bool NextTrick(TForm1& w, int p) {
    return w.OkBtn->isHidden() && TurnOf(w, p, w.Voru1->Active());
}

// The way to a command of Cora's: the deal, her take, her Play, the first
// trick played and confirmed by the other two.
void Deal(FlakyShare& t) {
    Click(t.P(2).DialBtn);
    ASSERT_TRUE(WaitFor([&] { return t.All(Dealt) && t.P(3).TakeBtn->isEnabled(); }));
}
void Take(FlakyShare& t) {
    ASSERT_NO_FATAL_FAILURE(Deal(t));
    Click(t.P(3).TakeBtn);
    ASSERT_TRUE(WaitFor([&] { return t.All(Taken); }));
}
void StartPlay(FlakyShare& t) {
    ASSERT_NO_FATAL_FAILURE(Take(t));
    Click(t.P(3).PlayBtn);
    ASSERT_TRUE(WaitFor([&] { return t.All(CorasTurn); }));
}
void PlayTrick(FlakyShare& t) {
    ASSERT_NO_FATAL_FAILURE(StartPlay(t));
    for (int p : {3, 1, 2}) {
        ASSERT_TRUE(WaitFor([&] { return t.P(p).Label5->text() == "Your turn"; }));
        DoubleClick(PlayableCard(t.P(p)));
    }
    ASSERT_TRUE(
        WaitFor([&] { return t.All([](TForm1& w, int) { return !w.OkBtn->isHidden(); }); }));
    Click(t.P(1).OkBtn);
    Click(t.P(2).OkBtn);
}

// A command of Cora's whose write may fail.
struct FailingCommand {
    const char* Name;
    std::function<void(FlakyShare&)> Reach;
    std::function<void(TForm1&)> Give;
    // Cora's window offers the command (again).
    std::function<bool(TForm1&)> Offered;
    // Every window shows the step the command makes.
    std::function<bool(TForm1&, int)> Arrived;
};

std::function<void(TForm1&)> Press(QToolButton* Ui_TForm1::*button) {
    return [button](TForm1& w) { Click(w.*button); };
}
std::function<bool(TForm1&)> Enabled(QToolButton* Ui_TForm1::*button) {
    return [button](TForm1& w) { return !(w.*button)->isHidden() && (w.*button)->isEnabled(); };
}
bool ChoiceOffered(TForm1& w) {
    return w.TakeBtn->isEnabled() && w.PassBtn->isEnabled() && w.SoloBtn->isEnabled();
}
bool CardOffered(TForm1& w) {
    const std::vector<TCard*> hand = VisibleHand(w);
    return hand.size() == 8 && w.Label5->text() == "Your turn" && w.GCard3->ShowDeck() &&
           w.RokaCards->OnCardDblClick() != nullptr && w.SelectedCard == nullptr &&
           std::all_of(hand.begin(), hand.end(), [](TCard* c) { return c->y() == 30; });
}
bool OkOffered(TForm1& w) {
    return !w.OkBtn->isHidden() && w.Label5->text() == "Press OK for continue" &&
           !w.GCard1->ShowDeck() && !w.GCard2->ShowDeck() && !w.GCard3->ShowDeck();
}

const FailingCommand FailingCommands[] = {
    {"Dial", nullptr, Press(&Ui_TForm1::DialBtn), Enabled(&Ui_TForm1::DialBtn), Dealt},
    {"Take", Deal, Press(&Ui_TForm1::TakeBtn), ChoiceOffered, Taken},
    {"Solo", Deal, Press(&Ui_TForm1::SoloBtn), ChoiceOffered, Taken},
    {"Pass", Deal, Press(&Ui_TForm1::PassBtn), ChoiceOffered, PassedToAnna},
    {"Play", Take, Press(&Ui_TForm1::PlayBtn), Enabled(&Ui_TForm1::PlayBtn), CorasTurn},
    {"Card", StartPlay, [](TForm1& w) { DoubleClick(PlayableCard(w)); }, CardOffered, AnnasTurn},
    {"Ok", PlayTrick, Press(&Ui_TForm1::OkBtn), OkOffered, NextTrick},
};

void PrintTo(const FailingCommand& k, std::ostream* os) {
    *os << k.Name;
}

class FailingCommandTest : public FlakyShare,
                           public ::testing::WithParamInterface<FailingCommand> {};

// The command's write is refused: one report, nothing reaches the others, the
// copy stays in the game and the command is offered again. Given again once
// the file takes writes, the command goes through and the game moves on. The
// dealer is Bert (player 2), so Cora, who chooses and leads first, gives it;
// Dial is Bert's own.
TEST_P(FailingCommandTest, IsReportedOnceAndCanBeGivenAgain) {
    const FailingCommand& k = GetParam();
    if (k.Reach) {
        ASSERT_NO_FATAL_FAILURE(k.Reach(*this));
    }
    ASSERT_TRUE(Settled());
    TForm1& w = k.Reach ? P(3) : P(2);
    ASSERT_TRUE(k.Offered(w));
    const TGameRecord before = Folder.Record();

    CapturedErrors errors;
    WritesRefused refusal;
    k.Give(w);
    EXPECT_EQ(errors.Messages, QStringList{WritesRefused::Report});
    EXPECT_TRUE(k.Offered(w)) << "the command is offered again";
    for (int p = 1; p <= 3; ++p)
        ASSERT_TRUE(TicksPass(P(p), 3));
    EXPECT_EQ(errors.Messages.size(), 1) << "the copies read on without a word";
    for (int p = 1; p <= 3; ++p) {
        EXPECT_TRUE(P(p).Voru1->Connected());
        EXPECT_EQ(P(p).Voru1->MyNumber(), p);
        EXPECT_FALSE(k.Arrived(P(p), p)) << "nothing went out: player " << p;
    }

    refusal.End();
    const TGameRecord kept = Folder.Record();
    EXPECT_EQ(std::memcmp(&before, &kept, sizeof before), 0) << "the real file is untouched";
    k.Give(w);
    ASSERT_TRUE(WaitFor([&] { return All(k.Arrived); }));
    EXPECT_EQ(errors.Messages.size(), 1);
}

INSTANTIATE_TEST_SUITE_P(Window, FailingCommandTest, ::testing::ValuesIn(FailingCommands),
                         [](const auto& info) { return std::string(info.param.Name); });

// The file vanishes in the middle of a deal: that is an outage, not an
// error. No window shows an error box; each keeps its seat, its table and its
// commands, and asks again at the slower pace. The dealer who deals
// meanwhile is not refused: the deal waits, and when the file is back it
// goes out and reaches every window.
TEST_F(FlakyShare, AVanishedFileIsAnOutageAndTheGameGoesOn) {
    ASSERT_TRUE(Settled());
    const QByteArray bytes = Folder.GameBytes();
    ErrorBoxes boxes;
    ASSERT_TRUE(QFile::remove(Folder.GameFile()));
    ASSERT_TRUE(WaitFor([&] {
        return All([](TForm1& w, int) {
            return w.Voru1->InOutage() && w.Voru1->Timer()->interval() == w.Voru1->RetryInterval;
        });
    })) << "every copy asks again at the slower pace";
    for (int p = 1; p <= 3; ++p)
        ASSERT_TRUE(TicksPass(P(p), 5));
    EXPECT_TRUE(boxes.Texts.isEmpty()) << boxes.Texts.join(' ').toStdString();
    for (int p = 1; p <= 3; ++p) {
        TForm1& w = P(p);
        EXPECT_TRUE(w.Voru1->Connected());
        EXPECT_EQ(w.Voru1->MyNumber(), p);
        EXPECT_FALSE(w.SpeedButton1->isEnabled());
        EXPECT_EQ(w.Label5->text(), "The game file does not answer; retrying...");
        EXPECT_EQ(w.DialBtn->isEnabled(), p == 2);
    }

    TForm1& bert = P(2);
    Click(bert.DialBtn);
    EXPECT_TRUE(boxes.Texts.isEmpty());
    EXPECT_TRUE(bert.Voru1->PostingWaits()) << "the deal waits for the file";

    Folder.SetGameBytes(bytes);
    // The status line says what it said before, until the deal changes it.
    ASSERT_TRUE(WaitFor([&] { return !P(1).Voru1->InOutage(); }));
    EXPECT_NE(P(1).Label5->text(), "The game file does not answer; retrying...");
    ASSERT_TRUE(WaitFor([&] { return All(Dealt); }));
    EXPECT_TRUE(boxes.Texts.isEmpty());
    for (int p = 1; p <= 3; ++p)
        EXPECT_FALSE(P(p).Voru1->InOutage());
}

// An action that names no player (a turn of player 0, written by a damaged
// copy) is taken up and shown without an error: no player's name or label is
// looked up by that number, nothing is reported, and the poll goes on, so the
// next action reaches the window.
TEST(ActionHandler, ATurnOfNoPlayerIsShownWithoutAnErrorAndThePollGoesOn) {
    GameFolder folder;
    folder.CopyBuiltCardSet();
    auto window = MakeWindow(folder, "Anna");
    Click(window->SpeedButton1);
    ASSERT_TRUE(WaitFor([&] { return window->windowTitle() == "VORU Anna"; }));
    ASSERT_TRUE(WaitFor([&] { return folder.Record().Actions[1] == actIdle; }));

    CapturedErrors errors;
    TGameRecord rec = folder.Record();
    rec.Active = 0;
    rec.Actions[1] = actTurn;
    folder.WriteRecord(rec);
    ASSERT_TRUE(WaitFor([&] { return window->Label5->text() == "Waiting for  turn..."; }));
    EXPECT_EQ(folder.Record().Actions[1], actIdle) << "the action was taken up";

    rec.Active = 1;
    folder.WriteRecord(rec);
    ASSERT_TRUE(WaitFor([&] { return window->Label5->text() == "Your turn"; }));
    EXPECT_TRUE(window->Voru1->Connected());
    EXPECT_TRUE(errors.Messages.isEmpty()) << errors.Messages.join(' ').toStdString();
}

} // namespace
