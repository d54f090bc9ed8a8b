// The window as it opens: its layout, the card set read from "Voru.Ini", and
// the "New game" command with its name dialog and its refusals.

#include "WindowTestSupport.h"

#include <QInputDialog>
#include <QLineEdit>
#include <QTimer>

namespace {

// Windows are opened on a fresh folder, with a good, faulty or absent card set, and driven through
// the New game button; the tests then read back widgets, deck, messages and the presence of the
// game file. A name comes from a replaced NameQuery, from MakeWindow, or from the real dialog,
// which a timer answers while the click is still running. A refusal is expected to leave the
// button enabled and the status line empty, while a join switches the button off. The codes here
// are both the expected deck order and the material for the faulty card sets.
const std::vector<int> BuiltCodes = {47, 45, 48, 46, 43, 41, 44, 42, 2,  38, 50, 34, 30,
                                     26, 1,  37, 49, 33, 3,  39, 51, 35, 4,  40, 52, 36};

// X and Y are relative to Parent, not to the window. A negative W means the width is not checked.
struct LayoutRow {
    const char* Name;
    const char* Parent;
    int X, Y, W, H;
    const char* Caption; // nullptr: not a text control
    bool Visible;
    bool Bold;
};

// The panels tile the window of 572 by 386: 184 + 388 gives the width of the top row, and 236 +
// 126 + 24 the full height. A change to one panel therefore needs a matching change in its
// neighbours and in the size check.
const LayoutRow Layout[] = {
    {"CardsPanel1", "Form1", 0, 0, 184, 236, nullptr, true, false},
    {"Label1", "CardsPanel1", 24, 9, 71, 13, "PLAYER1", true, true},
    {"Label2", "CardsPanel1", 96, 9, 71, 13, "PLAYER2", true, true},
    {"Label3", "CardsPanel1", 60, 215, 71, 13, "PLAYER3", true, true},
    {"GCard1", "CardsPanel1", 25, 31, 71, 96, nullptr, true, false},
    {"GCard2", "CardsPanel1", 99, 31, 71, 96, nullptr, true, false},
    {"GCard3", "CardsPanel1", 59, 112, 71, 96, nullptr, true, false},
    {"OkBtn", "CardsPanel1", 9, 207, 25, 25, "OK", false, false},
    {"RokaCards", "Form1", 0, 236, 572, 126, nullptr, true, false},
    {"CardsPanel3", "Form1", 184, 0, 388, 236, nullptr, true, false},
    {"MCard3", "CardsPanel3", 83, 4, 71, 96, nullptr, true, false},
    {"Bevel1", "CardsPanel3", 0, 204, 388, 32, nullptr, true, false},
    {"SpeedButton1", "CardsPanel3", 4, 207, 57, 25, "New game", true, false},
    {"DialBtn", "CardsPanel3", 61, 207, 57, 25, "Dial", false, false},
    {"MCard1", "CardsPanel3", 8, 4, 71, 96, nullptr, true, false},
    {"TakeBtn", "CardsPanel3", 118, 207, 57, 25, "Take", false, false},
    {"PassBtn", "CardsPanel3", 231, 207, 57, 25, "Pass", false, false},
    {"Label4", "CardsPanel3", 335, 9, 33, 13, "PULE", true, true},
    {"Label6", "CardsPanel3", 371, 9, 8, 13, "0", true, true},
    {"PlayBtn", "CardsPanel3", 288, 207, 57, 25, "Play", false, false},
    {"MCard2", "CardsPanel3", 41, 92, 71, 96, nullptr, false, false},
    {"PaintBox1", "CardsPanel3", 184, 28, 195, 174, nullptr, true, false},
    {"Label8", "CardsPanel3", 137, 111, 8, 13, "0", true, true},
    {"Label7", "CardsPanel3", 120, 111, 9, 13, "P", true, true},
    {"SoloBtn", "CardsPanel3", 175, 207, 57, 25, "Solo", false, false},
    {"CardsPanel4", "Form1", 0, 362, 572, 24, nullptr, true, false},
    {"Label5", "CardsPanel4", 0, 0, -1, 24, "", true, true},
};

// Labels and buttons share no base class with a text() method, so each is tried in turn. Other
// widgets give an empty string; the layout test calls this just for rows with a caption.
QString TextOf(QWidget* widget) {
    if (auto* label = qobject_cast<QLabel*>(widget)) return label->text();
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) return button->text();
    return QString();
}

