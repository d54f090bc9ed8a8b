// A game folder that may not be written: "New game" cannot make the game file,
// says so in the error report, and leaves the window as it was; once the
// folder may be written again, "New game" joins.
//
// Permission bits do not stop root. Run as root (as the tests and CI are), the
// case runs a copy of this very program as the user nobody, with only this
// case selected, on a folder that root hands over to nobody. Both lie under
// /tmp, so the case runs wherever the build tree is, even in a folder that
// nobody may not enter.

#include "Nobody.h"
#include "WindowTestSupport.h"

#include <QFileInfo>
#include <QProcess>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Names the folder to the run as nobody; that run plays in it.
const char* const FolderVariable = "VORU_TEST_READONLY_FOLDER";
const char* const CaseName = "ReadOnlyFolder.NewGameIsRefusedUntilTheFolderMayBeWritten";
// The child's exit code when it could not become nobody.
constexpr int CannotDropRoot = 77;

// The case itself, as a user whom permission bits stop, on a folder of that
// user's own that holds the card set file.
void RefuseThenJoin(const QString& dir) {
    const QByteArray path = QFile::encodeName(dir);
    struct RestoreMode {
        const QByteArray& Path;
        ~RestoreMode() { ::chmod(Path.constData(), 0700); }
    } restore{path};
    ASSERT_EQ(::chmod(path.constData(), 0500), 0);
    QFile probe(QDir(dir).filePath("probe"));
    ASSERT_FALSE(probe.open(QIODevice::WriteOnly)) << "this user is not stopped by the folder";

    CapturedErrors errors;
    auto window = MakeWindow(dir, "Anna");
    ASSERT_TRUE(errors.Messages.isEmpty());
    const QString status = window->Label5->text();
    Click(window->SpeedButton1);
    EXPECT_EQ(errors.Messages, QStringList{"The game folder " + dir +
                                           " may not be written by you: the game file cannot be "
                                           "made or changed there. Choose another game folder "
                                           "with --dir."});
    EXPECT_EQ(window->Voru1->MyNumber(), 0);
    EXPECT_FALSE(window->Voru1->Connected());
    EXPECT_TRUE(window->SpeedButton1->isEnabled());
    EXPECT_EQ(window->Label5->text(), status);
    EXPECT_FALSE(QFileInfo::exists(QDir(dir).filePath("Voru.rec")));

    ASSERT_EQ(::chmod(path.constData(), 0700), 0);
    Click(window->SpeedButton1);
    EXPECT_EQ(window->Voru1->MyNumber(), 1);
    EXPECT_TRUE(window->Voru1->Connected());
    EXPECT_FALSE(window->SpeedButton1->isEnabled());
    EXPECT_EQ(window->Label5->text(), "Waiting for all player...");
    EXPECT_TRUE(WaitFor([&] { return window->windowTitle() == "VORU Anna"; }));
    EXPECT_EQ(errors.Messages.size(), 1);
}

TEST(ReadOnlyFolder, NewGameIsRefusedUntilTheFolderMayBeWritten) {
    const QString given = qEnvironmentVariable(FolderVariable);
    if (::geteuid() != 0) {
        if (!given.isEmpty()) {
            RefuseThenJoin(given);
        } else {
            GameFolder folder;
            folder.CopyBuiltCardSet();
            RefuseThenJoin(folder.Path());
        }
        return;
    }
    ASSERT_TRUE(given.isEmpty()) << "the run as nobody is still root";

    // Under /tmp, which everyone may enter: the program, which nobody may run,
    // and the game folder, owned by nobody, with the card set file.
    const TNobody nobody = Nobody();
    QTemporaryDir base("/tmp/voru-readonly-XXXXXX");
    ASSERT_TRUE(base.isValid());
    ASSERT_EQ(::chmod(QFile::encodeName(base.path()).constData(), 0755), 0);
    const QString program = base.filePath("window_tests");
    ASSERT_TRUE(QFile::copy(QCoreApplication::applicationFilePath(), program));
    ASSERT_EQ(::chmod(QFile::encodeName(program).constData(), 0755), 0);
    const QString folder = base.filePath("game");
    ASSERT_TRUE(QDir().mkdir(folder));
    const QString cardSet = QDir(folder).filePath(CardSetFileName);
    ASSERT_TRUE(QFile::copy(BuiltCardSetFile(), cardSet));
    for (const QString& path : {folder, cardSet})
        ASSERT_EQ(::chown(QFile::encodeName(path).constData(), nobody.Uid, nobody.Gid), 0);

    QProcess child;
    child.setProgram(program);
    child.setArguments({QString("--gtest_filter=") + CaseName, "--gtest_color=no"});
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(FolderVariable, folder);
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.setChildProcessModifier([nobody] {
        // Between fork and exec: only calls that are safe there.
        if (!BecomeNobody(nobody)) ::_exit(CannotDropRoot);
    });
    child.start();
    if (!child.waitForStarted()) {
        GTEST_SKIP() << "the user nobody cannot start " << program.toStdString() << " ("
                     << child.errorString().toStdString() << ")";
    }
    ASSERT_TRUE(child.waitForFinished(120000)) << "the run as nobody did not end";
    const QByteArray output = child.readAll();
    if (child.exitStatus() == QProcess::NormalExit && child.exitCode() == CannotDropRoot)
        GTEST_SKIP() << "this process cannot become the user nobody";
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << output.toStdString();
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test.")) << output.toStdString();
}

} // namespace
