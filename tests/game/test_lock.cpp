// The lock on the record: read-modify-writes of several processes at once
// lose nothing, and the lock belongs to one open of the file.

#include "GameCopies.h"
#include "platform/RecordFile.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int Children = 4;
constexpr int Rounds = 250;

// Starts the children, each running body() and ending with its result as the
// exit status; waits for them while the parent's events keep flowing.
bool RunChildren(const std::function<int()>& body) {
    std::vector<pid_t> pids;
    for (int i = 0; i < Children; ++i) {
        const pid_t pid = ::fork();
        if (pid < 0) return false;
        if (pid == 0) ::_exit(body()); // no destructors: the copy must not leave
        pids.push_back(pid);
    }
    bool allOk = true;
    for (pid_t pid : pids) {
        int status = 0;
        const bool ended = WaitFor([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, 60000);
        allOk = allOk && ended && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    return allOk;
}

TEST(Lock, ProcessesCountingThroughTheRecordFileLoseNoUpdate) {
    GameFolder folder;
    folder.OverwriteRecord(TGameRecord{});
    const QString path = folder.GameFile();
    ASSERT_TRUE(RunChildren([&] {
        try {
            RecordFile f(GameRecordSize);
            f.Assign(path);
            for (int i = 0; i < Rounds; ++i) {
                f.Open();
                f.LockExclusive();
                TGameRecord rec;
                f.Seek(0);
                f.Read(&rec);
                ++rec.Pool;
                f.Seek(0);
                f.Write(&rec);
                f.Close();
            }
            return 0;
        } catch (...) {
            return 1;
        }
    }));
    EXPECT_EQ(folder.Record().Pool, Children * Rounds);
}

// The same through TVoru's own read-modify-write, while the parent copy keeps
// polling and acknowledging on the same file.
TEST(Lock, CopiesCountingThroughTRecordUpdateLoseNoUpdate) {
    GameFolder folder;
    auto c = NewCopy(folder);
    (*c)->Join("Ann");
    TVoru& v = *c->Voru;
    ASSERT_TRUE(RunChildren([&] {
        try {
            for (int i = 0; i < Rounds; ++i) {
                TVoru::TRecordUpdate update(v);
                v.ReadRecord();
                TGameRecord counted = v.Record();
                ++counted.Confirms;
                counted.Actions[1] = actTurn; // keeps the parent's poll writing
                v.HoldForTest(counted, v.MyNumber());
                v.WriteRecord();
            }
            return 0;
        } catch (...) {
            return 1;
        }
    }));
    EXPECT_EQ(folder.Record().Confirms, Children * Rounds);
    EXPECT_GT(c->Count(actTurn), 0);
}

// Two copies that join an empty folder at the same moment: one makes the
// file, the other finds it; they never both become player 1. Each child stays
// alive until both have joined: a player whose process has ended is absent,
// and a record of absent players is no game.
TEST(Lock, CopiesJoiningAtOnceTakeDistinctNumbers) {
    for (int round = 0; round < 20; ++round) {
        GameFolder folder;
        int go[2], results[2], release[2];
        ASSERT_EQ(::pipe(go), 0);
        ASSERT_EQ(::pipe(results), 0);
        ASSERT_EQ(::pipe(release), 0);
        std::vector<pid_t> pids;
        for (int i = 0; i < 2; ++i) {
            const pid_t pid = ::fork();
            ASSERT_GE(pid, 0);
            if (pid == 0) {
                ::close(go[1]);
                ::close(results[0]);
                ::close(release[1]);
                char c;
                (void)!::read(go[0], &c, 1); // both start when the pipe closes
                char number = 0;
                try {
                    // Never destroyed: the copy must not leave, the parent
                    // looks at the file.
                    auto* v = new TVoru;
                    v->GameDir = folder.Dir.path();
                    v->Join(QString("P%1").arg(i));
                    number = char(v->MyNumber());
                } catch (...) {
                }
                (void)!::write(results[1], &number, 1);
                (void)!::read(release[0], &c, 1); // until the parent has looked
                ::_exit(0);
            }
            pids.push_back(pid);
        }
        ::close(go[0]);
        ::close(go[1]);
        ::close(results[1]);
        ::close(release[0]);
        std::vector<int> numbers;
        char number;
        while (numbers.size() < 2 && ::read(results[0], &number, 1) == 1)
            numbers.push_back(number);
        const uint16_t players = folder.Record().Players;
        ::close(release[1]);
        ::close(results[0]);
        for (pid_t pid : pids)
            ::waitpid(pid, nullptr, 0);
        std::sort(numbers.begin(), numbers.end());
        ASSERT_EQ(numbers, (std::vector<int>{1, 2})) << "round " << round;
        ASSERT_EQ(players, 2);
    }
}

TEST(Lock, TheLockBelongsToOneOpenAndGoesWithItsClose) {
    GameFolder folder;
    folder.OverwriteRecord(TGameRecord{});
    RecordFile a(GameRecordSize), b(GameRecordSize);
    a.Assign(folder.GameFile());
    b.Assign(folder.GameFile());
    b.LockTimeoutMs = 20;
    a.Open();
    b.Open();

    a.LockShared();
    EXPECT_NO_THROW(b.LockShared()) << "readers share";
    EXPECT_THROW(b.LockExclusive(), EInOutError);
    b.Unlock();
    a.LockExclusive();
    EXPECT_EQ(a.Held(), RecordFile::TLock::Exclusive);
    EXPECT_THROW(b.LockShared(), EInOutError) << "two opens in one process exclude each other";
    a.Close();
    EXPECT_NO_THROW(b.LockExclusive()) << "closing released the lock";
}

} // namespace
