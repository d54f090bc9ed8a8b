// A shared game folder holds what anyone who may write it put there: the game
// file is opened only as a regular file of its own name, the card set file is
// read only when it is a regular file, and both never block. Also where the
// game is kept, and the check of a folder's locks.

#include "GameCopies.h"
#include "StrangeFiles.h"
#include "game/CardSet.h"
#include "game/DirCheck.h"
#include "game/GameLocation.h"
#include "platform/ErrorReport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// Texts in failure messages as text.
static void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace {

// A file of another user's, outside the game folder, that a link points at.
struct OutsideFile {
    // Members are initialised in the order they stand: Dir must come before Path, which is built
    // from it, and Bytes is filled before the constructor body writes it. Dir removes its folder
    // when the struct goes.
    QTemporaryDir Dir;
    QString Path = Dir.filePath("notes.txt");
    QByteArray Bytes = QByteArray(560, 'n');

    OutsideFile() {
        QFile f(Path);
        f.open(QIODevice::WriteOnly);
        f.write(Bytes);
    }
    // Reads the file afresh at each call. One that cannot be opened gives an empty array, which
    // differs from the 560 bytes written, so a file that was removed fails the comparison as well
    // as a changed one.
    QByteArray Now() const {
        QFile f(Path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

// The whole text the refusal must have, to be compared as one string. The kind brings its own
// article, as in "a symbolic link". Both values go in through one arg call, so a percent sign in
// the path is not taken for a place to fill.
QString ExpectedRefusal(const QString& file, const QString& kind) {
    return QString("The game file %1 is %2, not a regular file. The game opens only a regular "
                   "file of that name and has written nothing. Remove it, or play in another "
                   "folder with --dir")
        .arg(file, kind);
}

} // namespace

// Each kind gets a new game folder and a new outside file, so nothing one case leaves behind can
// reach the next. The join must fail with the exact refusal, and then the copy, the outside file
// and the name itself are looked at for side effects.
TEST(SharedFolder, AGameFileThatIsNoRegularFileIsNeverOpenedNorWritten) {
    for (const TStrangeCase& k : StrangeCases) {
        SCOPED_TRACE(k.What);
        GameFolder folder;
        OutsideFile outside;
        // The dangling link points at made.rec, which does not exist yet: an open that creates
        // files would make it there, and the check below would find it. The other kinds are given
        // the existing notes.txt.
        const QString target =
            k.Kind == TStrange::DanglingLink ? outside.Dir.filePath("made.rec") : outside.Path;
        // A kind that cannot be made fails the test, but the remaining kinds are still tried.
        if (!MakeStrange(k.Kind, folder.GameFile(), target)) {
            ADD_FAILURE() << "could not make " << k.What << " (as root the tests can)";
            continue;
        }
        // Taken before the join, to show afterwards that the refused name was not replaced by a
        // file of another kind.
        const mode_t kind = KindOf(folder.GameFile());
        auto copy = NewCopy(folder);
        try {
            (*copy)->Join("Ann");
            ADD_FAILURE() << "joined through " << k.What;
        } catch (const EInOutError& e) {
            EXPECT_EQ(e.Message(), ExpectedRefusal(folder.GameFile(), k.KindText));
        }
        // A refused join must leave no half-taken seat: not connected, and player number 0.
        EXPECT_FALSE((*copy)->Connected());
        EXPECT_EQ((*copy)->MyNumber(), 0);
        EXPECT_EQ(outside.Now(), outside.Bytes) << "the file the link points at is unchanged";
        EXPECT_FALSE(QFile::exists(outside.Dir.filePath("made.rec")))
            << "no file made through a link";
        EXPECT_EQ(KindOf(folder.GameFile()), kind) << "the name is left as it was";
    }
}

// A link put in place of the game file during a game is not followed either:
// the poll reports it once and stays in the game, and the file it points at
// is never written.
TEST(SharedFolder, AGameFileReplacedByALinkDuringTheGameIsNotFollowed) {
    GameFolder folder;
    OutsideFile outside;
    auto copy = NewCopy(folder);
    QStringList reports;
    const auto old = SetErrorReporter([&](const QString& m) { reports << m; });
    (*copy)->Join("Ann");
    // The copy must have heard its own join first, so that the file is exchanged in a running game
    // and not during the join.
    ASSERT_TRUE(WaitFor([&] { return copy->HasHeard(actJoined); }));
    // The name has to be free before the link is made, since QFile::link does not overwrite an
    // existing file.
    ASSERT_TRUE(QFile::remove(folder.GameFile()));
    ASSERT_TRUE(QFile::link(outside.Path, folder.GameFile()));
    ASSERT_TRUE(WaitFor([&] { return !reports.isEmpty(); }));
    // Two more ticks after the first report give a second one the chance to appear; the comparison
    // with a list of exactly one text would then fail.
    ASSERT_TRUE(TicksPass(*copy->Voru, 2));
    // The reporter holds a reference to the local list, so the old one is put back before the list
    // goes. What the leaving write reports below no longer reaches it.
    SetErrorReporter(old);
    // The report ends with a full stop, as every report does.
    EXPECT_EQ(reports, QStringList{ExpectedRefusal(folder.GameFile(), "a symbolic link") + "."});
    EXPECT_TRUE((*copy)->Connected());
    copy.reset(); // the leaving write fails too, and goes nowhere
    EXPECT_EQ(outside.Now(), outside.Bytes);
}

TEST(SharedFolder, ACardSetFileIsReadOnlyWhenItIsARegularFile) {
    struct Case {
        const char* What;
        TStrange Kind;
        QString Target; // what a link points at
        // Empty for the one case that must be read; otherwise the exact FileProblem expected.
        QString Problem;
    };
    // Holds what the links point at, apart from the device, so it must outlive the loop; the links
    // themselves are made in a new folder for each case.
    QTemporaryDir outside;
    const QString pipe = outside.filePath("pipe");
    ASSERT_TRUE(MakeStrange(TStrange::Pipe, pipe, {}));
    const QString good = outside.filePath("good.ini");
    {
        QFile f(good);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[CARDS]\n47=\n45=\n");
    }
    // Unlike the game file, a card set may be a link, and the problem names what the link leads
    // to: a link to /dev/zero is "a device", not "a symbolic link", and one that leads nowhere
    // counts as a missing file.
    const Case cases[] = {
        {"a named pipe", TStrange::Pipe, {}, "it is a named pipe, not a regular file"},
        {"a folder", TStrange::Folder, {}, "it is a folder, not a regular file"},
        {"a link to a device that never ends", TStrange::LinkToFile, "/dev/zero",
         "it is a device, not a regular file"},
        {"a link to a named pipe", TStrange::LinkToFile, pipe,
         "it is a named pipe, not a regular file"},
        {"a link that leads nowhere", TStrange::DanglingLink, outside.filePath("none"),
         "the file is missing"},
        {"a link to a regular card set", TStrange::LinkToFile, good, {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.What);
        QTemporaryDir dir;
        const QString path = dir.filePath(CardSetFileName);
        ASSERT_TRUE(MakeStrange(k.Kind, path, k.Target));
        // Must come back at once even for a pipe nobody writes to and a device without an end; a
        // blocking or unbounded read would hang the test here.
        const TCardSetFile set = ReadCardSet(path);
        EXPECT_EQ(set.FileProblem, k.Problem);
        if (k.Problem.isEmpty()) {
            // The codes come in the order of the file's lines, 47 before 45, not sorted.
            EXPECT_EQ(set.Codes, (std::vector<int>{47, 45}));
        } else {
            // A file that was not read sets FileProblem alone: no codes, and Error stays empty.
            EXPECT_TRUE(set.Codes.empty());
            EXPECT_TRUE(set.Error.isEmpty());
        }
    }
}

TEST(GameLocation, TheGameFolderIsChosenInOrder) {
    QTemporaryDir tmp;
    const QString given = tmp.filePath("given"), fromEnv = tmp.filePath("env"),
                  data = tmp.filePath("data");
    const QString builtDir = tmp.filePath("build/bin"), games = tmp.filePath("root/usr/games");
    // The data folder is left out on purpose: the last case must choose data + "/voru" without a
    // problem although nothing made it beforehand.
    for (const QString& d :
         {given, fromEnv, builtDir, games, tmp.filePath("root/usr/share/games/voru")})
        ASSERT_TRUE(QDir().mkpath(d));
    // An empty file is enough, as the search below looks for the name and not for cards. The
    // temporary QFile creates it and closes it at the end of the statement.
    QFile(builtDir + "/Voru.Ini").open(QIODevice::WriteOnly);
    QFile(tmp.filePath("root/usr/share/games/voru/Voru.Ini")).open(QIODevice::WriteOnly);

    // The environment belongs to the whole process, so both values are kept here and put back at
    // the end for the tests that follow.
    const QByteArray oldData = qgetenv("XDG_DATA_HOME"), oldDir = qgetenv(GameDirVariable);
    qputenv("XDG_DATA_HOME", QFile::encodeName(data));
    struct Case {
        const char* What;
        QString Option, Environment, ProgramDir, Chosen;
    };
    // Each row takes away the source that won in the row before, so the next in order must win:
    // the option, the variable, the program's own folder, the data folder.
    const Case cases[] = {
        {"--dir first", given, fromEnv, builtDir, given},
        {"then VORU_DIR", {}, fromEnv, builtDir, fromEnv},
        {"then a program that is not installed: its own folder", {}, {}, builtDir, builtDir},
        {"an installed program: the user's data folder, made", {}, {}, games, data + "/voru"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.What);
        if (k.Environment.isEmpty())
            qunsetenv(GameDirVariable);
        else
            qputenv(GameDirVariable, QFile::encodeName(k.Environment));
        const TGameDirChoice choice = ChooseGameDir(k.Option, k.ProgramDir);
        EXPECT_EQ(choice.Path, k.Chosen);
        EXPECT_EQ(choice.Problem, QString());
    }
    EXPECT_TRUE(IsInstalledProgram(games));
    EXPECT_FALSE(IsInstalledProgram(builtDir));

    // The card set: the game folder's, else the one beside the program, else
    // the installed one.
    EXPECT_EQ(FindCardSetFile(given, builtDir), builtDir + "/Voru.Ini");
    // Neither the data folder nor the program's folder has a card set, so the third place is used.
    // It is found from the program's path: root/usr/games leads to root/usr/share/games/voru.
    EXPECT_EQ(FindCardSetFile(data + "/voru", games),
              tmp.filePath("root/usr/share/games/voru/Voru.Ini"));
    // The same arguments gave the program's card set above; now that the game folder has one of
    // its own, that one wins.
    QFile(given + "/Voru.Ini").open(QIODevice::WriteOnly);
    EXPECT_EQ(FindCardSetFile(given, builtDir), given + "/Voru.Ini");
    ASSERT_TRUE(MakeStrange(TStrange::Pipe, fromEnv + "/Voru.Ini", {}));
    EXPECT_EQ(FindCardSetFile(fromEnv, builtDir), fromEnv + "/Voru.Ini")
        << "a card set that cannot be read is told, not passed over";

    // A folder named by the option is not made when it is missing, unlike the user's data folder.
    const QString missing = tmp.filePath("missing");
    EXPECT_EQ(ChooseGameDir(missing, builtDir).Problem,
              "The game folder " + missing +
                  " does not exist. Choose another game folder with --dir.");
    EXPECT_EQ(GameDirProblem(builtDir + "/Voru.Ini"),
              "The game folder " + builtDir +
                  "/Voru.Ini is not a folder. Choose another game "
                  "folder with --dir.");

    // A null array means the variable was not set, an empty one that it was set to nothing; only
    // the first is unset again.
    if (oldData.isNull())
        qunsetenv("XDG_DATA_HOME");
    else
        qputenv("XDG_DATA_HOME", oldData);
    if (oldDir.isNull())
        qunsetenv(GameDirVariable);
    else
        qputenv(GameDirVariable, oldDir);
}

TEST(DirCheck, ALocalFolderGivesTheLocksAndAGameInItIsLeftAlone) {
    GameFolder folder;
    auto a = NewCopy(folder), b = NewCopy(folder);
    (*a)->Join("Ann");
    (*b)->Join("Bob");
    // The check runs while two copies sit in the game, and must leave the game file the same byte
    // for byte.
    const QByteArray before = folder.GameBytes();
    const TDirCheck check = CheckGameDir(folder.Dir.path());
    EXPECT_TRUE(check.Ok) << check.Lines.join('\n').toStdString();
    EXPECT_EQ(folder.GameBytes(), before);
    // Three further ticks let a copy notice a seat that seemed lost through the check; it would
    // then hear actLeft.
    ASSERT_TRUE(TicksPass(*a->Voru, 3));
    EXPECT_FALSE(a->HasHeard(actLeft)) << "nobody was taken for gone";

    QTemporaryDir empty;
    EXPECT_TRUE(CheckGameDir(empty.path()).Ok);
    EXPECT_EQ(QFile(empty.filePath("Voru.rec")).size(), 0) << "a new game file holds no game";
}

TEST(DirCheck, AFolderThatCannotBeUsedIsReportedWithTheReason) {
    QTemporaryDir tmp;
    const QString missing = tmp.filePath("missing");
    TDirCheck check = CheckGameDir(missing);
    EXPECT_FALSE(check.Ok);
    EXPECT_TRUE(check.Lines.join(' ').contains(missing + " does not exist"));

    // Here the folder itself is usable and only the game file's name is taken by a pipe. The lines
    // are joined, so the reason may stand in whichever line.
    ASSERT_TRUE(MakeStrange(TStrange::Pipe, tmp.filePath("Voru.rec"), {}));
    check = CheckGameDir(tmp.path());
    EXPECT_FALSE(check.Ok);
    EXPECT_TRUE(check.Lines.join(' ').contains("is a named pipe, not a regular file"))
        << check.Lines.join('\n').toStdString();
}
