// The poll: it takes the own pending action up, acknowledges it before the
// handler runs, writes nothing when idle, and rides out a file that fails.

#include "BrokenRecords.h"
#include "ErrorCapture.h"
#include "GameCopies.h"
#include "platform/ErrorReport.h"

#include <QDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A joined copy whose actJoined is taken up: nothing pending.
struct PollTest : ::testing::Test {
    GameFolder Folder;
    std::unique_ptr<TCopy> C = NewCopy(Folder);

    void SetUp() override {
        (*C)->Join("Ann");
        ASSERT_TRUE(WaitFor([&] { return C->HasHeard(actJoined); }));
        C->Heard.clear();
    }
    timespec ModifiedAt() const {
        struct stat st {};
        ::stat(Folder.GameFile().toLocal8Bit().constData(), &st);
        return st.st_mtim;
    }
};

TEST_F(PollTest, IdleTicksWriteNothing) {
    const QByteArray before = Folder.GameBytes();
    const timespec modified = ModifiedAt();
    ASSERT_TRUE(TicksPass(*C->Voru, 5));
    EXPECT_EQ(Folder.GameBytes(), before);
    const timespec after = ModifiedAt();
    EXPECT_EQ(after.tv_sec, modified.tv_sec);
    EXPECT_EQ(after.tv_nsec, modified.tv_nsec);
    EXPECT_TRUE(C->Heard.empty());
}

TEST_F(PollTest, AcknowledgesBeforeTheHandlerRuns) {
    TAction seenInFile = actTurn, seenInRec = actTurn;
    (*C)->OnAction = [&](QObject*, TAction a) {
        C->Heard.push_back(a);
        seenInFile = Folder.Record().Actions[1];
        seenInRec = (*C)->Record().Actions[1];
    };
    TGameRecord rec = Folder.Record();
    rec.Pool = 4;
    rec.Actions[1] = actDealt;
    rec.Actions[2] = actDealt;
    Folder.OverwriteRecord(rec);
    ASSERT_TRUE(WaitFor([&] { return C->HasHeard(actDealt); }));
    EXPECT_EQ(seenInFile, actIdle);
    EXPECT_EQ(seenInRec, actIdle);
    EXPECT_EQ((*C)->Pool(), 4) << "the local copy is refreshed before the handler runs";
    const TGameRecord after = Folder.Record();
    EXPECT_EQ(after.Actions[1], actIdle);
    EXPECT_EQ(after.Actions[2], actDealt) << "only the own entry is acknowledged";
    EXPECT_EQ(after.Pool, 4);
    ASSERT_TRUE(TicksPass(*C->Voru, 3));
    EXPECT_EQ(C->Count(actDealt), 1);
}

TEST_F(PollTest, TwoPostingsBetweenTwoTicksRaiseOnlyTheSecond) {
    (*C)->Timer()->stop();
    Folder.Post(actDealt);
    Folder.Post(actTurn);
    (*C)->TimerTick();
    EXPECT_EQ(C->Heard, std::vector<TAction>{actTurn});
    EXPECT_TRUE((*C)->Timer()->isActive()) << "the tick starts the timer again";
    ASSERT_TRUE(TicksPass(*C->Voru, 2));
    EXPECT_EQ(C->Heard, std::vector<TAction>{actTurn});
}

TEST_F(PollTest, WithoutAHandlerTheActionIsStillAcknowledged) {
    (*C)->OnAction = nullptr;
    Folder.Post(actTurn);
    ASSERT_TRUE(WaitFor([&] { return Folder.Record().Actions[1] == actIdle; }));
    EXPECT_EQ(Folder.Record().Actions[2], actTurn);
}

TEST_F(PollTest, AFailingHandlerIsReportedAndThePollGoesOn) {
    TCapturedErrors captured;
    QStringList& reports = captured.Messages;
    (*C)->OnAction = [&](QObject*, TAction a) {
        C->Heard.push_back(a);
        if (a == actTurn) throw Exception("handler failed");
    };
    Folder.Post(actTurn);
    ASSERT_TRUE(WaitFor([&] { return C->HasHeard(actTurn); }));
    Folder.Post(actDealt);
    ASSERT_TRUE(WaitFor([&] { return C->HasHeard(actDealt); }));
    EXPECT_EQ(reports, QStringList{"handler failed."});
}

TEST_F(PollTest, AHandlerMayCloseItsOwnCopy) {
    (*C)->OnAction = [&](QObject*, TAction) { C->Voru.reset(); };
    Folder.Post(actTurn);
    ASSERT_TRUE(WaitFor([&] { return !C->Voru; }));
    const TGameRecord rec = Folder.Record();
    EXPECT_EQ(rec.Actions[1], actLeft);
    EXPECT_EQ(rec.Active, 1);
}

