// Three windows keep their game when the shared file fails under them: a
// write that fails during play is reported once and can be tried again with
// the same button, and a file that vanishes and comes back is shown once in
// each window's error box, after which the game goes on.

#include "WindowTestSupport.h"

#include <QTimer>
#include <QToolButton>
#include <array>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// While it lives, every write to the game file fails with "File access
// denied.", root's as well: the file's name points at a memory file that holds
// the same bytes and is sealed against writing, while the real file waits
// under another name. Reads go on as before. End gives the real file back.
class WriteRefusal {
  public:
    explicit WriteRefusal(const GameFolder& folder)
        : Path(folder.GameFile()), Kept(folder.GameFile() + ".kept") {
        const QByteArray bytes = folder.GameBytes();
        Fd = ::memfd_create("refusing-game", MFD_CLOEXEC | MFD_ALLOW_SEALING);
        EXPECT_GE(Fd, 0);
        EXPECT_EQ(::write(Fd, bytes.constData(), std::size_t(bytes.size())), bytes.size());
        EXPECT_EQ(::fcntl(Fd, F_ADD_SEALS, F_SEAL_WRITE | F_SEAL_SHRINK | F_SEAL_GROW), 0);
        EXPECT_TRUE(QFile::rename(Path, Kept));
        EXPECT_TRUE(QFile::link(QString("/proc/%1/fd/%2").arg(::getpid()).arg(Fd), Path));
    }
    ~WriteRefusal() { End(); }
    WriteRefusal(const WriteRefusal&) = delete;
    WriteRefusal& operator=(const WriteRefusal&) = delete;

    void End() {
        if (Fd < 0) return;
        EXPECT_TRUE(QFile::remove(Path));
        EXPECT_TRUE(QFile::rename(Kept, Path));
        ::close(Fd);
        Fd = -1;
    }

  private:
    QString Path;
    QString Kept;
    int Fd = -1;
};

bool AllIdle(const TGameRecord& rec) {
    return rec.Actions[1] == actIdle && rec.Actions[2] == actIdle && rec.Actions[3] == actIdle;
}

// Three windows joined in a new deal; player 2 deals, player 3 chooses first
// and leads the first trick. The copies ask again quickly while the file fails.
class FlakyShare : public ::testing::Test {
  protected:
    GameFolder Folder;
    std::array<std::unique_ptr<TForm1>, 4> W; // by player number

