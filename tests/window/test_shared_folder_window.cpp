// The window on a shared game folder that holds strange things: a game file
// that is no regular file is refused at New game with a clear message and
// nothing written; a card set file that is no regular file never blocks the
// start and is refused at New game; a folder that cannot be used is told
// before any name is asked. Texts from the file and the players are shown as
// plain text. And the window's own command line.

#include "StrangeFiles.h"
#include "WindowTestSupport.h"
#include "window/WindowOptions.h"

#include <QLabel>
#include <QMessageBox>

namespace {

// Each test puts something unusual at a path the window will open, builds a window on the folder,
// presses New game and compares the collected message with the full expected text. The fixture
// supplies the game folder, the message collector and a second directory whose file of known bytes
// shows whether a refused open reached outside. Loops that reuse the folder clear the messages and
// the old entry before making the next one, so a case sees just its own result. The later tests
// stand without the fixture and check label text formats and the parsing of command line
// arguments.
struct WindowOnStrangeFolder : ::testing::Test {
    GameFolder Folder;
    QTemporaryDir Outside;
    // Built from Outside, so it must stay declared below it: members are initialised in
    // declaration order.
    QString OutsideFile = Outside.filePath("notes.txt");
    const QByteArray OutsideBytes = QByteArray(560, 'n');
    CapturedErrors Errors;