// A file that does not answer for a moment is an outage: the copy says so on
// its status once (no error report), keeps asking slowly, and goes on as
// before once the file answers again, clearing the status.
TEST_F(PollTest, AFailingFileIsAnOutageAndThePollRecovers) {
    struct Case {
        const char* What;
        std::function<void(const GameFolder&)> Break;
    };
    const Case cases[] = {
        {"short file", [](const GameFolder& f) { f.OverwriteGameBytes(f.GameBytes().left(10)); }},
        {"file removed", [](const GameFolder& f) { QFile::remove(f.GameFile()); }},
    };
    QStringList status;
    (*C)->OnStatus = [&](const QString& s) { status << s; };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.What);
        TCapturedErrors captured;
        status.clear();
        const QByteArray good = Folder.GameBytes();
        k.Break(Folder);
        ASSERT_TRUE(WaitFor([&] { return !status.isEmpty(); }));
        EXPECT_EQ((*C)->Timer()->interval(), (*C)->RetryInterval);
        EXPECT_TRUE((*C)->InOutage());
        ASSERT_TRUE(TicksPass(*C->Voru, 3));
        EXPECT_EQ(status, QStringList{"The game file does not answer; retrying..."});
        EXPECT_TRUE(C->Heard.empty());

        Folder.OverwriteGameBytes(good);
        Folder.Post(actTurn);
        ASSERT_TRUE(WaitFor([&] { return C->HasHeard(actTurn); }));
        EXPECT_EQ((*C)->Timer()->interval(), (*C)->PollInterval);
        EXPECT_EQ(status, (QStringList{"The game file does not answer; retrying...", ""}));
        EXPECT_TRUE(captured.Messages.isEmpty()) << captured.Messages.join(' ').toStdString();
        EXPECT_TRUE((*C)->Connected());
        C->Heard.clear();
    }
}

// A write that fails (here every write of the process, see WritesRefused) is
// reported once and the copy stays in the game: its next ticks read what the
// file holds, and once writing works again it takes the action up as usual.
TEST_F(PollTest, AFailingWriteIsReportedOnceAndTheCopyStaysInTheGame) {
    TGameRecord posted = Folder.Record();
    posted.Actions[1] = actTurn;
    posted.Pool = 3;
    QStringList reports;
    const auto old = SetErrorReporter([&](const QString& m) { reports << m; });
    // The action is posted while the copy does not poll, so its first tick
    // after that meets the refusing file.
    (*C)->Timer()->stop();
    Folder.OverwriteRecord(posted);
    {
        WritesRefused refused;
        (*C)->Timer()->start((*C)->PollInterval);
        ASSERT_TRUE(WaitFor([&] { return !reports.isEmpty(); }));
        ASSERT_TRUE(TicksPass(*C->Voru, 3));
        EXPECT_EQ(reports, QStringList{WritesRefused::Report});
        EXPECT_TRUE(C->Heard.empty()) << "an action is raised only once it is taken up";
        EXPECT_TRUE((*C)->Connected());
        EXPECT_EQ((*C)->MyNumber(), 1);
        EXPECT_EQ(Folder.Record().Actions[1], actTurn) << "nothing was written";
    }
    ASSERT_TRUE(WaitFor([&] { return C->HasHeard(actTurn); }));
    EXPECT_EQ(C->Count(actTurn), 1);
    EXPECT_EQ((*C)->Pool(), 3);
    EXPECT_EQ(Folder.Record().Actions[1], actIdle);
    EXPECT_EQ((*C)->Timer()->interval(), (*C)->PollInterval);
    SetErrorReporter(old);
    EXPECT_EQ(reports.size(), 1);
}

// A record that breaks the invariants is passed over: no event, no write, no
// report, and the copy keeps polling.
TEST_F(PollTest, ABrokenRecordIsIgnored) {
    TCapturedErrors captured;
    QStringList& reports = captured.Messages;
    for (const BrokenCase& k : BrokenCases) {
        SCOPED_TRACE(k.What);
        TGameRecord rec = Folder.Record();
        rec.Actions[1] = actTurn;
        rec.Pool = 1;
        TGameRecord broken = rec;
        broken.Pool = 2;
        k.Break(broken);
        Folder.OverwriteRecord(broken);
        const QByteArray before = Folder.GameBytes();
        ASSERT_TRUE(TicksPass(*C->Voru, 3));
        EXPECT_EQ(Folder.GameBytes(), before);
        EXPECT_TRUE(C->Heard.empty());
        EXPECT_NE((*C)->Pool(), 2) << "the local copy keeps the last sound record";

        Folder.OverwriteRecord(rec);
        ASSERT_TRUE(WaitFor([&] { return C->HasHeard(actTurn); }));
        EXPECT_EQ((*C)->Pool(), 1);
        C->Heard.clear();
    }
    EXPECT_TRUE(reports.isEmpty());
}

} // namespace
