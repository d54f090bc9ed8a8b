// A short outage of the game file never ends a game: while another program
// holds the record's lock, or the file or its folder is gone for a moment,
// every copy keeps its seat, says so on its status, and asks again slowly; a
// deal given meanwhile waits and goes out once the file answers. Only an
// outage past OutageLimit makes a copy give up, with a message naming the
// file and what failed.

#include "ErrorCapture.h"
#include "GameCopies.h"
#include "platform/RecordFile.h"

#include <QDir>
#include <gtest/gtest.h>

static void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace {

const QString Retrying = "The game file does not answer; retrying...";

// How the file stops answering, and how it comes back.
struct TOutage {
    std::function<void()> Begin;
    std::function<void()> End;
};

struct OutageCase {
    const char* What;
    std::function<TOutage(const GameFolder&, RecordFile&)> Make;
    QString Cause; // what the message past the bound says failed
};
void PrintTo(const OutageCase& k, std::ostream* os) {
    *os << k.What;
}

const OutageCase OutageCases[] = {
    {"the lock held by another program",
     [](const GameFolder& f, RecordFile& holder) {
         return TOutage{[&f, &holder] {
                            holder.Assign(f.GameFile());
                            holder.Open();
                            holder.LockExclusive();
                        },
                        [&holder] { holder.Close(); }};
     },
     "another program kept it locked (I/O error 11)"},
    {"the file removed and made again",
     [](const GameFolder& f, RecordFile&) {
         auto bytes = std::make_shared<QByteArray>();
         return TOutage{[&f, bytes] {
                            *bytes = f.GameBytes();
                            QFile::remove(f.GameFile());
                        },
                        [&f, bytes] { f.OverwriteGameBytes(*bytes); }};
     },
     "it was not there (File not found)"},
    {"the folder renamed away and back",
     [](const GameFolder& f, RecordFile&) {
         const QString path = f.Dir.path();
         return TOutage{[path] { QDir().rename(path, path + ".away"); },
                        [path] { QDir().rename(path + ".away", path); }};
     },
     "it was not there (File not found)"},
};

class OutageTest : public ::testing::TestWithParam<OutageCase> {
  protected:
    GameFolder Folder;
    RecordFile Holder{GameRecordSize};
    std::vector<std::unique_ptr<TCopy>> Copies;
    std::vector<QStringList> Status{3};

    void JoinThree(int outageLimit) {
        const char* const names[] = {"Ann", "Bob", "Cid"};
        for (int i = 0; i < 3; ++i) {
            Copies.push_back(NewCopy(Folder));
            TVoru& v = *Copies.back()->Voru;
            v.LockWait = 100;
            v.OutageLimit = outageLimit;
            v.OnStatus = [this, i](const QString& s) { Status[i] << s; };
            v.Join(names[i]);
        }
        ASSERT_TRUE(WaitFor([&] { return All([](TCopy& c) { return c.HasHeard(actNewDeal); }); }));
        ASSERT_TRUE(AllSettled(Folder, {Copies[0].get(), Copies[1].get(), Copies[2].get()}));
    }
    bool All(const std::function<bool(TCopy&)>& condition) {
        for (auto& c : Copies)
            if (!condition(*c)) return false;
        return true;
    }
};

TEST_P(OutageTest, AShortOutageKeepsTheGameAndCarriesTheDeal) {
    const OutageCase& k = GetParam();
    ASSERT_NO_FATAL_FAILURE(JoinThree(30000));
    TCapturedErrors captured;
    const TOutage outage = k.Make(Folder, Holder);
    outage.Begin();
    ASSERT_TRUE(WaitFor([&] { return All([](TCopy& c) { return c->InOutage(); }); }));

    // The dealer deals while the file does not answer: nothing is refused.
    TVoru& dealer = *Copies[1]->Voru;
    dealer.Deal(InOrderDeck());
    EXPECT_TRUE(dealer.PostingWaits());
    for (auto& c : Copies)
        ASSERT_TRUE(TicksPass(*c->Voru, 3));
    for (auto& c : Copies) {
        EXPECT_TRUE((*c)->Connected());
        EXPECT_TRUE((*c)->InOutage());
        EXPECT_EQ((*c)->Timer()->interval(), (*c)->RetryInterval);
    }

    outage.End();
    ASSERT_TRUE(WaitFor([&] { return All([](TCopy& c) { return c.HasHeard(actDealt); }); }));
    EXPECT_TRUE(captured.Messages.isEmpty()) << captured.Messages.join(' ').toStdString();
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE((*Copies[i])->InOutage());
        EXPECT_EQ(Status[i], (QStringList{Retrying, ""})) << "player " << i + 1;
        EXPECT_EQ((*Copies[i])->MyNumber(), i + 1);
        EXPECT_EQ(Copies[i]->Count(actDealt), 1);
    }
    EXPECT_EQ(Folder.Record().Deck[26], 26);
}

