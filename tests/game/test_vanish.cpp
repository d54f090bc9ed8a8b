// Players killed outright: three headless players (voru-player) play in a
// folder, one of them is killed with SIGKILL at a chosen point of the game,
// and the two others must write its leave, hear it and end, so that a new
// player can start a game in the same file. Also all three killed at once.

#include "PlayerProgram.h"
#include "TestSupport.h"
#include "game/GameRecord.h"
#include "game/Voru.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>
#include <iostream>
#include <memory>
#include <random>

namespace {

// The points of the game at which a player is killed, told from the record.
enum class TPhase { Bidding, MidTrick, Confirming, Any };

bool InPhase(const TGameRecord& rec, TPhase phase) {
    if (rec.Players != 3) return false;
    auto posted = [&](TAction a) {
        return rec.Actions[1] == a || rec.Actions[2] == a || rec.Actions[3] == a;
    };
    const int cardsDown = (rec.Trick[1] != 0) + (rec.Trick[2] != 0) + (rec.Trick[3] != 0);
    switch (phase) {
    case TPhase::Bidding:
        return posted(actDealt) || posted(actNextChoice);
    case TPhase::MidTrick:
        return cardsDown == 1 || cardsDown == 2;
    case TPhase::Confirming:
        return rec.Confirms == 1 || rec.Confirms == 2 || posted(actTrickDone);
    case TPhase::Any:
        return posted(actDealt) || cardsDown > 0;
    }
    return false;
}

QString Describe(const TGameRecord& rec) {
    return QString("actions %1/%2/%3 active %4 trick %5,%6,%7 confirms %8")
        .arg(rec.Actions[1])
        .arg(rec.Actions[2])
        .arg(rec.Actions[3])
        .arg(rec.Active)
        .arg(rec.Trick[1])
        .arg(rec.Trick[2])
        .arg(rec.Trick[3])
        .arg(rec.Confirms);
}

bool Ended(const QProcess& p) {
    return p.state() == QProcess::NotRunning;
}

QString ErrorText(QProcess& p) {
    return QString::fromLocal8Bit(p.readAllStandardError()).trimmed();
}

// One trial, run as a state machine so that several run side by side: three
// players meet; at the phase asked for one of them, chosen at random, is
// killed; the file must then show its leave, the two others end with code 3,
// and a new player joins the same file as player 1.
class TTrial {
  public:
    TTrial(TPhase phase, std::mt19937& random) : Phase(phase), Random(random) {}

    void Start() {
        for (int i = 0; i < 3; ++i)
            Players[i] = Folder.Start({"--name", QString("P%1").arg(i), "--poll-ms", "10"});
        Clock.start();
    }
    bool Done() const { return State == TState::Done; }
    bool Survived() const { return Done() && Failure.isEmpty(); }
    QString Failure;
    QString SeenAtKill;
    qint64 LeaveAfterMs = -1; // from the kill until the file shows the leave

    // Advances as far as the record and the processes allow; never waits.
    void Step() {
        if (Done()) return;
        const TGameRecord rec = Folder.Record();
        switch (State) {
        case TState::Playing:
            for (auto& p : Players)
                if (Ended(*p)) return Fail("a player ended before the kill: " + ErrorText(*p));
            if (!InPhase(rec, Phase)) return Within(20000, "the phase never came");
            Kill(rec);
            return;
        case TState::Killed:
            if (rec.Players != 0 || rec.Active != Victim || rec.Actions[Victim] != actLeft)
                return Within(5000, "no leave written: " + Describe(rec));
            LeaveAfterMs = Clock.elapsed();
            Next(TState::Left);
            return;
        case TState::Left:
            for (auto& p : Players)
                if (!Ended(*p)) return Within(5000, "a player did not end");
            for (int i = 0; i < 3; ++i) {
                if (i == VictimIndex) continue;
                QProcess& p = *Players[i];
                const QString err = ErrorText(p);
                if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 3)
                    return Fail(QString("a survivor ended with %1: %2").arg(p.exitCode()).arg(err));
            }
            if (rec.Players != 0) return Fail("the survivors wrote after the leave");
            Joiner = Folder.Start({"--name", "New", "--poll-ms", "10"});
            Next(TState::Joining);
            return;
        case TState::Joining:
            if (Ended(*Joiner)) return Fail("the new player ended: " + ErrorText(*Joiner));
            if (rec.Players != 1 || TVoru::NameText(rec.Names[1]) != "New")
                return Within(10000, "the new player did not join as player 1");
            Joiner->terminate();
            Next(TState::Ending);
            return;
        case TState::Ending:
            if (!Ended(*Joiner)) return Within(10000, "the new player did not end");
            if (Joiner->exitCode() != 0) return Fail("the new player: " + ErrorText(*Joiner));
            Next(TState::Done);
            return;
        case TState::Done:
            return;
        }
    }

