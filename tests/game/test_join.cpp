// Joining: the first copy makes the file, the next ones take the next
// numbers, the third starts the first deal, a fourth is refused.

#include "GameCopies.h"
#include "game/RecordCheck.h"

#include <gtest/gtest.h>

namespace {

TEST(Join, FirstCopyWritesExactlyTheNewRecord) {
    GameFolder folder;
    auto c = NewCopy(folder);
    (*c)->Join("Ann");

    QByteArray expected(164, '\0');
    expected[0] = 1; // Players = 1
    expected[7] = 3; // length of the name
    expected[8] = 'A';
    expected[9] = 'n';
    expected[10] = 'n';
    expected[86] = 2; // Dealer = 2
    EXPECT_EQ(folder.GameBytes().toHex(), expected.toHex());

    EXPECT_EQ((*c)->MyNumber(), 1);
    EXPECT_TRUE((*c)->Connected());
    EXPECT_TRUE((*c)->Timer()->isActive());
    EXPECT_EQ((*c)->NameOf(1), "Ann");

    // The own poll takes actJoined up and writes its entry back to idle.
    ASSERT_TRUE(WaitFor([&] { return c->HasHeard(actJoined); }));
    EXPECT_EQ(folder.Record().Actions[1], actIdle);
}

TEST(Join, ThreeCopiesMeetAndTheThirdStartsTheFirstDeal) {
    GameFolder folder;
    auto a = NewCopy(folder), b = NewCopy(folder), c = NewCopy(folder);
    std::vector<uint16_t> dealerAtNewDeal;
    for (TCopy* copy : {a.get(), b.get(), c.get()}) {
        TVoru* v = copy->Voru.get();
        copy->Voru->OnAction = [copy, v, &dealerAtNewDeal](QObject* sender, TAction act) {
            EXPECT_EQ(sender, v);
            copy->Heard.push_back(act);
            if (act == actNewDeal) dealerAtNewDeal.push_back(v->Dealer());
        };
    }
    (*a)->Join("Ann");
    (*b)->Join("Bob");
    EXPECT_EQ((*a)->MyNumber(), 1);
    EXPECT_EQ((*b)->MyNumber(), 2);
    EXPECT_EQ((*b)->NameOf(1), "Ann");
    EXPECT_EQ((*b)->NameOf(2), "Bob");

    // The third Join returns only after every copy has taken actJoined up,
    // and it has posted actNewDeal by then.
    (*c)->Join("Cid");
    EXPECT_EQ((*c)->MyNumber(), 3);
    for (TCopy* copy : {a.get(), b.get(), c.get()})
        EXPECT_TRUE(copy->HasHeard(actJoined));
    const TGameRecord posted = folder.Record();
    EXPECT_EQ(posted.Players, 3);
    EXPECT_EQ(posted.Dealer, 2);

    ASSERT_TRUE(WaitFor([&] {
        return a->HasHeard(actNewDeal) && b->HasHeard(actNewDeal) && c->HasHeard(actNewDeal);
    }));
    EXPECT_EQ(dealerAtNewDeal, (std::vector<uint16_t>{2, 2, 2}));
    for (TCopy* copy : {a.get(), b.get(), c.get()}) {
        EXPECT_EQ(copy->Count(actNewDeal), 1);
        EXPECT_EQ((*copy)->NameOf(3), "Cid");
    }
    ASSERT_TRUE(AllSettled(folder, {a.get(), b.get(), c.get()}));

    // A fourth copy is refused and changes no byte of the file.
    const QByteArray before = folder.GameBytes();
    auto d = NewCopy(folder);
    try {
        (*d)->Join("Dan");
        FAIL() << "a fourth player joined";
    } catch (const TVoruError& e) {
        EXPECT_EQ(e.Message(), "To many player");
    }
    EXPECT_EQ(folder.GameBytes(), before);
    EXPECT_EQ((*d)->MyNumber(), 0);
    EXPECT_FALSE((*d)->Connected());
    EXPECT_FALSE((*d)->Timer()->isActive());
}

TEST(Join, NamesAreCutAndStoredOneBytePerCharacter) {
    struct Case {
        QString Given;
        QString Stored;
    };
    const Case cases[] = {
        {"", ""},
        {"Ann", "Ann"},
        {QString(25, 'x'), QString(25, 'x')},
        {"abcdefghijklmnopqrstuvwxyz0123", "abcdefghijklmnopqrstuvwxy"},
        {QString::fromUtf8("Zoë Ångström"), QString::fromUtf8("Zoë Ångström")},
    };
    for (const Case& k : cases) {
        GameFolder folder;
        auto c = NewCopy(folder);
        (*c)->Join(k.Given);
        const QByteArray bytes = folder.GameBytes();
        ASSERT_EQ(bytes.size(), 164);
        EXPECT_EQ(uint8_t(bytes[7]), k.Stored.size()) << k.Given.toStdString();
        EXPECT_EQ(bytes.mid(8, k.Stored.size()), k.Stored.toLatin1()) << k.Given.toStdString();
        EXPECT_EQ((*c)->NameOf(1), k.Stored);
    }
}

TEST(Join, AShorterNameLeavesTheRemainsOfALongerOne) {
    GameFolder folder;
    {
        auto first = NewCopy(folder);
        (*first)->Join("Bartholomew");
    } // leaves: the record is emptied, the characters stay
    auto second = NewCopy(folder);
    (*second)->Join("Al");
    const QByteArray bytes = folder.GameBytes();
    EXPECT_EQ(uint8_t(bytes[7]), 2);
    EXPECT_EQ(bytes.mid(8, 11), QByteArray("Alrtholomew"));
    EXPECT_EQ((*second)->NameOf(1), "Al");
}

TEST(Join, ShortOrLongFilesAndAnEmptiedRecord) {
    GameFolder folder;
    // Shorter than a record: no game; the file is made anew.
    folder.OverwriteGameBytes(QByteArray(100, '\x07'));
    auto a = NewCopy(folder);
    (*a)->Join("Ann");
    EXPECT_EQ((*a)->MyNumber(), 1);
    QByteArray bytes = folder.GameBytes();
    ASSERT_EQ(bytes.size(), 164);
    EXPECT_EQ(bytes.mid(90, 52), QByteArray(52, '\0')) << "no remains of the short file";

    // Longer than a record: only the first 164 bytes count and are written.
    a.reset();
    TGameRecord emptied = folder.Record();
    emptied.Deck[1] = 17;
    emptied.Taker = 3;
    emptied.Solo = 1;
    folder.OverwriteRecord(emptied);
    folder.OverwriteGameBytes(folder.GameBytes() + QByteArray("tail"));
    auto b = NewCopy(folder);
    (*b)->Join("Bob");
    EXPECT_EQ((*b)->MyNumber(), 1) << "an emptied record takes player 1";
    bytes = folder.GameBytes();
    EXPECT_EQ(bytes.size(), 168);
    EXPECT_EQ(bytes.right(4), QByteArray("tail"));
    const TGameRecord rec = folder.Record();
    EXPECT_EQ(rec.Players, 1);
    EXPECT_EQ(rec.Deck[1], 17);
    EXPECT_EQ(rec.Taker, 3);
    EXPECT_EQ(rec.Solo, 1);
}

// A paused copy holds the third Join no longer than any posting waits for it
// (PostWait): the first deal is posted, and the paused copy hears it once it
// polls again.
TEST(Join, APausedCopyHoldsTheThirdJoinOnlyAsLongAsAPosting) {
    GameFolder folder;
    auto a = NewCopy(folder), b = NewCopy(folder), c = NewCopy(folder);
    (*a)->Join("Ann");
    (*b)->Join("Bob");
    ASSERT_TRUE(AllSettled(folder, {a.get(), b.get()}));
    (*a)->Timer()->stop();
    (*c)->PostWait = 200;
    (*c)->Join("Cid");
    const TGameRecord posted = folder.Record();
    for (int n = 1; n <= 3; ++n)
        EXPECT_EQ(posted.Actions[n], actNewDeal) << n;
    (*a)->Timer()->start();
    ASSERT_TRUE(WaitFor([&] {
        return a->HasHeard(actNewDeal) && b->HasHeard(actNewDeal) && c->HasHeard(actNewDeal);
    }));
}

TEST(Join, ThirdCopyStopsWaitingWhenTheGameIsGone) {
    GameFolder folder;
    auto a = NewCopy(folder), b = NewCopy(folder), c = NewCopy(folder);
    (*a)->Join("Ann");
    (*b)->Join("Bob");
    ASSERT_TRUE(AllSettled(folder, {a.get(), b.get()}));
    // Ann's copy no longer polls, so the third Join would wait for her for
    // ever; Bob leaves as soon as he hears the third player join.
    (*a)->Timer()->stop();
    (*b)->OnAction = [&](QObject*, TAction act) {
        if (act == actJoined) QTimer::singleShot(0, [&] { b.reset(); });
    };
    (*c)->Join("Cid");
    EXPECT_FALSE(b);
    const TGameRecord rec = folder.Record();
    EXPECT_EQ(rec.Players, 0);
    EXPECT_EQ(rec.Active, 2);
    for (int n = 1; n <= 3; ++n)
        EXPECT_NE(rec.Actions[n], actNewDeal);
    ASSERT_TRUE(WaitFor([&] { return c->HasHeard(actLeft); }));
    EXPECT_FALSE(c->HasHeard(actNewDeal));
}

} // namespace