TEST_P(OutageTest, PastTheBoundEveryCopyGivesUpAndSaysWhy) {
    const OutageCase& k = GetParam();
    ASSERT_NO_FATAL_FAILURE(JoinThree(300));
    TCapturedErrors captured;
    const TOutage outage = k.Make(Folder, Holder);
    outage.Begin();
    ASSERT_TRUE(WaitFor([&] { return All([](TCopy& c) { return !c->Connected(); }); }));
    outage.End();

    const QString why = QString("The game file %1 did not answer for 0.3 seconds: %2. This copy "
                                "has left the game")
                            .arg(Folder.GameFile(), k.Cause);
    EXPECT_EQ(captured.Messages, QStringList(3, why + "."));
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Status[i], (QStringList{Retrying, why})) << "player " << i + 1;
        EXPECT_EQ(Copies[i]->Count(actLeft), 1);
        EXPECT_EQ((*Copies[i])->MyNumber(), 0);
    }
    // Their locks went with them: the next Join starts a new game.
    auto dan = NewCopy(Folder);
    (*dan)->Join("Dan");
    EXPECT_EQ((*dan)->MyNumber(), 1);
}

// The third copy waits inside Join for the others to take actJoined up; a
// lock held past LockWait or a file cut short meanwhile is an outage there as
// anywhere, not a failure of Join: the join stands and the first deal comes.
struct JoinOutageCase {
    const char* What;
    std::function<void(GameFolder&, RecordFile&)> Begin;
    std::function<void(GameFolder&, RecordFile&, const QByteArray&)> End;
};
void PrintTo(const JoinOutageCase& k, std::ostream* os) {
    *os << k.What;
}

class JoinOutageTest : public ::testing::TestWithParam<JoinOutageCase> {};

