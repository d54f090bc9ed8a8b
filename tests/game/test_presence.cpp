// Presence: a copy that vanishes without leaving (killed, crashed) is noticed
// by the others through its lock, its leave is written on its behalf, and a
// record that only vanished players name is no game for the next Join.

#include "ErrorCapture.h"
#include "GameCopies.h"
#include "platform/ErrorReport.h"
#include "platform/RecordFile.h"

#include <QDir>
#include <gtest/gtest.h>

namespace {

const char* const PlayerNames[] = {"Ann", "Bob", "Cid"};

// A folder with up to three joined copies, every action taken up.
struct TTable {
    GameFolder Folder;
    std::vector<std::unique_ptr<TCopy>> Copies;

    void Join(int players) {
        for (int i = 0; i < players; ++i) {
            Copies.push_back(NewCopy(Folder));
            (*Copies.back())->Join(PlayerNames[i]);
        }
        if (players == 3) {
            ASSERT_TRUE(WaitFor([&] {
                for (auto& c : Copies)
                    if (!c->HasHeard(actNewDeal)) return false;
                return true;
            }));
        }
        ASSERT_TRUE(AllSettled(Folder, All()));
    }
    std::vector<TCopy*> All() const {
        std::vector<TCopy*> all;
        for (auto& c : Copies)
            all.push_back(c.get());
        return all;
    }
    TCopy& Player(int n) { return *Copies[n - 1]; }
};

// Looks at the presence bytes from an open of its own.
struct TObserver {
    RecordFile File{GameRecordSize};
    explicit TObserver(const QString& path) {
        File.Assign(path);
        File.Open();
    }
    bool Present(int player) const { return File.LockedElsewhere(TVoru::PresenceByte(player), 1); }
};

struct Vanishing {
    int Players;
    int Dies;
};
void PrintTo(const Vanishing& k, std::ostream* os) {
    *os << "player " << k.Dies << " of " << k.Players << " vanishes";
}

class VanishTest : public ::testing::TestWithParam<Vanishing> {};

TEST_P(VanishTest, TheOthersWriteTheLeaveOnceAndEndTheGame) {
    const Vanishing k = GetParam();
    TTable table;
    ASSERT_NO_FATAL_FAILURE(table.Join(k.Players));
    TGameRecord rec = table.Folder.Record();
    rec.Pool = 2;
    rec.Deck[1] = 9;
    table.Folder.OverwriteRecord(rec);

    TObserver observer(table.Folder.GameFile());
    for (int n = 1; n <= k.Players; ++n)
        EXPECT_TRUE(observer.Present(n)) << "player " << n;
    table.Player(k.Dies)->Abandon();
    EXPECT_FALSE(observer.Present(k.Dies));

    std::vector<TCopy*> survivors;
    for (int n = 1; n <= k.Players; ++n)
        if (n != k.Dies) survivors.push_back(&table.Player(n));
    ASSERT_TRUE(WaitFor([&] {
        for (TCopy* c : survivors)
            if (!c->HasHeard(actLeft)) return false;
        return true;
    }));
    for (TCopy* c : survivors) {
        EXPECT_EQ(c->Count(actLeft), 1);
        EXPECT_EQ((*c)->Active(), k.Dies);
        EXPECT_EQ((*c)->MyNumber(), 0);
        EXPECT_FALSE((*c)->Connected());
    }
    // Exactly what the vanished copy's destructor would have written; the
    // survivors took their entries up, the vanished player's keeps actLeft.
    const TGameRecord after = table.Folder.Record();
    EXPECT_EQ(after.Players, 0);
    EXPECT_EQ(after.Active, k.Dies);
    EXPECT_EQ(after.Pool, 0);
    EXPECT_EQ(after.Deck[1], 9);
    for (int n = 1; n <= 3; ++n) {
        EXPECT_EQ(after.Names[n].Length, 0);
        const bool survivor = n != k.Dies && n <= k.Players;
        EXPECT_EQ(after.Actions[n], survivor ? actIdle : actLeft) << "entry " << n;
        EXPECT_FALSE(observer.Present(n)) << "a copy that heard the leave let go of " << n;
    }
    EXPECT_EQ(table.Folder.GameBytes().size(), 164) << "the presence bytes are never written";

    auto next = NewCopy(table.Folder);
    (*next)->Join("Dan");
    EXPECT_EQ((*next)->MyNumber(), 1);
}

INSTANTIATE_TEST_SUITE_P(Presence, VanishTest,
                         ::testing::Values(Vanishing{3, 2}, Vanishing{3, 3}, Vanishing{3, 1},
                                           Vanishing{2, 1}, Vanishing{2, 2}),
                         [](const auto& info) {
                             return "Of" + std::to_string(info.param.Players) + "Player" +
                                    std::to_string(info.param.Dies) + "Vanishes";
                         });

// One, two or three players joined and all vanished: the record names nobody
// who plays, and the next Join starts a new game as player 1, as in a file
// that holds no game.
TEST(Presence, JoinOnARecordOfVanishedPlayersStartsANewGame) {
    for (int players = 1; players <= 3; ++players) {
        SCOPED_TRACE(players);
        TTable table;
        ASSERT_NO_FATAL_FAILURE(table.Join(players));
        for (auto& c : table.Copies)
            (*c)->Abandon();
        EXPECT_EQ(table.Folder.Record().Players, players);
        table.Folder.OverwriteGameBytes(table.Folder.GameBytes() + "tail");

        auto next = NewCopy(table.Folder);
        (*next)->Join("Dan");
        EXPECT_EQ((*next)->MyNumber(), 1);
        const TGameRecord rec = table.Folder.Record();
        EXPECT_EQ(rec.Players, 1);
        EXPECT_EQ(TVoru::NameText(rec.Names[1]), "Dan");
        EXPECT_EQ(rec.Actions[1], actJoined);
        EXPECT_EQ(table.Folder.GameBytes().size(), 164) << "made anew";
        EXPECT_TRUE(TObserver(table.Folder.GameFile()).Present(1));
    }
}

// A full record of which one player still runs is a game under way: a fourth
// copy is refused as always. That player's own look then ends the game of
// the two that vanished, and the next Join is player 1.
TEST(Presence, AFullRecordWithOnePlayerPresentIsRefused) {
    TTable table;
    ASSERT_NO_FATAL_FAILURE(table.Join(3));
    TCopy& ann = table.Player(1);
    ann->Timer()->stop(); // present, but not looking yet
    table.Player(2)->Abandon();
    table.Player(3)->Abandon();

    const QByteArray before = table.Folder.GameBytes();
    auto dan = NewCopy(table.Folder);
    try {
        (*dan)->Join("Dan");
        FAIL() << "joined a full game";
    } catch (const TVoruError& e) {
        EXPECT_EQ(e.Message(), "To many player");
    }
    EXPECT_EQ(table.Folder.GameBytes(), before);
    EXPECT_EQ((*dan)->MyNumber(), 0);

    ann->Timer()->start(ann->PollInterval);
    ASSERT_TRUE(WaitFor([&] { return ann.HasHeard(actLeft); }));
    EXPECT_EQ(ann.Count(actLeft), 1);
    EXPECT_EQ(table.Folder.Record().Active, 2) << "the first player found gone";
    (*dan)->Join("Dan");
    EXPECT_EQ((*dan)->MyNumber(), 1);
}

// The presence lock is held from Join to the leave, and dropped by every way
// out: leaving, hearing another's leave, and a Join that fails after it took
// the lock (every write of the process is refused, see WritesRefused).
TEST(Presence, TheLockIsHeldExactlyWhileJoined) {
    TTable table;
    ASSERT_NO_FATAL_FAILURE(table.Join(2));
    TObserver observer(table.Folder.GameFile());
    EXPECT_TRUE(observer.Present(1));
    EXPECT_TRUE(observer.Present(2));
    EXPECT_FALSE(observer.Present(3));
    table.Copies[1].reset(); // Bob leaves
    EXPECT_FALSE(observer.Present(2));
    ASSERT_TRUE(WaitFor([&] { return table.Player(1).HasHeard(actLeft); }));
    EXPECT_FALSE(observer.Present(1));

    GameFolder full;
    auto c = NewCopy(full);
    try {
        WritesRefused refused;
        (*c)->Join("Ann");
        FAIL() << "joined through a write that failed";
    } catch (const EInOutError& e) {
        EXPECT_EQ(e.ErrorCode, EInOutError::SystemCode(EFBIG)) << e.what();
    }
    EXPECT_FALSE((*c)->Connected());
    EXPECT_FALSE(TObserver(full.GameFile()).Present(1));
}

// The file is taken away and given back, or cut short and written again,
// while three copies play: each rides it out as an outage and goes on, and no
// copy takes the others for gone, even when the given-back file is a new one
// that none of their locks is on. Cid is slow to come back: the other two have
// moved their locks and polled on for a while before he looks again.
TEST(Presence, AFileThatFailsAndComesBackEndsNoGame) {
    struct Case {
        const char* What;
        std::function<void(const GameFolder&)> Break;
        bool NewFile; // what comes back is another file than the one joined
    };
    const Case cases[] = {
        {"removed", [](const GameFolder& f) { QFile::remove(f.GameFile()); }, true},
        {"cut short", [](const GameFolder& f) { f.OverwriteGameBytes(f.GameBytes().left(50)); },
         false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.What);
        TTable table;
        ASSERT_NO_FATAL_FAILURE(table.Join(3));
        for (auto& c : table.Copies)
            (*c)->PresenceGrace = 1000;
        TCapturedErrors captured;
        const QByteArray good = table.Folder.GameBytes();
        k.Break(table.Folder);
        ASSERT_TRUE(WaitFor([&] {
            for (auto& c : table.Copies)
                if (!(*c)->InOutage()) return false;
            return true;
        }));
        TCopy& cid = table.Player(3);
        cid->Timer()->stop();
        table.Folder.OverwriteGameBytes(good);
        TObserver observer(table.Folder.GameFile());
        ASSERT_TRUE(WaitFor([&] { return observer.Present(1) && observer.Present(2); }));
        if (k.NewFile) {
            EXPECT_FALSE(observer.Present(3)) << "Cid's lock is on the old file";
        }
        ASSERT_TRUE(TicksPass(*table.Player(1).Voru, 10));
        ASSERT_TRUE(TicksPass(*table.Player(2).Voru, 10));
        cid->Timer()->start(0);

        // Every copy judges the others a few times once the file is back.
        std::vector<unsigned long> checks;
        for (auto& c : table.Copies)
            checks.push_back((*c)->PresenceChecks());
        ASSERT_TRUE(WaitFor([&] {
            for (std::size_t i = 0; i < checks.size(); ++i)
                if ((*table.Copies[i])->PresenceChecks() < checks[i] + 3) return false;
            return true;
        }));
        for (auto& c : table.Copies) {
            EXPECT_FALSE(c->HasHeard(actLeft));
            EXPECT_TRUE((*c)->Connected());
        }
        TGameRecord turn = table.Folder.Record();
        EXPECT_EQ(turn.Players, 3);
        turn.Active = turn.Leader = 3;
        table.Folder.OverwriteRecord(turn);
        table.Folder.Post(actTurn);
        ASSERT_TRUE(WaitFor([&] {
            for (auto& c : table.Copies)
                if (!c->HasHeard(actTurn)) return false;
            return true;
        }));
        EXPECT_TRUE(captured.Messages.isEmpty()) << captured.Messages.join(' ').toStdString();
        for (auto& c : table.Copies)
            EXPECT_FALSE((*c)->InOutage());
    }
}

} // namespace
