// The record and its file: the single steps and their error codes, reading
// and writing the whole record, the empty state, and the sanity check.

#include "BrokenRecords.h"
#include "GameCopies.h"
#include "Nobody.h"
#include "game/RecordCheck.h"
#include "platform/RecordFile.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Runs body and returns the EInOutError it raised; code -1 when none.
std::pair<int, QString> IoErrorOf(const std::function<void()>& body) {
    try {
        // Only EInOutError is turned into a pair. Another kind of exception passes through to the
        // test and fails it, so a wrong type never looks like a wrong code.
        body();
    } catch (const EInOutError& e) {
        return {e.ErrorCode, e.Message()};
    }
    return {-1, {}};
}

TEST(RecordFile, StepsOnAHandleThatIsNotOpen) {
    GameFolder folder;
    RecordFile f(GameRecordSize);
    f.Assign(folder.GameFile());
    TGameRecord rec{};
    const std::pair<int, QString> expected103{103, "I/O error 103"};
    EXPECT_EQ(IoErrorOf([&] { f.Close(); }), expected103);
    EXPECT_EQ(IoErrorOf([&] { f.Seek(0); }), expected103);
    EXPECT_EQ(IoErrorOf([&] { f.Read(&rec); }), expected103);
    EXPECT_EQ(IoErrorOf([&] { f.LockShared(); }), expected103);
    // Write on a handle that is not open reports 5, where the other steps on it report 103;
    // callers that tell errors apart by code see the two as different failures.
    EXPECT_EQ(IoErrorOf([&] { f.Write(&rec); }),
              (std::pair<int, QString>{5, "File access denied"}));
    // Assign only names the file, and Open does not create it, so a folder with no game file gives
    // code 2.
    EXPECT_EQ(IoErrorOf([&] { f.Open(); }), (std::pair<int, QString>{2, "File not found"}));
}

TEST(RecordFile, CreateReadWriteAndShortReads) {
    GameFolder folder;
    // The filler is longer than one record, so old bytes would still show in the size if Create
    // kept them.
    folder.OverwriteGameBytes(QByteArray(300, 'x'));
    RecordFile f(GameRecordSize);
    f.Assign(folder.GameFile());
    f.Create();
    EXPECT_EQ(folder.GameBytes().size(), 0) << "Create truncates";
    TGameRecord rec{};
    rec.Pool = 7;
    f.Seek(0);
    f.Write(&rec);
    TGameRecord back{};
    f.Seek(0);
    f.Read(&back);
    EXPECT_EQ(back.Pool, 7);
    // Record 1 lies behind the end: a short read, code 100.
    f.Seek(1);
    // Seek counts in records, so position 1 is byte 164, exactly the end of the file. Seeking
    // there raises nothing; the Read that follows does.
    EXPECT_EQ(IoErrorOf([&] { f.Read(&back); }),
              (std::pair<int, QString>{100, "Read beyond end of file"}));
    f.Close();
    EXPECT_FALSE(f.IsOpen());
    // Open keeps what the file holds; the mode follows the umask.
    f.Open();
    EXPECT_EQ(folder.GameBytes().size(), 164);
    struct stat st {};
    ASSERT_EQ(::stat(folder.GameFile().toLocal8Bit().constData(), &st), 0);
    // The umask can only be read by setting it, so it is set to 0 and put back at once. With a
    // mask of 022 the file is expected to have mode 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);
}

TEST(Record, ReadAndWriteBeforeJoinFailWith103) {
    TVoru v;
    EXPECT_EQ(IoErrorOf([&] { v.ReadRecord(); }), (std::pair<int, QString>{103, "I/O error 103"}));
    EXPECT_EQ(IoErrorOf([&] { v.WriteRecord(); }), (std::pair<int, QString>{103, "I/O error 103"}));
}

