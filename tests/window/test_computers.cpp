// The window's computer players: added by its control, they join the game as
// voru-player processes and play whole deals with the person at the window;
// none outlives the window. A computer player that cannot be started is
// reported, and the window goes on.

#include "WindowTestSupport.h"
#include "game/Seat.h"
#include "window/ComputerPlayers.h"

#include <QComboBox>
#include <cerrno>
#include <csignal>

namespace {

bool ProcessExists(qint64 pid) {
    return ::kill(pid_t(pid), 0) == 0 || errno != ESRCH;
}

// Plays the window's part by clicks until done() holds; false when the
// window waits in vain for its next command.
bool PlayUntil(TForm1& w, const std::function<bool()>& done) {
    const auto usable = [](QWidget* widget) { return widget->isVisible() && widget->isEnabled(); };
    bool takeNext = false;
    while (!done()) {
        const bool ready = WaitFor(
            [&] {
                return done() || !w.Voru1->Connected() || usable(w.DialBtn) || usable(w.TakeBtn) ||
                       usable(w.PlayBtn) || w.OkBtn->isVisible() ||
                       (w.Label5->text() == "Your turn" && w.RokaCards->OnCardDblClick());
            },
            20000);
        if (!ready || !w.Voru1->Connected()) return false;
        if (done()) break;
        if (usable(w.DialBtn)) {
            Click(w.DialBtn);
        } else if (usable(w.TakeBtn)) {
            // Every other choice a take, so that the window also plays as taker.
            Click(takeNext ? w.TakeBtn : w.PassBtn);
            takeNext = !takeNext;
        } else if (usable(w.PlayBtn)) {
            Click(w.PlayBtn);
        } else if (w.OkBtn->isVisible()) {
            Click(w.OkBtn);
        } else {
            const std::vector<uint16_t> playable = PlayableInHand(w);
            if (playable.empty()) return false;
            DoubleClickInHand(w, playable.front());
        }
    }
    return true;
}

} // namespace

TEST(Computers, TwoStrongComputersAddedByTheControlPlayWholeDealsAndEndWithTheWindow) {
    GameFolder folder;
    folder.CopyBuiltCardSet();
    CapturedErrors errors;
    auto window = MakeWindow(folder, "Wendy");
    TForm1& w = *window;
    w.Computers->ThinkMs = 0;
    EXPECT_FALSE(w.AddComputerBtn->isVisible()) << "no game joined, nothing to add to";

    Click(w.SpeedButton1);
    ASSERT_EQ(w.Voru1->MyNumber(), 1);
    ASSERT_TRUE(w.AddComputerBtn->isVisible());
    ASSERT_TRUE(w.ComputerLevelBox->isVisible());
    w.ComputerLevelBox->setCurrentText("Strong");
    Click(w.AddComputerBtn);
    ASSERT_TRUE(WaitFor([&] { return w.Voru1->Record().Players == 2; }, 10000))
        << errors.Messages.join('\n').toStdString();
    EXPECT_EQ(w.Voru1->NameOf(2), "Strong 2");
    ASSERT_TRUE(w.AddComputerBtn->isVisible()) << "one seat is still free";
    // The second by its key, which does what the button does.
    QTest::keyClick(&w, Qt::Key_C);
    ASSERT_TRUE(WaitFor([&] { return w.Voru1->Record().Players == 3; }, 10000));
    EXPECT_FALSE(w.AddComputerBtn->isVisible()) << "the table is full";
    EXPECT_FALSE(w.ComputerLevelBox->isVisible());

    const QList<qint64> pids = w.Computers->ProcessIds();
    ASSERT_EQ(pids.size(), 2);
    EXPECT_TRUE(PlayUntil(w, [&] { return w.Sheet.Games() >= 2; }))
        << "the window is stuck at \"" << w.Label5->text().toStdString() << "\"";
    EXPECT_TRUE(w.Voru1->Connected()) << "the computer players stay for the whole game";
    EXPECT_EQ(w.Computers->Running(), 2);

    window.reset();
    for (qint64 pid : pids)
        EXPECT_FALSE(ProcessExists(pid)) << "computer player " << pid << " outlived the window";
    EXPECT_TRUE(errors.Messages.isEmpty()) << errors.Messages.join('\n').toStdString();
}

TEST(Computers, AComputerPlayerThatCannotStartIsReported) {
    // A program that is not there is told at once; one the system cannot run
    // (its interpreter is missing) once the system says so, and the window
    // waits for neither.
    struct TCase {
        const char* Contents; // null: no program
        const char* Said;
    };
    const TCase cases[] = {
        {nullptr, "The computer player cannot be started"},
        {"#!/nonexistent/interpreter\n", "The computer player Normal 2 cannot be started"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Said);
        GameFolder folder;
        folder.CopyBuiltCardSet();
        CapturedErrors errors;
        auto window = MakeWindow(folder, "Wendy");
        TForm1& w = *window;
        w.Computers->Program = folder.File("voru-player");
        if (c.Contents) {
            QFile program(w.Computers->Program);
            ASSERT_TRUE(program.open(QIODevice::WriteOnly));
            program.write(c.Contents);
            program.close();
            program.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        Click(w.SpeedButton1);
        ASSERT_TRUE(w.AddComputerBtn->isVisible());
        Click(w.AddComputerBtn);
        ASSERT_TRUE(WaitFor([&] { return !errors.Messages.isEmpty(); }, 10000));
        ASSERT_EQ(errors.Messages.size(), 1);
        EXPECT_TRUE(errors.Messages[0].startsWith(c.Said)) << errors.Messages[0].toStdString();
        EXPECT_EQ(w.Computers->Running(), 0);
        EXPECT_TRUE(WaitFor([&] { return w.AddComputerBtn->isVisible(); }, 10000))
            << "it may be tried again";
    }
}
