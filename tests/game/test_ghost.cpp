// A copy that misses its game's end (it is paused, or polls slowly) while a
// player vanishes, the game ends and a new game fills the file: nobody takes
// its seat while it is still there, it finds out at its next poll and leaves
// without writing into the new game, and the new game goes on as if it had
// never been there; killing the new holder of its seat still posts a leave.

#include "ErrorCapture.h"
#include "GameCopies.h"
#include "platform/RecordFile.h"

#include <QTimer>
#include <gtest/gtest.h>

namespace {

const char* const OldNames[] = {"Ann", "Bob", "Cid"};
const char* const NewNames[] = {"Dan", "Eve", "Fay"};

struct Ghost {
    int Seat;   // the copy that misses the end of its game
    int Killed; // the player killed outright; the third one writes its leave
    bool Slow;  // polls once a second instead of being paused
};
void PrintTo(const Ghost& k, std::ostream* os) {
    *os << "seat " << k.Seat << (k.Slow ? " polls slowly" : " is paused") << ", player " << k.Killed
        << " killed";
}

class GhostTest : public ::testing::TestWithParam<Ghost> {
  protected:
    GameFolder Folder;
    std::vector<std::unique_ptr<TCopy>> Old, New;

    bool AllHeard(const std::vector<std::unique_ptr<TCopy>>& copies, TAction a) {
        for (auto& c : copies)
            if (!c->HasHeard(a)) return false;
        return true;
    }
};

TEST_P(GhostTest, LeavesWithoutWritingIntoTheNewGame) {
    const Ghost k = GetParam();
    for (const char* name : OldNames) {
        Old.push_back(NewCopy(Folder));
        (*Old.back())->Join(name);
    }
    ASSERT_TRUE(WaitFor([&] { return AllHeard(Old, actNewDeal); }));
    TCopy& ghost = *Old[k.Seat - 1];
    const int survivor = 6 - k.Seat - k.Killed;
    if (k.Slow) {
        ghost->PollInterval = 1000;
        ghost->Timer()->start(ghost->PollInterval);
    } else {
        ghost->Timer()->stop();
    }
    const unsigned long ghostTicks = ghost->Ticks();
    const std::size_t ghostHeard = ghost.Heard.size();
    (*Old[k.Killed - 1])->Abandon();
    ASSERT_TRUE(WaitFor([&] { return !(*Old[survivor - 1])->Connected(); }));
    EXPECT_EQ(Folder.Record().Actions[k.Seat], actLeft) << "the leave waits for the ghost";

    // The new players join at once. The one whose seat the ghost holds waits
    // in Join for the ghost to let go; a paused ghost is woken meanwhile.
    ghost->SeatWait = 5000;
    unsigned long ghostWrites = 0;
    for (int n = 1; n <= 3; ++n) {
        if (n == k.Seat && !k.Slow)
            QTimer::singleShot(50, ghost.Voru.get(), [&] { ghost->Timer()->start(0); });
        if (n == 2 && k.Seat == 3) {
            EXPECT_EQ(ghost->Ticks(), ghostTicks) << "the ghost has not polled yet";
            EXPECT_EQ(Folder.Record().Actions[3], actJoined) << "the leave it missed is gone";
        }
        New.push_back(NewCopy(Folder));
        (*New.back())->Join(NewNames[n - 1]);
        ASSERT_EQ((*New.back())->MyNumber(), n);
        if (n == 1) ghostWrites = ghost->Writes();
    }
    ASSERT_TRUE(WaitFor([&] { return AllHeard(New, actNewDeal); }));

    EXPECT_EQ(ghost.Count(actLeft), 1);
    EXPECT_EQ(ghost.Heard.size(), ghostHeard + 1) << "the end of its game, nothing else";
    EXPECT_FALSE(ghost->Connected());
    EXPECT_EQ(ghost->MyNumber(), 0);
    EXPECT_EQ(ghost->Writes(), ghostWrites) << "nothing written into the new game";

    // The new game plays a step, and the ghost hears none of it.
    std::vector<TCopy*> fresh;
    for (auto& c : New)
        fresh.push_back(c.get());
    ASSERT_TRUE(AllSettled(Folder, fresh));
    TCopy& dealer = *New[1];
    dealer->Deal(InOrderDeck());
    ASSERT_TRUE(WaitFor([&] { return AllHeard(New, actDealt); }));
    ASSERT_TRUE(AllSettled(Folder, fresh));
    const TGameRecord rec = Folder.Record();
    EXPECT_EQ(rec.Players, 3);
    for (int n = 1; n <= 3; ++n) {
        EXPECT_EQ(TVoru::NameText(rec.Names[n]), NewNames[n - 1]);
        EXPECT_EQ(rec.Actions[n], actIdle);
        EXPECT_EQ(New[n - 1]->Count(actNewDeal), 1);
        EXPECT_EQ(New[n - 1]->Count(actLeft), 0);
    }
    EXPECT_EQ(ghost.Heard.size(), ghostHeard + 1);

    // The ghost's lock is gone: the new holder of its seat, killed, is missed.
    (*New[k.Seat - 1])->Abandon();
    ASSERT_TRUE(WaitFor([&] {
        for (int n = 1; n <= 3; ++n)
            if (n != k.Seat && !New[n - 1]->HasHeard(actLeft)) return false;
        return true;
    }));
    EXPECT_EQ(Folder.Record().Active, k.Seat);
    EXPECT_EQ(Folder.Record().Players, 0);
}

INSTANTIATE_TEST_SUITE_P(Ghost, GhostTest,
                         ::testing::Values(Ghost{1, 2, false}, Ghost{2, 3, false},
                                           Ghost{3, 2, false}, Ghost{3, 1, true},
                                           Ghost{1, 3, true}),
                         [](const auto& info) {
                             return "Seat" + std::to_string(info.param.Seat) + "Killed" +
                                    std::to_string(info.param.Killed) +
                                    (info.param.Slow ? "Slow" : "Paused");
                         });

// A joiner whose seat stays held by a copy that never polls again is refused
// after SeatWait with a message that says why, and writes nothing.
TEST(Ghost, AJoinerIsRefusedWhileTheSeatStaysHeld) {
    GameFolder folder;
    std::vector<std::unique_ptr<TCopy>> old;
    for (const char* name : OldNames) {
        old.push_back(NewCopy(folder));
        (*old.back())->Join(name);
    }
    ASSERT_TRUE(WaitFor([&] {
        for (auto& c : old)
            if (!c->HasHeard(actNewDeal)) return false;
        return true;
    }));
    (*old[0])->Timer()->stop();
    (*old[1])->Abandon();
    ASSERT_TRUE(WaitFor([&] { return !(*old[2])->Connected(); }));
    const QByteArray before = folder.GameBytes();

    auto dan = NewCopy(folder);
    (*dan)->SeatWait = 100;
    try {
        (*dan)->Join("Dan");
        FAIL() << "took a seat that is still held";
    } catch (const TVoruError& e) {
        EXPECT_EQ(e.Message(), QString("Player 1 of the last game in %1 has not yet noticed that "
                                       "the game ended, so that seat is not free. Try again in "
                                       "a moment")
                                   .arg(folder.GameFile()));
    }
    EXPECT_FALSE((*dan)->Connected());
    EXPECT_EQ(folder.GameBytes(), before);
    (*old[0])->Timer()->start(0);
    ASSERT_TRUE(WaitFor([&] { return old[0]->HasHeard(actLeft); }));
    (*dan)->Join("Dan");
    EXPECT_EQ((*dan)->MyNumber(), 1);
}

} // namespace