    // Ends every process still running.
    ~TTrial() {
        for (auto* p : {Players[0].get(), Players[1].get(), Players[2].get(), Joiner.get()}) {
            if (p && !Ended(*p)) {
                p->kill();
                p->waitForFinished();
            }
        }
    }

  private:
    enum class TState { Playing, Killed, Left, Joining, Ending, Done };

    void Kill(const TGameRecord& rec) {
        Victim = std::uniform_int_distribution<int>(1, 3)(Random);
        VictimIndex = TVoru::NameText(rec.Names[Victim]).mid(1).toInt();
        SeenAtKill = Describe(rec);
        Players[VictimIndex]->kill();
        Next(TState::Killed);
    }
    void Next(TState state) {
        State = state;
        Clock.restart();
    }
    void Within(qint64 ms, const QString& what) {
        if (Clock.elapsed() > ms) Fail(what);
    }
    void Fail(const QString& what) {
        Failure = what;
        State = TState::Done;
    }

    const TPhase Phase;
    std::mt19937& Random;
    TPlayerFolder Folder;
    std::unique_ptr<QProcess> Players[3];
    std::unique_ptr<QProcess> Joiner;
    TState State = TState::Playing;
    int Victim = 0;      // the player number killed
    int VictimIndex = 0; // its process
    QElapsedTimer Clock; // time spent in the present state
};

std::mt19937 SeededRandom(const char* what) {
    const unsigned seed = std::random_device{}();
    std::cout << what << " seed " << seed << "\n";
    return std::mt19937(seed);
}

class KillTest : public ::testing::TestWithParam<TPhase> {};

// Five trials side by side; each must survive.
TEST_P(KillTest, TheOthersEndTheGameAndANewOneStartsInTheSameFile) {
    constexpr int Trials = 5;
    std::mt19937 random = SeededRandom("victims");
    std::vector<std::unique_ptr<TTrial>> trials;
    for (int i = 0; i < Trials; ++i) {
        trials.push_back(std::make_unique<TTrial>(GetParam(), random));
        trials.back()->Start();
    }
    WaitFor(
        [&] {
            bool all = true;
            for (auto& t : trials) {
                t->Step();
                all = all && t->Done();
            }
            return all;
        },
        60000);
    int survived = 0;
    qint64 slowest = 0;
    for (auto& t : trials) {
        EXPECT_TRUE(t->Survived()) << (t->Done() ? t->Failure.toStdString() : "not done")
                                   << " (killed at " << t->SeenAtKill.toStdString() << ")";
        survived += t->Survived();
        slowest = std::max(slowest, t->LeaveAfterMs);
    }
    // For the log: how the trials went and the longest wait for the leave.
    std::cout << "trials=" << Trials << " survived=" << survived << " slowest_leave_ms=" << slowest
              << "\n";
}

INSTANTIATE_TEST_SUITE_P(Kill, KillTest,
                         ::testing::Values(TPhase::Bidding, TPhase::MidTrick, TPhase::Confirming),
                         [](const auto& info) {
                             switch (info.param) {
                             case TPhase::Bidding:
                                 return std::string("WhileBidding");
                             case TPhase::MidTrick:
                                 return std::string("MidTrick");
                             case TPhase::Confirming:
                                 return std::string("WhileConfirming");
                             default:
                                 return std::string("Any");
                             }
                         });

// All three killed at once: nobody is left to write a leave, the file stays
// full, and the next player still starts a new game in it as player 1.
TEST(Kill, AllThreeAtOnceLeaveAFileTheNextPlayerStartsAnew) {
    TPlayerFolder folder;
    std::unique_ptr<QProcess> players[3];
    for (int i = 0; i < 3; ++i)
        players[i] = folder.Start({"--name", QString("P%1").arg(i), "--poll-ms", "10"});
    ASSERT_TRUE(WaitFor([&] { return InPhase(folder.Record(), TPhase::Any); }, 20000));
    for (auto& p : players)
        p->kill();
    for (auto& p : players)
        ASSERT_TRUE(p->waitForFinished(10000));
    EXPECT_EQ(folder.Record().Players, 3);

    auto next = folder.Start({"--name", "New", "--poll-ms", "10"});
    EXPECT_TRUE(WaitFor(
        [&] {
            const TGameRecord rec = folder.Record();
            return rec.Players == 1 && TVoru::NameText(rec.Names[1]) == "New";
        },
        10000));
    next->terminate();
    ASSERT_TRUE(next->waitForFinished(10000));
    EXPECT_EQ(next->exitCode(), 0) << ErrorText(*next).toStdString();
    EXPECT_EQ(folder.Record().Players, 0) << "the new player left as usual";
}

} // namespace
