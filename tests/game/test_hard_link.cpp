// A game file with a second name (a hard link) is refused as a symbolic link
// is: a write through it would change the file under its other name, which
// may be anyone's file outside the game folder. Refused at Join and when such
// a file is renamed over the game file during a game; the other file is
// never written.

#include "ErrorCapture.h"
#include "GameCopies.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Someone's file outside the game folder, of a record's size.
struct OutsideFile {
    QTemporaryDir Dir;
    QString Path = Dir.filePath("notes.txt");
    QByteArray Bytes = QByteArray(int(GameRecordSize), 'n');

    OutsideFile() {
        QFile f(Path);
        f.open(QIODevice::WriteOnly);
        f.write(Bytes);
    }
    QByteArray Now() const {
        QFile f(Path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    bool LinkAs(const QString& name) const {
        return ::link(QFile::encodeName(Path).constData(), QFile::encodeName(name).constData()) ==
               0;
    }
};

QString Refusal(const QString& file) {
    return QString("The game file %1 has 2 names (hard links), so writing it would change a "
                   "file elsewhere too. The game opens only a file with one name and has "
                   "written nothing. Remove it, or play in another folder with --dir")
        .arg(file);
}

nlink_t Links(const QString& path) {
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    return st.st_nlink;
}

TEST(HardLink, AGameFileWithASecondNameIsRefusedAtJoin) {
    GameFolder folder;
    OutsideFile outside;
    ASSERT_TRUE(outside.LinkAs(folder.GameFile()));
    auto copy = NewCopy(folder);
    try {
        (*copy)->Join("Ann");
        ADD_FAILURE() << "joined through a hard link";
    } catch (const EInOutError& e) {
        EXPECT_EQ(e.Message(), Refusal(folder.GameFile()));
    }
    EXPECT_FALSE((*copy)->Connected());
    EXPECT_EQ((*copy)->MyNumber(), 0);
    copy.reset();
    EXPECT_EQ(outside.Now(), outside.Bytes);
    EXPECT_EQ(Links(outside.Path), 2u) << "both names are left as they were";
}

// Renamed over the game file while a copy plays: the poll reports it once
// and stays in the game; neither the poll nor the leave writes the file.
TEST(HardLink, AHardLinkRenamedOverTheGameFileDuringTheGameIsRefused) {
    GameFolder folder;
    OutsideFile outside;
    auto copy = NewCopy(folder);
    TCapturedErrors captured;
    (*copy)->Join("Ann");
    ASSERT_TRUE(WaitFor([&] { return copy->HasHeard(actJoined); }));
    const QString second = folder.Dir.filePath("other.rec");
    ASSERT_TRUE(outside.LinkAs(second));
    ASSERT_EQ(::rename(QFile::encodeName(second).constData(),
                       QFile::encodeName(folder.GameFile()).constData()),
              0);
    ASSERT_TRUE(WaitFor([&] { return !captured.Messages.isEmpty(); }));
    ASSERT_TRUE(TicksPass(*copy->Voru, 3));
    EXPECT_EQ(captured.Messages, QStringList{Refusal(folder.GameFile()) + "."});
    EXPECT_TRUE((*copy)->Connected());
    EXPECT_FALSE((*copy)->InOutage()) << "a refusal is no outage";
    copy.reset(); // the leaving write is refused too
    EXPECT_EQ(outside.Now(), outside.Bytes);
    EXPECT_EQ(Links(outside.Path), 2u);
}

} // namespace