    void SetUp() override {
        Folder.CopyBuiltCardSet();
        const char* const names[] = {"", "Anna", "Bert", "Cora"};
        for (int p = 1; p <= 3; ++p) {
            W[p] = MakeWindow(Folder, names[p]);
            W[p]->Voru1->RetryInterval = 20;
            Click(W[p]->SpeedButton1);
            ASSERT_EQ(W[p]->Voru1->MyNumber, p);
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

    // Waits until every window holds its hand and player 3 may choose.
    bool Dealt() {
        return WaitFor([&] {
            return All([](TForm1& w, int) { return VisibleHand(w).size() == 8; }) &&
                   P(3).TakeBtn->isEnabled();
        });
    }

    // Waits until every copy has taken up every action, and each has read the
    // file since: a still moment in which the file may be swapped.
    bool Settled() {
        if (!WaitFor([&] { return AllIdle(Folder.Record()); })) return false;
        return All([](TForm1& w, int) { return TicksPass(w, 2); });
    }
};

struct FailingWrite {
    const char* Name;
    bool TakeFirst; // the command comes after a take that went well
    QToolButton* Ui_TForm1::*Button;
    // What every window shows once the command has gone through.
    std::function<bool(TForm1&, int)> Arrived;
};

bool PlayOffered(TForm1& w, int p) {
    return !w.PlayBtn->isHidden() && w.PlayBtn->isEnabled() == (p == 3);
}
bool FirstTurn(TForm1& w, int p) {
    return w.Label5->text() ==
           (p == 3 ? QString("Your turn") : QString("Waiting for Cora turn..."));
}

const FailingWrite FailingWrites[] = {
    {"Take", false, &Ui_TForm1::TakeBtn, PlayOffered},
    {"Solo", false, &Ui_TForm1::SoloBtn, PlayOffered},
    {"Play", true, &Ui_TForm1::PlayBtn, FirstTurn},
};

void PrintTo(const FailingWrite& k, std::ostream* os) {
    *os << k.Name;
}

class FailingWriteTest : public FlakyShare, public ::testing::WithParamInterface<FailingWrite> {};

// The command's write is refused: one report, nothing reaches the others, the
// copy stays in the game and the button stays enabled. Pressed again once the
// file takes writes, the command goes through and the game moves on.
TEST_P(FailingWriteTest, IsReportedOnceAndTheSameButtonTriesAgain) {
    const FailingWrite& k = GetParam();
    Click(P(2).DialBtn);
    ASSERT_TRUE(Dealt());
    if (k.TakeFirst) {
        Click(P(3).TakeBtn);
        ASSERT_TRUE(WaitFor([&] { return All(PlayOffered); }));
    }
    ASSERT_TRUE(Settled());
    TForm1& cora = P(3);
    QToolButton* button = cora.*k.Button;
    ASSERT_TRUE(button->isEnabled());
    const TGameRecord before = Folder.Record();

    CapturedErrors errors;
    WriteRefusal refusal(Folder);
    ASSERT_TRUE(TicksPass(cora, 2)) << "the copy reads the refusing file";
    Click(button);
    EXPECT_EQ(errors.Messages, QStringList{"File access denied."});
    EXPECT_TRUE(button->isEnabled()) << "the command can be given again";
    for (int p = 1; p <= 3; ++p)
        ASSERT_TRUE(TicksPass(P(p), 3));
    EXPECT_EQ(errors.Messages.size(), 1) << "the copies read on without a word";
    for (int p = 1; p <= 3; ++p) {
        EXPECT_TRUE(P(p).Voru1->Connected);
        EXPECT_EQ(P(p).Voru1->MyNumber, p);
        EXPECT_FALSE(k.Arrived(P(p), p)) << "nothing went out: player " << p;
    }

    refusal.End();
    const TGameRecord kept = Folder.Record();
    EXPECT_EQ(std::memcmp(&before, &kept, sizeof before), 0) << "the real file is untouched";
    ASSERT_TRUE(TicksPass(cora, 2)) << "the copy reads the real file again";
    Click(button);
    ASSERT_TRUE(WaitFor([&] { return All(k.Arrived); }));
    EXPECT_FALSE(button->isEnabled());
    EXPECT_EQ(errors.Messages.size(), 1);
}

INSTANTIATE_TEST_SUITE_P(Window, FailingWriteTest, ::testing::ValuesIn(FailingWrites),
                         [](const auto& info) { return std::string(info.param.Name); });

// The file vanishes in the middle of a deal: each window shows "File not
// found." once in its error box and stays in the game as it was. When the file
// is back, the copies read it at their next try, and the next action reaches
// every window.
TEST_F(FlakyShare, AVanishedFileIsShownOnceInEachWindowAndTheGameGoesOn) {
    ASSERT_TRUE(Settled());
    const QByteArray bytes = Folder.GameBytes();
    QStringList shown;
    for (int p = 1; p <= 3; ++p)
        shown << P(p).Label5->text();

    ErrorBoxes boxes;
    ASSERT_TRUE(QFile::remove(Folder.GameFile()));
    ASSERT_TRUE(WaitFor([&] {
        return All(
            [](TForm1& w, int) { return w.Voru1->Timer->interval() == w.Voru1->RetryInterval; });
    })) << "every copy asks again at the slower pace";
    for (int p = 1; p <= 3; ++p)
        ASSERT_TRUE(TicksPass(P(p), 5));
    EXPECT_EQ(boxes.Texts, QStringList(3, "File not found.")) << "one box for each window";
    for (int p = 1; p <= 3; ++p) {
        TForm1& w = P(p);
        EXPECT_TRUE(w.Voru1->Connected);
        EXPECT_EQ(w.Voru1->MyNumber, p);
        EXPECT_FALSE(w.SpeedButton1->isEnabled());
        EXPECT_EQ(w.Label5->text(), shown[p - 1]);
        EXPECT_EQ(w.DialBtn->isEnabled(), p == 2);
    }

    Folder.SetGameBytes(bytes);
    ASSERT_TRUE(WaitFor([&] {
        return All(
            [](TForm1& w, int) { return w.Voru1->Timer->interval() == w.Voru1->PollInterval; });
    })) << "every copy reads the file again";
    Click(P(2).DialBtn);
    ASSERT_TRUE(Dealt());
    EXPECT_EQ(boxes.Texts.size(), 3);
}

// An action that the window cannot show (a turn of player 0, written by a
// damaged copy) fails inside the action handler: the error is reported once,
// nothing escapes into Qt's event dispatch, and the poll goes on, so the next
// action reaches the window.
TEST(ActionHandler, AnActionTheWindowCannotShowIsReportedAndThePollGoesOn) {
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
    ASSERT_TRUE(WaitFor([&] { return !errors.Messages.isEmpty(); }));
    EXPECT_EQ(errors.Messages, QStringList{"array index out of range."});
    EXPECT_EQ(folder.Record().Actions[1], actIdle) << "the action was taken up";
    EXPECT_EQ(window->Label5->text(), "Waiting for all player...");

    rec.Active = 1;
    folder.WriteRecord(rec);
    ASSERT_TRUE(WaitFor([&] { return window->Label5->text() == "Your turn"; }));
    EXPECT_TRUE(window->Voru1->Connected);
    EXPECT_EQ(errors.Messages.size(), 1);
}

} // namespace
