// Leaving: the destructor of a joined copy empties the record and tells the
// others; they hear it once and are free to join a new game.

#include "ErrorCapture.h"
#include "GameCopies.h"
#include "platform/ErrorReport.h"

#include <gtest/gtest.h>

namespace {

struct LeaveTest : ::testing::Test {
    GameFolder Folder;
    std::unique_ptr<TCopy> A = NewCopy(Folder), B = NewCopy(Folder), C = NewCopy(Folder);

    void SetUp() override {
        (*A)->Join("Ann");
        (*B)->Join("Bob");
        (*C)->Join("Cid");
        ASSERT_TRUE(WaitFor([&] {
            return A->HasHeard(actNewDeal) && B->HasHeard(actNewDeal) && C->HasHeard(actNewDeal);
        }));
        ASSERT_TRUE(AllSettled(Folder, {A.get(), B.get(), C.get()}));
        // A game under way: fields that emptying leaves alone.
        TGameRecord rec = Folder.Record();
        rec.Deck[1] = 9;
        rec.Taker = 3;
        rec.Solo = 1;
        rec.Pool = 2;
        rec.Confirms = 1;
        Folder.OverwriteRecord(rec);
        ASSERT_TRUE(TicksPass(*B->Voru, 2)); // the leaver's image holds them too
    }
};

TEST_F(LeaveTest, TheFileHoldsTheEmptiedRecordAndTheOthersHearItOnce) {
    B.reset();
    const TGameRecord rec = Folder.Record();
    EXPECT_EQ(rec.Players, 0);
    EXPECT_EQ(rec.Active, 2);
    for (int n = 1; n <= 3; ++n) {
        EXPECT_EQ(rec.Actions[n], actLeft);
        EXPECT_EQ(rec.Names[n].Length, 0);
    }
    EXPECT_EQ(rec.Dealer, 0);
    EXPECT_EQ(rec.Pool, 0);
    // The OKs counted stay: whether all three confirmed the last deal.
    EXPECT_EQ(rec.Confirms, 1);
    EXPECT_EQ(rec.Deck[1], 9);
    EXPECT_EQ(rec.Taker, 3);
    EXPECT_EQ(rec.Solo, 1);

    ASSERT_TRUE(WaitFor([&] { return A->HasHeard(actLeft) && C->HasHeard(actLeft); }));
    // The game is over for them: no number, no poll, nothing more written.
    for (TCopy* c : {A.get(), C.get()}) {
        EXPECT_EQ(c->Count(actLeft), 1);
        EXPECT_EQ((*c)->MyNumber(), 0);
        EXPECT_FALSE((*c)->Connected());
        EXPECT_FALSE((*c)->Timer()->isActive());
        EXPECT_EQ((*c)->Active(), 2) << "the leaver's number";
    }
    const TGameRecord after = Folder.Record();
    EXPECT_EQ(after.Actions[1], actIdle);
    EXPECT_EQ(after.Actions[2], actLeft) << "nobody takes the leaver's entry up";
    EXPECT_EQ(after.Actions[3], actIdle);

    // The next Join, on a copy that heard the leave, starts anew as player 1
    // in the same file; a copy that was left behind leaves nothing when it goes.
    (*A)->Join("Ann");
    EXPECT_EQ((*A)->MyNumber(), 1);
    EXPECT_EQ(Folder.Record().Players, 1);
    EXPECT_EQ(Folder.Record().Deck[1], 9);
    const QByteArray joined = Folder.GameBytes();
    C.reset();
    EXPECT_EQ(Folder.GameBytes(), joined);
}

TEST(Leave, ACopyThatNeverJoinedWritesNothing) {
    GameFolder folder;
    NewCopy(folder).reset();
    EXPECT_FALSE(QFile::exists(folder.GameFile()));

    auto a = NewCopy(folder);
    (*a)->Join("Ann");
    ASSERT_TRUE(WaitFor([&] { return a->HasHeard(actJoined); }));
    const QByteArray before = folder.GameBytes();
    NewCopy(folder).reset();
    EXPECT_EQ(folder.GameBytes(), before);
}

TEST(Leave, AFailingLeaveIsReportedNotThrown) {
    GameFolder folder;
    auto a = NewCopy(folder);
    (*a)->Join("Ann");
    (*a)->Timer()->stop();
    // The file is gone: a read fails and leaves the handle closed, and the
    // leave finds no file to write.
    QFile::remove(folder.GameFile());
    EXPECT_THROW((*a)->ReadRecord(), EInOutError);
    TCapturedErrors captured;
    QStringList& reports = captured.Messages;
    a.reset();
    EXPECT_EQ(reports, QStringList{"File not found."});
    EXPECT_FALSE(QFile::exists(folder.GameFile()));
}

} // namespace