TEST(Record, ReadRecordRefreshesTheLocalCopyOnly) {
    GameFolder folder;
    auto c = NewCopy(folder);
    (*c)->Join("Ann");
    (*c)->Timer()->stop();
    // With the timer stopped no poll takes up the changes made below, so what the copy shows later
    // comes from the explicit ReadRecord.
    TGameRecord rec = folder.Record();
    rec.Players = 2;
    rec.Active = 3;
    rec.Dealer = 1;
    rec.Leader = 2;
    rec.Pool = 5;
    // Each entry gets its own value, so a shifted deck would show: entry 26 holds 26 + 10 = 36,
    // checked below. Index 0 is not used.
    for (int i = 1; i <= DeckCards; ++i)
        rec.Deck[i] = uint16_t(i + 10);
    rec.Trick[0] = 14;
    rec.Trick[2] = 33;
    rec.Taker = 2;
    rec.TakerPoints = 61;
    // All sixteen bits set is the stored form of -1, which SignedDefenderPoints must give back.
    rec.DefenderPoints = 0xFFFF;
    rec.Confirms = 2;
    StoreName(rec.Names[2], "Bob");
    folder.OverwriteRecord(rec);

    (*c)->ReadRecord();
    TVoru& v = *c->Voru;
    EXPECT_EQ(std::memcmp(&v.Record(), &rec, sizeof rec), 0);
    EXPECT_EQ(v.Active(), 3);
    EXPECT_EQ(v.Dealer(), 1);
    EXPECT_EQ(v.Leader(), 2);
    EXPECT_EQ(v.Pool(), 5);
    EXPECT_EQ(v.Deck()[26], 36);
    EXPECT_EQ(v.Trick()[0], 14);
    EXPECT_EQ(v.Trick()[2], 33);
    EXPECT_EQ(v.Taker(), 2);
    EXPECT_EQ(v.TakerPoints(), 61);
    EXPECT_EQ(v.SignedDefenderPoints(), -1);
    EXPECT_EQ(v.NameOf(2), "Bob");
    EXPECT_EQ(v.MyNumber(), 1) << "not part of the record";

    // WriteRecord writes the image back whole, and only the first 164 bytes.
    folder.OverwriteGameBytes(folder.GameBytes() + "tail");
    TGameRecord changed = v.Record();
    changed.Pool = 6;
    v.HoldForTest(changed, v.MyNumber());
    v.WriteRecord();
    EXPECT_EQ(folder.Record().Pool, 6);
    EXPECT_EQ(folder.GameBytes().right(4), QByteArray("tail"));
}

TEST(Record, AShortFileFailsTheReadAndKeepsTheBytesThatArrived) {
    GameFolder folder;
    auto c = NewCopy(folder);
    (*c)->Join("Ann");
    (*c)->Timer()->stop();
    TGameRecord rec = folder.Record();
    rec.Active = 2;
    rec.Pool = 3;
    folder.OverwriteRecord(rec);
    // 100 of the record's 164 bytes remain, so the read starts well and then runs out.
    folder.OverwriteGameBytes(folder.GameBytes().left(100));
    EXPECT_EQ(IoErrorOf([&] { (*c)->ReadRecord(); }),
              (std::pair<int, QString>{100, "Read beyond end of file"}));
    EXPECT_EQ((*c)->Record().Active, 2) << "the bytes that arrived";
    // Record() shows the raw image, which a failed read may have partly overwritten; Active()
    // changes only after a whole read. Here they differ, 2 against 0.
    EXPECT_EQ((*c)->Active(), 0) << "the local copy is not refreshed";
    EXPECT_TRUE((*c)->Connected());
}

TEST(Record, ClearRecordLeavesDeckTakerSoloAndTheCharacters) {
    TVoru v;
    TGameRecord filled;
    // Filling each byte with 2 makes untouched fields easy to tell: a one-byte field still reads
    // 2, a two-byte field 0x0202.
    std::memset(&filled, 0x02, sizeof filled);
    v.HoldForTest(filled, 0);
    v.ClearRecord();
    const TGameRecord& r = v.Record();
    // Each of these fields started out positive, so a single one left uncleared would lift the sum
    // above 0.
    EXPECT_EQ(r.Players + r.Active + r.Dealer + r.Leader + r.Pool + r.TakerPoints +
                  r.DefenderPoints + r.Confirms + r.DefenderTrick + r.TakerTrick,
              0);
    for (int n = 0; n <= 3; ++n)
        EXPECT_EQ(r.Trick[n], 0);
    for (int n = 1; n <= 3; ++n) {
        EXPECT_EQ(r.Actions[n], actIdle);
        // A name is emptied through its length alone; its old characters stay behind.
        EXPECT_EQ(r.Names[n].Length, 0);
        EXPECT_EQ(r.Names[n].Chars[0], 2);
    }
    EXPECT_EQ(r.Deck[1], 0x0202);
    EXPECT_EQ(r.Taker, 0x0202);
    EXPECT_EQ(r.Solo, 2);
    EXPECT_EQ(r.Padding1, 2);
    EXPECT_EQ(r.Padding2, 2);
}