// The form is not built here, because its constructor reads the card set and each test must first
// decide what the folder holds.
class StartUp : public ::testing::Test {
  protected:
    GameFolder Folder;
    CapturedErrors Errors;
};

TEST_F(StartUp, LayoutMatchesTheTable) {
    Folder.CopyBuiltCardSet();
    TForm1 form(nullptr, Folder.Path());
    form.show();
    EXPECT_EQ(form.size(), QSize(572, 386));
    // Equal minimum and maximum sizes are what stop the user from resizing the window.
    EXPECT_EQ(form.minimumSize(), form.maximumSize()) << "the window keeps its size";
    EXPECT_EQ(form.windowTitle(), "VORU");
    EXPECT_EQ(form.font().pointSize(), 8);
    EXPECT_FALSE(form.windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_FALSE(form.windowFlags() & Qt::WindowMinimizeButtonHint);

    for (const LayoutRow& row : Layout) {
        SCOPED_TRACE(row.Name);
        auto* widget = form.findChild<QWidget*>(row.Name);
        ASSERT_NE(widget, nullptr);
        EXPECT_EQ(widget->parentWidget()->objectName(), row.Parent);
        EXPECT_EQ(widget->pos(), QPoint(row.X, row.Y));
        if (row.W >= 0) {
            EXPECT_EQ(widget->width(), row.W);
        }
        EXPECT_EQ(widget->height(), row.H);
        // isHidden() looks at the widget's own state, so a row is judged by itself even if its
        // parent were not shown; isVisible() would depend on the parents too.
        EXPECT_EQ(!widget->isHidden(), row.Visible);
        if (row.Caption) {
            EXPECT_EQ(TextOf(widget), row.Caption);
        }
        if (qobject_cast<QLabel*>(widget)) {
            EXPECT_EQ(widget->font().bold(), row.Bold);
            EXPECT_EQ(widget->font().pointSize(), 8);
            EXPECT_FALSE(widget->autoFillBackground()) << "labels start transparent";
        }
        if (auto* button = qobject_cast<QToolButton*>(widget)) {
            EXPECT_TRUE(button->autoRaise());
        }
    }
    // The background colour is already in the palette while autoFillBackground is off, so the
    // label stays transparent until filling is switched on.
    EXPECT_EQ(form.Label1->palette().color(QPalette::Window), QColor(0, 128, 128));
    EXPECT_EQ(form.Label1->alignment(), Qt::AlignCenter);
    for (TCard* card : {form.GCard1, form.GCard2, form.GCard3, form.MCard1, form.MCard3}) {
        EXPECT_TRUE(card->ShowDeck());
        EXPECT_EQ(card->DeckType(), Roses);
    }
    EXPECT_EQ(form.Sheet.Scores, QStringList({"0", "0", "0"}));
    EXPECT_TRUE(Errors.Messages.isEmpty());
}

TEST_F(StartUp, GoodCardSetIsReadInFileOrder) {
    Folder.CopyBuiltCardSet();
    TForm1 form(nullptr, Folder.Path());
    EXPECT_TRUE(Errors.Messages.isEmpty());
    ASSERT_EQ(form.RokaCards->DeckSize, 26);
    // CardSet counts from 1 and BuiltCodes from 0: entry 1 must be 47 and entry 26 must be 36.
    for (int i = 1; i <= 26; ++i)
        EXPECT_EQ(form.RokaCards->CardSet[i], BuiltCodes[i - 1]) << i;
    EXPECT_TRUE(form.CardSetFault().isEmpty());
}

TEST_F(StartUp, MissingCardSetOpensQuietlyAndRefusesToJoin) {
    TForm1 form(nullptr, Folder.Path());
    form.show();
    EXPECT_TRUE(Errors.Messages.isEmpty()) << "nothing is reported at start-up";
    // An unreadable card set leaves an empty deck, and the reason is held back until New game is
    // pressed.
    EXPECT_EQ(form.RokaCards->DeckSize, 0);
    EXPECT_EQ(form.Sheet.Scores, QStringList({"0", "0", "0"}));

    bool asked = false;
    form.NameQuery = [&](QString&) { return asked = true; };
    Click(form.SpeedButton1);
    ASSERT_EQ(Errors.Messages.size(), 1);
    EXPECT_EQ(Errors.Messages[0], "The card set file " + Folder.File("Voru.Ini") +
                                      " cannot be used: the file is missing.");
    EXPECT_FALSE(asked) << "no name is asked for a game that cannot be dealt";
    EXPECT_FALSE(QFile::exists(Folder.File("Voru.rec")));
    EXPECT_TRUE(form.SpeedButton1->isEnabled());
    EXPECT_EQ(form.Label5->text(), "");
}

TEST_F(StartUp, KeyThatIsNoNumberIsReportedAndTheWindowStillOpens) {
    Folder.WriteCardSet("[CARDS]\n47=\n45=\nx7=\n48=\n");
    TForm1 form(nullptr, Folder.Path());
    form.show();
    ASSERT_EQ(Errors.Messages.size(), 1);
    EXPECT_EQ(Errors.Messages[0], "'x7' is not a valid integer value.");
    // The size counts all four keys, although reading stops at the third. The valid 48 after it is
    // not taken over, so entries 3 and 4 both stay 0, and DeckSize alone does not show that a deck
    // can be dealt.
    ASSERT_EQ(form.RokaCards->DeckSize, 4);
    EXPECT_EQ(form.RokaCards->CardSet[1], 47);
    EXPECT_EQ(form.RokaCards->CardSet[2], 45);
    EXPECT_EQ(form.RokaCards->CardSet[3], 0);
    EXPECT_EQ(form.RokaCards->CardSet[4], 0) << "reading ends at the bad key";
    EXPECT_EQ(form.Sheet.Scores, QStringList({"0", "0", "0"}));
    EXPECT_TRUE(form.isVisible());
    EXPECT_TRUE(form.MCard2->isHidden());

    Click(form.SpeedButton1);
    // The start-up message is still in the list, so the refusal is the second one; it repeats the
    // bad key as its reason.
    ASSERT_EQ(Errors.Messages.size(), 2);
    EXPECT_TRUE(Errors.Messages[1].contains("'x7' is not a valid integer value"))
        << Errors.Messages[1].toStdString();
    EXPECT_FALSE(QFile::exists(Folder.File("Voru.rec")));
}

TEST_F(StartUp, CardSetsThatCannotBeDealtAreRefusedWithTheReason) {
    struct Case {
        QByteArray Text;
        QString Reason;
    };
    QByteArray twentySix = "[CARDS]\n";
    for (int code : BuiltCodes)
        twentySix += QByteArray::number(code) + "=\n";
    // Each replacement works on a copy, since replace() changes the array in place. The newline
    // and equals sign tie the match to the whole key 36, the last one. Turning it into 53 breaks
    // the range, and turning it into 47 repeats the first card; both keep the count at 26, so the
    // count check cannot be what refuses them.
    const Case cases[] = {
        {"[OTHER]\n1=\n", "it lists no cards in section [CARDS]"},
        {"[CARDS]\n1=\n2=\n", "it lists 2 cards in section [CARDS], a deal needs 26"},
        {QByteArray(twentySix).replace("\n36=", "\n53="), "card code 53 is not between 1 and 52"},
        {QByteArray(twentySix).replace("\n36=", "\n47="), "card code 47 is listed twice"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Reason.toStdString());
        // The collector is shared by all the cases, so the count of 1 below holds only after
        // clearing.
        Errors.Messages.clear();
        Folder.WriteCardSet(c.Text);
        TForm1 form(nullptr, Folder.Path());
        // Unlike a key that is no number, these faults are not reported when the window opens.
        EXPECT_TRUE(Errors.Messages.isEmpty());
        // Says OK to the name question, so that a card set wrongly let through would go on to join
        // and be caught by the checks below.
        form.NameQuery = [](QString&) { return true; };
        Click(form.SpeedButton1);
        ASSERT_EQ(Errors.Messages.size(), 1);
        EXPECT_EQ(Errors.Messages[0], "The card set file " + Folder.File("Voru.Ini") +
                                          " cannot be used: " + c.Reason + ".");
        EXPECT_TRUE(form.SpeedButton1->isEnabled());
        EXPECT_FALSE(QFile::exists(Folder.File("Voru.rec")));
    }
}

// Answers the next modal name dialog from inside its own event loop.
void AnswerNameDialog(const std::function<void(QInputDialog*)>& answer) {
    // The timer fires once an event loop runs, which here is the dialog's own, so this must be
    // called before the click that blocks in it. The answer is captured by copy because the
    // reference parameter may be gone by then.
    QTimer::singleShot(0, [answer] {
        QWidget* modal = nullptr;
        // The dialog may not be active yet when the timer fires. The condition stores the widget
        // as it tests it, so modal is set once the wait succeeds.
        WaitFor([&] { return (modal = QApplication::activeModalWidget()) != nullptr; });
        auto* dialog = qobject_cast<QInputDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        answer(dialog);
    });
}

TEST_F(StartUp, NameDialogCancelChangesNothing) {
    Folder.CopyBuiltCardSet();
    TForm1 form(nullptr, Folder.Path());
    // Keeps the settings inside the test's folder, where no such file exists yet; the dialog is
    // then expected to open with an empty name.
    form.WindowSettingsFile = Folder.File("window.ini");
    form.show();
    // Shows that the callback ran. Without it, the checks inside would be skipped unnoticed if no
    // dialog came up.
    bool seen = false;
    AnswerNameDialog([&](QInputDialog* dialog) {
        seen = true;
        EXPECT_EQ(dialog->windowTitle(), "ATTENTION!");
        EXPECT_EQ(dialog->labelText(), "Input your name");
        EXPECT_EQ(dialog->textValue(), "");
        auto* edit = dialog->findChild<QLineEdit*>();
        ASSERT_NE(edit, nullptr);
        // The field takes more than the 25 characters a game can hold; the cut is made after the
        // dialog, not by it.
        EXPECT_EQ(edit->maxLength(), 255);
        dialog->reject();
    });
    Click(form.SpeedButton1);
    EXPECT_TRUE(seen);
    EXPECT_TRUE(form.SpeedButton1->isEnabled());
    EXPECT_EQ(form.Label5->text(), "");
    EXPECT_EQ(form.Voru1->MyNumber(), 0);
    EXPECT_FALSE(QFile::exists(Folder.File("Voru.rec"))) << "Join was not called";
    EXPECT_TRUE(Errors.Messages.isEmpty());
}

TEST_F(StartUp, NameDialogOkWithEmptyNameJoins) {
    Folder.CopyBuiltCardSet();
    TForm1 form(nullptr, Folder.Path());
    form.WindowSettingsFile = Folder.File("window.ini");
    // A short interval, so that the title change awaited below comes soon.
    form.Voru1->PollInterval = 10;
    form.show();
    AnswerNameDialog([](QInputDialog* dialog) { dialog->accept(); });
    Click(form.SpeedButton1);
    // The number is known as soon as the click returns, but the title changes later, so that check
    // has to wait. An empty name still leaves the space after "VORU".
    EXPECT_EQ(form.Voru1->MyNumber(), 1);
    EXPECT_FALSE(form.SpeedButton1->isEnabled());
    EXPECT_EQ(form.Label5->text(), "Waiting for all player...");
    ASSERT_TRUE(WaitFor([&] { return form.windowTitle() == "VORU "; }));
    EXPECT_EQ(form.Label3->text(), "");
    EXPECT_TRUE(Errors.Messages.isEmpty());
}

TEST_F(StartUp, NameIsCutTo25AndSeatsFillInAsPlayersJoin) {
    Folder.CopyBuiltCardSet();
    // The name has 27 characters. The first 25 end with "Christine", so "-Z" is lost.
    auto first = MakeWindow(Folder, "Annabelle-Marie-Christine-Z");
    QStringList notes;
    // The cut is reported as a note and not as an error, which is why the error list must still be
    // empty at the end.
    first->NameNote = [&](const QString& note) { notes << note; };
    Click(first->SpeedButton1);
    EXPECT_EQ(notes, QStringList{"The game file holds a name of at most 25 Latin-1 characters: "
                                 "you play as \"Annabelle-Marie-Christine\"."});
    ASSERT_TRUE(
        WaitFor([&] { return TForm1::NameShown(first->Label3) == "Annabelle-Marie-Christine"; }));
    EXPECT_TRUE(first->Label3->text().endsWith(QChar(0x2026))) << "shortened in its label";
    EXPECT_EQ(first->Label3->toolTip(), "Annabelle-Marie-Christine");
    EXPECT_EQ(first->windowTitle(), "VORU Annabelle-Marie-Christine");
    EXPECT_EQ(first->Label1->text(), "") << "the seat of a player who has not joined is empty";
    EXPECT_EQ(first->Label2->text(), "");

    auto second = MakeWindow(Folder, "Bert");
    Click(second->SpeedButton1);
    // Each window puts its own player in Label3, the next seat in Label1 and the one after that in
    // Label2, going round from 3 to 1. Player 1 therefore sees Bert in Label1, while player 2 sees
    // player 1 in Label2.
    ASSERT_TRUE(WaitFor([&] { return first->Label1->text() == "Bert"; }));
    EXPECT_EQ(first->Label2->text(), "");
    ASSERT_TRUE(
        WaitFor([&] { return TForm1::NameShown(second->Label2) == "Annabelle-Marie-Christine"; }));
    EXPECT_EQ(second->Label3->text(), "Bert");
    EXPECT_EQ(second->Label1->text(), "");
    EXPECT_TRUE(Errors.Messages.isEmpty());
}

TEST_F(StartUp, NewGameIsOffWhileTheThirdJoinWaits) {
    Folder.CopyBuiltCardSet();
    auto first = MakeWindow(Folder, "Anna");
    auto second = MakeWindow(Folder, "Bert");
    // Both must have joined before the third click, so that the third window gets number 3 and its
    // Join has others to wait for.
    Click(first->SpeedButton1);
    Click(second->SpeedButton1);
    auto third = MakeWindow(Folder, "Cora");
    int asked = 0;
    third->NameQuery = [&](QString& name) {
        ++asked;
        name = "Cora";
        return true;
    };
    bool seenWaiting = false;
    // Set before the click, so it fires when Join runs events while waiting. If Join returned
    // without doing so, seenWaiting would still be false at the check after the click.
    QTimer::singleShot(0, [&] {
        // Inside the third Join, while it waits for the others to take it up.
        seenWaiting = third->Voru1->MyNumber() == 3;
        EXPECT_FALSE(third->SpeedButton1->isEnabled());
        // The press reaches a disabled button. If it started a second join, NameQuery would run
        // again and asked would be 2.
        Click(third->SpeedButton1);
    });
    Click(third->SpeedButton1);
    EXPECT_TRUE(seenWaiting);
    EXPECT_EQ(asked, 1) << "a second press during the wait starts nothing";
    EXPECT_FALSE(third->SpeedButton1->isEnabled());
    EXPECT_EQ(third->Label5->text(), "Waiting for all player...");
    EXPECT_TRUE(Errors.Messages.isEmpty());
}

TEST_F(StartUp, FourthPlayerIsRefusedAndMayTryAgain) {
    Folder.CopyBuiltCardSet();
    // Holds the three windows until the test ends, so their players are still in the game when the
    // fourth tries to join.
    std::vector<std::unique_ptr<TForm1>> windows;
    for (const char* name : {"Anna", "Bert", "Cora"}) {
        windows.push_back(MakeWindow(Folder, name));
        Click(windows.back()->SpeedButton1);
    }
    for (auto& window : windows)
        EXPECT_FALSE(window->SpeedButton1->isEnabled());
    auto fourth = MakeWindow(Folder, "Dora");
    Click(fourth->SpeedButton1);
    ASSERT_EQ(Errors.Messages.size(), 1);
    EXPECT_EQ(Errors.Messages[0], "To many player.");
    EXPECT_TRUE(fourth->SpeedButton1->isEnabled());
    EXPECT_EQ(fourth->Label5->text(), "");
    EXPECT_EQ(fourth->Voru1->MyNumber(), 0);

    Click(fourth->SpeedButton1);
    // The same refusal comes again, making two messages in all: the failed attempt used up no seat
    // and left the button working.
    EXPECT_EQ(Errors.Messages.size(), 2);
    EXPECT_TRUE(fourth->SpeedButton1->isEnabled());
}

} // namespace