TEST_P(JoinOutageTest, AnOutageWhileTheThirdJoinWaitsKeepsTheJoin) {
    const JoinOutageCase& k = GetParam();
    GameFolder folder;
    RecordFile holder(GameRecordSize);
    auto a = NewCopy(folder), b = NewCopy(folder), c = NewCopy(folder);
    (*a)->Join("Ann");
    (*b)->Join("Bob");
    ASSERT_TRUE(AllSettled(folder, {a.get(), b.get()}));
    TCapturedErrors captured;
    (*c)->LockWait = 100;
    QByteArray saved;
    bool begun = false, ended = false;
    // The file stops answering as soon as the third copy hears its own join
    // (inside Join's wait), and answers again once that copy says it retries.
    c->Voru->OnAction = [&](QObject*, TAction act) {
        c->Heard.push_back(act);
        if (act != actJoined || begun) return;
        begun = true;
        saved = folder.GameBytes();
        k.Begin(folder, holder);
    };
    (*c)->OnStatus = [&](const QString& status) {
        if (status != Retrying || ended) return;
        ended = true;
        k.End(folder, holder, saved);
    };
    EXPECT_NO_THROW((*c)->Join("Cid"));
    EXPECT_TRUE(begun);
    EXPECT_TRUE(ended);
    EXPECT_TRUE((*c)->Connected());
    ASSERT_TRUE(WaitFor([&] {
        return a->HasHeard(actNewDeal) && b->HasHeard(actNewDeal) && c->HasHeard(actNewDeal);
    }));
    EXPECT_EQ(folder.Record().Players, 3);
    EXPECT_TRUE(captured.Messages.isEmpty()) << captured.Messages.join(' ').toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Outage, JoinOutageTest,
    ::testing::Values(
        JoinOutageCase{"LockHeld",
                       [](GameFolder& f, RecordFile& holder) {
                           holder.Assign(f.GameFile());
                           holder.Open();
                           holder.LockExclusive();
                       },
                       [](GameFolder&, RecordFile& holder, const QByteArray&) { holder.Close(); }},
        JoinOutageCase{"FileCutShort",
                       [](GameFolder& f, RecordFile&) { f.OverwriteGameBytes("cut"); },
                       [](GameFolder& f, RecordFile&, const QByteArray& bytes) {
                           f.OverwriteGameBytes(bytes);
                       }}),
    [](const auto& info) { return std::string(info.param.What); });

INSTANTIATE_TEST_SUITE_P(Outage, OutageTest, ::testing::ValuesIn(OutageCases),
                         [](const auto& info) {
                             std::string name;
                             for (const char* c = info.param.What; *c; ++c)
                                 if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
                             return name;
                         });

} // namespace

namespace {

// An OK given while the file does not answer is counted once it answers: the
// trick's three confirmations bring the next trick, and nobody is told of a
// failure.
TEST(OutageConfirmations, AnOkGivenDuringAnOutageIsCountedWhenTheFileAnswers) {
    GameFolder folder;
    std::vector<std::unique_ptr<TCopy>> copies;
    const char* const names[] = {"Ann", "Bob", "Cid"};
    for (const char* name : names) {
        copies.push_back(NewCopy(folder));
        (*copies.back())->LockWait = 100;
        (*copies.back())->Join(name);
    }
    ASSERT_TRUE(WaitFor([&] {
        for (auto& c : copies)
            if (!c->HasHeard(actNewDeal)) return false;
        return true;
    }));
    ASSERT_TRUE(AllSettled(folder, {copies[0].get(), copies[1].get(), copies[2].get()}));
    // A finished trick, as CloseTrick leaves it, for all three to confirm.
    TGameRecord rec = folder.Record();
    rec.Confirms = 0;
    rec.Taker = 1;
    rec.Active = rec.Leader = 1;
    rec.Trick = {14, 1, 33, 35};
    for (int n = 1; n <= 3; ++n)
        rec.Actions[n] = actTrickDone;
    folder.OverwriteRecord(rec);
    ASSERT_TRUE(WaitFor([&] {
        for (auto& c : copies)
            if (!c->HasHeard(actTrickDone)) return false;
        return true;
    }));

    TCapturedErrors captured;
    (*copies[0])->ConfirmTrick();
    (*copies[1])->ConfirmTrick();
    RecordFile holder(GameRecordSize);
    holder.Assign(folder.GameFile());
    holder.Open();
    holder.LockExclusive();
    (*copies[2])->ConfirmTrick(); // the lock stays taken: the OK waits
    EXPECT_TRUE((*copies[2])->ConfirmationWaits());
    EXPECT_EQ(folder.Record().Confirms, 2);
    holder.Close();
    ASSERT_TRUE(WaitFor([&] {
        for (auto& c : copies)
            if (c->Count(actTurn) < 1) return false;
        return true;
    }));
    EXPECT_EQ(folder.Record().Confirms, 3);
    EXPECT_FALSE((*copies[2])->ConfirmationWaits());
    EXPECT_TRUE(captured.Messages.isEmpty()) << captured.Messages.join(' ').toStdString();
}

} // namespace