    void SetUp() override {
        QFile f(OutsideFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(OutsideBytes);
    }
    // Gives an empty array when the file cannot be opened, which differs from the 560 bytes
    // written in SetUp, so a deleted file fails the comparison just as a changed one does.
    QByteArray OutsideNow() const {
        QFile f(OutsideFile);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

} // namespace

TEST_F(WindowOnStrangeFolder, AGameFileThatIsNoRegularFileIsRefusedAtNewGame) {
    Folder.CopyBuiltCardSet();
    for (const TStrangeCase& k : StrangeCases) {
        SCOPED_TRACE(k.What);
        Errors.Messages.clear();
        // The previous case may have left a file, a link or a folder. QFile::remove comes first
        // because it takes away a link itself; removeRecursively then deals with a real folder and
        // does nothing when the path is already free.
        QFile::remove(Folder.GameFile());
        QDir(Folder.GameFile()).removeRecursively();
        // The dangling link points at made.rec, which is not created here. An open that follows
        // the link and creates its target would make that file appear, and the last check of the
        // loop looks for it.
        ASSERT_TRUE(MakeStrange(k.Kind, Folder.GameFile(),
                                k.Kind == TStrange::DanglingLink ? Outside.filePath("made.rec")
                                                                 : OutsideFile));
        auto window = MakeWindow(Folder, "Anna");
        Click(window->SpeedButton1);
        // Fatal on purpose: the next line indexes the list, which must not happen when it is
        // empty.
        ASSERT_EQ(Errors.Messages.size(), 1);
        EXPECT_EQ(Errors.Messages[0],
                  "The game file " + Folder.GameFile() + " is " + k.KindText +
                      ", not a regular file. The game opens only a regular file of that name and "
                      "has written nothing. Remove it, or play in another folder with --dir.");
        EXPECT_FALSE(window->Voru1->Connected());
        EXPECT_TRUE(window->SpeedButton1->isEnabled());
        EXPECT_EQ(window->Label5->text(), "");
        EXPECT_EQ(OutsideNow(), OutsideBytes);
        EXPECT_FALSE(QFile::exists(Outside.filePath("made.rec")));
    }
}

TEST_F(WindowOnStrangeFolder, ACardSetFileThatIsNoRegularFileNeverBlocksAndIsRefused) {
    struct Case {
        const char* What;
        TStrange Kind;
        QString Target;
        QString Problem;
    };
    // The pipe lives in Outside, so clearing the card set path between cases removes the link to
    // it and leaves the pipe for later use.
    const QString pipe = Outside.filePath("pipe");
    ASSERT_TRUE(MakeStrange(TStrange::Pipe, pipe, {}));
    const Case cases[] = {
        {"a named pipe", TStrange::Pipe, {}, "it is a named pipe, not a regular file"},
        {"a folder", TStrange::Folder, {}, "it is a folder, not a regular file"},
        {"a device", TStrange::Device, {}, "it is a device, not a regular file"},
        {"a link to a named pipe", TStrange::LinkToFile, pipe,
         "it is a named pipe, not a regular file"},
        {"a link to a device that never ends", TStrange::LinkToFile, "/dev/zero",
         "it is a device, not a regular file"},
    };
    const QString iniFile = Folder.File(CardSetFileName);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.What);
        Errors.Messages.clear();
        QFile::remove(iniFile);
        QDir(iniFile).removeRecursively();
        ASSERT_TRUE(MakeStrange(k.Kind, iniFile, k.Target));
        // Opening a pipe for reading can wait for a writer, and /dev/zero has no end, so a start
        // that simply read the card set would hang on this line instead of failing a check.
        auto window = MakeWindow(Folder, "Anna");
        EXPECT_TRUE(Errors.Messages.isEmpty()) << "nothing is told at start-up";
        EXPECT_EQ(window->RokaCards->DeckSize, 0);
        Click(window->SpeedButton1);
        ASSERT_EQ(Errors.Messages.size(), 1);
        EXPECT_EQ(Errors.Messages[0],
                  "The card set file " + iniFile + " cannot be used: " + k.Problem + ".");
        // The card set is refused before the game file is created, so a folder without a usable
        // deck gains no game.
        EXPECT_FALSE(QFile::exists(Folder.GameFile()));
        EXPECT_TRUE(window->SpeedButton1->isEnabled());
    }
}

TEST_F(WindowOnStrangeFolder, AFolderThatCannotBeUsedIsToldBeforeANameIsAsked) {
    const QString missing = Folder.File("gone");
    auto window = MakeWindow(missing, "Anna");
    EXPECT_TRUE(window->SpeedButton1->toolTip().startsWith("Game folder: " + missing + "\n"));
    bool asked = false;
    // The assignment is also the return value: if the window did ask, the answer would be OK and
    // asked would be true.
    window->NameQuery = [&](QString&) { return asked = true; };
    Click(window->SpeedButton1);
    // Comparing the whole list checks the count too. The missing folder has no card set either,
    // yet just the folder is reported.
    EXPECT_EQ(Errors.Messages, QStringList{"The game folder " + missing +
                                           " does not exist. Choose another game folder with "
                                           "--dir."});
    EXPECT_FALSE(asked);
    EXPECT_TRUE(window->SpeedButton1->isEnabled());
}

// A name that looks like markup, and one that points at a local picture, are
// shown as the text they are, in every label.
TEST(PlainText, NamesFromTheFileAreShownAsText) {
    GameFolder folder;
    folder.CopyBuiltCardSet();
    CapturedErrors errors;
    // With 22 characters the picture tag fits the limit of 25 for a name, so left(25) keeps it
    // whole, closing bracket included.
    const QString zed = "<h1>Zed</h1>", img = "<img src=\"/etc/hosts\">";
    auto first = MakeWindow(folder, zed);
    Click(first->SpeedButton1);
    auto second = MakeWindow(folder, img.left(25));
    Click(second->SpeedButton1);
    ASSERT_TRUE(WaitFor(
        [&] { return TForm1::NameShown(second->Label2) == zed; })); // the seat after the next
    EXPECT_EQ(TForm1::NameShown(first->Label3), zed);
    EXPECT_EQ(TForm1::NameShown(second->Label3), img.left(25));
    // The format is checked as well as the text, because a label left on automatic detection would
    // return the same text() while drawing it as markup.
    for (TForm1* w : {first.get(), second.get()})
        for (QLabel* label : w->findChildren<QLabel*>())
            EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->objectName().toStdString();
    // Shown as text, the status line names the dealer with the brackets.
    auto third = MakeWindow(folder, "Cora");
    Click(third->SpeedButton1);
    ASSERT_TRUE(WaitFor([&] {
        return third->Label5->text() == "Waiting for player " + img.left(25) + " dial...";
    }));
    EXPECT_TRUE(errors.Messages.isEmpty());
}

TEST(PlainText, TheErrorBoxShowsItsMessageAsText) {
    struct Watch : QObject {
        QList<Qt::TextFormat> Formats;
        // The filter sits on the application, so it sees the events of every widget; the cast
        // picks out message boxes. Returning false lets each event go on to its receiver.
        bool eventFilter(QObject* watched, QEvent* event) override {
            auto* box = qobject_cast<QMessageBox*>(watched);
            if (box && event->type() == QEvent::Show) {
                Formats << box->textFormat();
                // Queued, so the box is closed after its Show event has been handled. Without this
                // call the test would wait for somebody to press OK.
                QMetaObject::invokeMethod(
                    box, [box] { box->done(QMessageBox::Ok); }, Qt::QueuedConnection);
            }
            return false;
        }
    } watch;
    QCoreApplication::instance()->installEventFilter(&watch);
    ShowErrorBox("'<b>x</b>' is not a valid integer value");
    QCoreApplication::instance()->removeEventFilter(&watch);
    EXPECT_EQ(watch.Formats, QList<Qt::TextFormat>{Qt::PlainText});
}

TEST(WindowOptions, DirPositionAndComputers) {
    // The last two fields have defaults, so a row that leaves them out expects no computer players
    // and the normal level.
    struct Case {
        QStringList Arguments;
        int ExitCode;
        QString Dir;
        std::optional<QPoint> Pos;
        int Computers = 0;
        TLevel Level = TLevel::Normal;
    };
    // A value may begin with a minus sign and have a space after the comma: "-10, 20" gives
    // QPoint(-10, 20). A level alone is accepted and leaves Computers at 0, although an explicit
    // "--computers 0" is refused.
    const Case cases[] = {
        {{}, 0, {}, {}},
        {{"--dir", "/srv/voru"}, 0, "/srv/voru", {}},
        {{"--pos", "580,0"}, 0, {}, QPoint(580, 0)},
        {{"--pos", "-10, 20", "--dir=/x"}, 0, "/x", QPoint(-10, 20)},
        {{"--pos", "580"}, 64, {}, {}},
        {{"--pos", "a,b"}, 64, {}, {}},
        {{"extra"}, 64, {}, {}},
        {{"--size"}, 64, {}, {}},
        {{"--computers", "2", "--level", "strong"}, 0, {}, {}, 2, TLevel::Strong},
        {{"--computers", "1"}, 0, {}, {}, 1, TLevel::Normal},
        {{"--level", "easy"}, 0, {}, {}, 0, TLevel::Easy},
        {{"--computers", "3"}, 64, {}, {}},
        {{"--computers", "0"}, 64, {}, {}},
        {{"--level", "random"}, 64, {}, {}},
        {{"--level", "hard"}, 64, {}, {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.Arguments.join(' ').toStdString());
        // The parser expects the program name as the first element, so "voru" goes in front of the
        // arguments of each case.
        const TParsedWindowOptions parsed = ParseWindowOptions(QStringList{"voru"} + k.Arguments);
        EXPECT_EQ(parsed.ExitCode, k.ExitCode) << parsed.Text.toStdString();
        if (k.ExitCode != 0) {
            EXPECT_FALSE(parsed.Options);
            EXPECT_TRUE(parsed.Text.contains("--pos")) << "the usage is shown";
            // A refused command line carries no Options, so the field checks below must be
            // skipped.
            continue;
        }
        ASSERT_TRUE(parsed.Options);
        EXPECT_EQ(parsed.Options->Dir, k.Dir);
        EXPECT_EQ(parsed.Options->Pos, k.Pos);
        EXPECT_EQ(parsed.Options->Computers, k.Computers);
        EXPECT_EQ(parsed.Options->Level, k.Level);
    }
}