// The base for the broken cases. It must pass the check itself, or a refusal would say nothing
// about the one change a case makes.
TGameRecord SoundRecord() {
    TGameRecord r{};
    r.Players = 3;
    r.Active = 3;
    r.Dealer = 3;
    r.Leader = 1;
    r.Taker = 2;
    for (int n = 1; n <= 3; ++n) {
        r.Actions[n] = actTrickDone;
        r.Names[n].Length = 25;
    }
    // The values run upwards from 27, so entry 26 gets 27 + 26 - 1 = 52, the same value the trick
    // entries use.
    for (int i = 1; i <= DeckCards; ++i)
        r.Deck[i] = uint16_t(27 + i - 1);
    for (int n = 1; n <= 3; ++n)
        r.Trick[n] = 52;
    r.Trick[0] = 0xFFFF; // points, not a card
    r.Solo = 0xFF;
    r.Confirms = 3;
    return r;
}

TEST(RecordCheck, TheEdgesOfEveryInvariant) {
    EXPECT_TRUE(RecordIsSound(SoundRecord()));
    EXPECT_TRUE(RecordIsSound(TGameRecord{}));
    for (const BrokenCase& k : BrokenCases) {
        // A fresh record for each case, so that breaks do not add up and hide one another.
        TGameRecord r = SoundRecord();
        k.Break(r);
        EXPECT_FALSE(RecordIsSound(r)) << k.What;
    }
}

TEST(RecordCheck, JoinTreatsABrokenRecordAsNoGame) {
    for (const BrokenCase& k : BrokenCases) {
        SCOPED_TRACE(k.What);
        GameFolder folder;
        TGameRecord r{};
        r.Players = 1;
        r.Dealer = 2;
        r.Actions[1] = r.Actions[2] = r.Actions[3] = actIdle;
        StoreName(r.Names[1], "Ann");
        k.Break(r);
        folder.OverwriteRecord(r);
        folder.OverwriteGameBytes(folder.GameBytes() + "tail");
        auto c = NewCopy(folder);
        (*c)->Join("Bob");
        EXPECT_EQ((*c)->MyNumber(), 1);
        const QByteArray bytes = folder.GameBytes();
        // The file went in with four bytes of tail. Writing the record in place would have kept
        // them, so a size of 164 shows that Join created the file again.
        EXPECT_EQ(bytes.size(), 164) << "made anew";
        TGameRecord written{};
        std::memcpy(&written, bytes.constData(), sizeof written);
        EXPECT_TRUE(RecordIsSound(written));
        EXPECT_EQ(written.Players, 1);
        EXPECT_EQ(TVoru::NameText(written.Names[1]), "Bob");
    }
}

// A folder that cannot be written: Join raises "File access denied". Root
// passes every permission check, so the Join runs in a child process that has
// become the unprivileged user "nobody" first.
TEST(Record, JoinInAFolderThatCannotBeWrittenIsRefused) {
    GameFolder folder;
    // The parent folder must let other users pass through, or the child would fail there and not
    // at the locked folder.
    ASSERT_EQ(::chmod(folder.Dir.path().toLocal8Bit().constData(), 0755), 0);
    const QString locked = folder.Dir.filePath("locked");
    ASSERT_TRUE(QDir().mkdir(locked));
    // Mode 0555 allows listing and entering but no new files, so creating the game file is what
    // fails.
    ASSERT_EQ(::chmod(locked.toLocal8Bit().constData(), 0555), 0);

    const TNobody nobody = Nobody();
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    // The child reports only through the pipe, as its test failures would not reach the parent. It
    // leaves by _exit, so no destructors run and the folder it shares with the parent is left
    // alone.
    if (pid == 0) {
        ::close(pipeFds[0]);
        QByteArray result = "no error";
        // Only root has to change user; any other user is already bound by the folder's mode.
        if (::geteuid() == 0 && !BecomeNobody(nobody)) result = "could not drop privileges";
        if (result == "no error") {
            try {
                TVoru v;
                v.GameDir = locked;
                v.Join("Ann");
            } catch (const EInOutError& e) {
                result = QByteArray::number(e.ErrorCode) + " " + e.Message().toUtf8();
            } catch (const std::exception& e) {
                result = e.what();
            }
        }
        (void)!::write(pipeFds[1], result.constData(), std::size_t(result.size()));
        ::_exit(0);
    }
    ::close(pipeFds[1]);
    // The parent closed its own write end first. Otherwise read would never return 0 and this loop
    // would wait forever after the child's exit.
    QByteArray result;
    char buf[256];
    ssize_t n;
    while ((n = ::read(pipeFds[0], buf, sizeof buf)) > 0)
        result.append(buf, n);
    ::close(pipeFds[0]);
    // Waiting reaps the child. The status is not examined, since the verdict is the text from the
    // pipe.
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_EQ(result, QByteArray("5 File access denied"));
    EXPECT_FALSE(QFile::exists(QDir(locked).filePath("Voru.rec")));
}

} // namespace
