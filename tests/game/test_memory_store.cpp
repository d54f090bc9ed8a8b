// Three copies on one record in memory instead of the game file: the record
// store is the only way TVoru reaches its record, so the whole protocol (join,
// posting, acknowledging, presence) runs on it, and no file is made.

#include "GameCopies.h"
#include "game/MemoryRecordStore.h"

#include <gtest/gtest.h>

namespace {

TEST(MemoryStore, ThreeCopiesJoinAndPlayAFewSteps) {
    GameFolder folder; // named as the game folder, so a file would show
    auto record = std::make_shared<TMemoryRecord>();
    std::vector<std::unique_ptr<TCopy>> copies;
    const char* const names[] = {"Ann", "Bob", "Cid"};
    for (const char* name : names) {
        copies.push_back(NewCopy(folder));
        (*copies.back())->UseStore(std::make_unique<TMemoryRecordStore>(record));
        (*copies.back())->Join(name);
    }
    auto allHeard = [&](TAction a) {
        return WaitFor([&] {
            for (auto& c : copies)
                if (!c->HasHeard(a)) return false;
            return true;
        });
    };
    auto shared = [&] {
        TGameRecord rec{};
        std::memcpy(&rec, record->Bytes.constData(), sizeof rec);
        return rec;
    };
    auto settled = [&] {
        return WaitFor([&] {
            const TGameRecord rec = shared();
            return rec.Actions[1] == actIdle && rec.Actions[2] == actIdle &&
                   rec.Actions[3] == actIdle;
        });
    };
    ASSERT_TRUE(allHeard(actNewDeal));
    for (int n = 1; n <= 3; ++n)
        EXPECT_EQ((*copies[n - 1])->MyNumber(), n);
    ASSERT_TRUE(settled());

    // Player 2 deals; player 3, first to choose, takes and starts the play;
    // player 1 leads the first trick and plays a card.
    TVoru& dealer = *copies[1]->Voru;
    dealer.Deal(InOrderDeck());
    ASSERT_TRUE(allHeard(actDealt));
    ASSERT_TRUE(settled());
    (*copies[2])->Take(false);
    ASSERT_TRUE(allHeard(actTaken));
    ASSERT_TRUE(settled());
    (*copies[2])->StartPlay(0);
    ASSERT_TRUE(allHeard(actTurn));
    ASSERT_TRUE(settled());
    EXPECT_EQ(shared().Active, 3);
    (*copies[2])->PlayCard(17);
    ASSERT_TRUE(WaitFor([&] {
        for (auto& c : copies)
            if (c->Count(actTurn) < 2 || (*c)->Trick()[3] != 17) return false;
        return true;
    }));
    const TGameRecord rec = shared();
    EXPECT_EQ(rec.Players, 3);
    EXPECT_EQ(rec.Taker, 3);
    EXPECT_EQ(rec.Active, 1);
    EXPECT_EQ(rec.Trick[3], 17);
    EXPECT_EQ(TVoru::NameText(rec.Names[2]), "Bob");
    EXPECT_FALSE(QFile::exists(folder.GameFile())) << "the store is the only record";

    // Presence is modelled too: a copy that dies is missed, and its leave is
    // written on its behalf.
    (*copies[0])->Abandon();
    ASSERT_TRUE(
        WaitFor([&] { return copies[1]->HasHeard(actLeft) && copies[2]->HasHeard(actLeft); }));
    EXPECT_EQ(shared().Active, 1);
    EXPECT_EQ(shared().Players, 0);
}

} // namespace
