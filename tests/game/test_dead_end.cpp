// A state from which no step can follow is said, not waited on: DeadEnd names
// it, and every joined copy that finds it in its game reports it (or hears
// the leave of the one that did) and leaves, so a New game can start over.

#include "ErrorCapture.h"
#include "GameCopies.h"
#include "PlayerProgram.h"
#include "game/RecordCheck.h"

#include <QFile>
#include <cstdio>
#include <gtest/gtest.h>
#include <random>

// Stands outside the unnamed namespace because GoogleTest looks for it where QString is declared;
// failed comparisons then show readable text.
static void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace {

// A full game in play: player 3 has the turn and leads.
TGameRecord FullGame() {
    // Starts from zeros, so whatever is not set below, such as Confirms and Taker, is 0. The deck
    // is filled from index 1.
    TGameRecord rec{};
    rec.Players = 3;
    rec.Dealer = 2;
    rec.Active = rec.Leader = 3;
    for (int i = 1; i <= DeckCards; ++i)
        rec.Deck[i] = uint16_t(i);
    for (int n = 1; n <= 3; ++n)
        rec.Actions[n] = actTurn;
    return rec;
}

// Takes the record by value and hands back the changed copy. Only entries 1 to 3 are set, one for
// each player.
TGameRecord Posted(TGameRecord rec, TAction a) {
    for (int n = 1; n <= 3; ++n)
        rec.Actions[n] = a;
    return rec;
}

// One record and the answer DeadEnd must give for it. Make builds the record anew at each call, so
// no case can change another's.
struct DeadEndCase {
    const char* What;
    std::function<TGameRecord()> Make;
    QString Why; // empty: the game can go on
};

// The cases come in near pairs that mark the border. A record without players is a dead end unless
// a leave is posted in it; a turn of player 0 is one in a full game but not with two players;
// three confirmations can go on, 65535 cannot.
const DeadEndCase DeadEndCases[] = {
    {"a turn", [] { return FullGame(); }, {}},
    {"a new deal", [] { return Posted(FullGame(), actNewDeal); }, {}},
    {"all idle", [] { return Posted(FullGame(), actIdle); }, {}},
    {"a take",
     [] {
         TGameRecord r = Posted(FullGame(), actTaken);
         r.Taker = 3;
         return r;
     },
     {}},
    {"three confirmations",
     [] {
         TGameRecord r = FullGame();
         r.Confirms = 3;
         return r;
     },
     {}},
    {"a player left",
     [] {
         TGameRecord r = Posted(TGameRecord{}, actLeft);
         r.Active = 2;
         return r;
     },
     {}},
    {"a game still filling, turn of nobody",
     [] {
         TGameRecord r = FullGame();
         r.Players = 2;
         r.Active = 0;
         return r;
     },
     {}},
    {"zeros", [] { return TGameRecord{}; }, "the record names no players, and no player left"},
    {"no players, all idle", [] { return Posted(TGameRecord{}, actIdle); },
     "the record names no players, and no player left"},
    {"a turn of player 0",
     [] {
         TGameRecord r = FullGame();
         r.Active = 0;
         return r;
     },
     "the turn is player 0's"},
    {"a trick led by player 0",
     [] {
         TGameRecord r = FullGame();
         r.Leader = 0;
         return r;
     },
     "the trick is led by player 0"},
    {"dealer 0",
     [] {
         TGameRecord r = Posted(FullGame(), actNewDeal);
         r.Dealer = 0;
         return r;
     },
     "the dealer is player 0"},
    {"a take by player 0",
     [] {
         TGameRecord r = Posted(FullGame(), actTaken);
         r.Active = r.Taker = 0;
         // Both fields are 0, yet the expected text speaks of the talon and not of the turn: the
         // posted action decides which fault is named.
         return r;
     },
     "the talon was taken by player 0"},
    {"a choice of player 0",
     [] {
         TGameRecord r = Posted(FullGame(), actNextChoice);
         r.Active = 0;
         return r;
     },
     "the choice is up to player 0"},
    {"a trick won by player 0",
     [] {
         TGameRecord r = Posted(FullGame(), actTrickDone);
         r.Active = 0;
         return r;
     },
     "the trick was won by player 0"},
    {"a deal with a hole",
     [] {
         TGameRecord r = Posted(FullGame(), actDealt);
         // The text gives the same position as the array index, so a hole at Deck[25] is reported
         // as position 25.
         r.Deck[25] = 0;
         return r;
     },
     "the deal has no card at position 25"},
    {"confirms at 65535",
     [] {
         TGameRecord r = FullGame();
         r.Confirms = 65535;
         return r;
     },
     "65535 players have confirmed, and there are only three"},
};

TEST(DeadEnd, NamesWhyNoStepCanFollow) {
    for (const DeadEndCase& k : DeadEndCases) {
        SCOPED_TRACE(k.What);
        const TGameRecord rec = k.Make();
        // A dead end is no damaged record: player 0 and a missing card pass the sanity check, so
        // only DeadEnd can name them. A case that failed here would test the wrong thing.
        ASSERT_TRUE(RecordIsSound(rec));
        EXPECT_EQ(DeadEnd(rec), k.Why);
    }
}

// How a dead end reaches the file.
enum class TArrival { Written, RenamedOver };

// One way to get three playing copies stuck. An empty Why changes the expected message to the one
// for a file that did not answer.
struct StuckCase {
    const char* What;
    QByteArray Bytes;
    TArrival Arrival;
    QString Why;         // as DeadEnd says it; empty for a damaged record
    bool EveryoneSaysIt; // nobody writes a leave into it, so each copy reports
};
void PrintTo(const StuckCase& k, std::ostream* os) {
    *os << k.What;
}

// The file holds the record's memory as it stands, so these bytes can be written directly.
// QByteArray copies them and does not depend on rec afterwards.
QByteArray BytesOf(const TGameRecord& rec) {
    return QByteArray(reinterpret_cast<const char*>(&rec), sizeof rec);
}

// The seed is fixed and mt19937 gives the same numbers everywhere, so each run sees the same
// bytes. That they make a damaged record is checked by the last test.
QByteArray RandomRecordBytes() {
    std::mt19937 gen(7);
    QByteArray bytes(int(GameRecordSize), 0);
    for (char& c : bytes)
        c = char(gen());
    return bytes;
}

TGameRecord WithActive0() {
    TGameRecord r = FullGame();
    r.Active = 0;
    return r;
}
TGameRecord WithDealer0() {
    TGameRecord r = Posted(FullGame(), actNewDeal);
    r.Dealer = 0;
    return r;
}
TGameRecord TakenBy0() {
    TGameRecord r = Posted(FullGame(), actTaken);
    r.Active = r.Taker = 0;
    return r;
}
TGameRecord Confirmed65535() {
    TGameRecord r = FullGame();
    r.Confirms = 65535;
    return r;
}

class StuckTest : public ::testing::TestWithParam<StuckCase> {};

TEST_P(StuckTest, EveryCopyLeavesAndANewGameStarts) {
    // Runs a whole cycle: three copies join and are dealt, the file is replaced by the stuck
    // record, all leave with the right message, and the same three start a new game.
    const StuckCase& k = GetParam();
    GameFolder folder;
    std::vector<std::unique_ptr<TCopy>> copies;
    const char* const names[] = {"Ann", "Bob", "Cid"};
    for (const char* name : names) {
        copies.push_back(NewCopy(folder));
        (*copies.back())->OutageLimit = 300;
        (*copies.back())->Join(name);
    }
    auto all = [&](const std::function<bool(TCopy&)>& condition) {
        for (auto& c : copies)
            if (!condition(*c)) return false;
        return true;
    };
    // All three must be in the game before the file is spoilt; a copy still joining would meet the
    // record on another path.
    ASSERT_TRUE(WaitFor([&] { return all([](TCopy& c) { return c.HasHeard(actNewDeal); }); }));
    std::vector<QStringList> status(3);
    for (int i = 0; i < 3; ++i)
        (*copies[i])->OnStatus = [&status, i](const QString& s) { status[i] << s; };

    // Set up only after the deal, so the messages gathered are those that follow the spoilt
    // record.
    TCapturedErrors captured;
    if (k.Arrival == TArrival::Written) {
        folder.OverwriteGameBytes(k.Bytes);
    } else {
        // Lies in the game folder, so the rename stays within one file system and needs no
        // copying.
        const QString other = folder.Dir.filePath("other.rec");
        QFile f(other);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(k.Bytes);
        // Closing writes out what QFile still buffers; without it the file could be renamed before
        // it holds the whole record.
        f.close();
        // QFile::rename does not replace an existing file, so where the game file is present the
        // first try fails and it is removed before the second. The copies may find no file for a
        // moment in between.
        ASSERT_TRUE(QFile::rename(other, folder.GameFile()) ||
                    (QFile::remove(folder.GameFile()) && QFile::rename(other, folder.GameFile())));
    }
    ASSERT_TRUE(WaitFor([&] { return all([](TCopy& c) { return !c->Connected(); }); }))
        << "every copy leaves";

    // The 0.3 seconds are the OutageLimit of 300 set above, so the two must change together. A
    // damaged record counts as a file that does not answer until that limit has run out.
    const QString said = k.Why.isEmpty()
                             ? QString("The game file %1 did not answer for 0.3 seconds: it held "
                                       "a damaged record. This copy has left the game.")
                                   .arg(folder.GameFile())
                             : QString("The game in %1 cannot go on: %2. This copy has left it.")
                                   .arg(folder.GameFile(), k.Why);
    // At least one copy has to speak. The others may have heard its leave and stayed silent, so
    // the number of messages is checked only where no leave is written.
    ASSERT_FALSE(captured.Messages.isEmpty());
    for (const QString& m : captured.Messages)
        EXPECT_EQ(m, said);
    if (k.EveryoneSaysIt) {
        EXPECT_EQ(captured.Messages.size(), 3);
    }
    for (int i = 0; i < 3; ++i) {
        // Exactly one leave: a copy that finds the dead end and also meets another's leave must
        // not raise it twice.
        EXPECT_EQ(copies[i]->Count(actLeft), 1) << "player " << i + 1;
        EXPECT_EQ((*copies[i])->MyNumber(), 0);
    }

    // New game: the same copies join again and are dealt.
    for (int i = 0; i < 3; ++i) {
        // Without this the deal heard in the first game would satisfy the wait below at once.
        copies[i]->Heard.clear();
        (*copies[i])->Join(names[i]);
        // Join must have taken over the stuck file as a fresh game, since the numbers start at 1
        // again in the order of joining.
        EXPECT_EQ((*copies[i])->MyNumber(), i + 1);
    }
    ASSERT_TRUE(WaitFor([&] { return all([](TCopy& c) { return c.HasHeard(actNewDeal); }); }));
    const TGameRecord rec = folder.Record();
    EXPECT_EQ(rec.Players, 3);
    EXPECT_EQ(TVoru::NameText(rec.Names[3]), "Cid");
}

INSTANTIATE_TEST_SUITE_P(
    Stuck, StuckTest,
    ::testing::Values(
        StuckCase{"zeros renamed over", QByteArray(int(GameRecordSize), 0), TArrival::RenamedOver,
                  "the record names no players, and no player left", true},
        StuckCase{"zeros written", QByteArray(int(GameRecordSize), 0), TArrival::Written,
                  "the record names no players, and no player left", true},
        StuckCase{
            "random bytes renamed over", RandomRecordBytes(), TArrival::RenamedOver, {}, false},
        StuckCase{"a turn of player 0", BytesOf(WithActive0()), TArrival::Written,
                  "the turn is player 0's", false},
        StuckCase{"dealer 0", BytesOf(WithDealer0()), TArrival::Written, "the dealer is player 0",
                  false},
        StuckCase{"a take by player 0", BytesOf(TakenBy0()), TArrival::Written,
                  "the talon was taken by player 0", false},
        StuckCase{"confirms at 65535", BytesOf(Confirmed65535()), TArrival::RenamedOver,
                  "65535 players have confirmed, and there are only three", false}),
    [](const auto& info) {
        std::string name;
        for (const char* c = info.param.What; *c; ++c)
            if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
        return name;
    });

// The headless player says it on stderr and ends with a failure.
TEST(DeadEnd, TheHeadlessPlayerSaysItAndFails) {
    // Declared before the process, so the process is ended before its folder is removed.
    TPlayerFolder folder;
    QProcess player;
    player.start(PlayerPath(), {"--dir", folder.Dir.path(), "--name", "Ann", "--poll-ms", "5"});
    // One joined player is enough here: a record of zeros is a dead end however many had joined
    // before.
    ASSERT_TRUE(WaitFor([&] { return folder.Record().Players == 1; }, 30000));
    const QString file = folder.Dir.filePath("Voru.rec");
    const QString other = folder.Dir.filePath("zeros");
    {
        // The inner block closes the file, which puts all its bytes on disk before the rename.
        QFile f(other);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(int(GameRecordSize), 0));
    }
    // Unlike QFile::rename, this replaces the existing file in one step, so the player never finds
    // it missing or half written.
    ASSERT_EQ(::rename(QFile::encodeName(other).constData(), QFile::encodeName(file).constData()),
              0);
    ASSERT_TRUE(player.waitForFinished(30000));
    // Tells a program that ended by itself from one that crashed; the exit code means something
    // only in the first case.
    EXPECT_EQ(player.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(player.exitCode(), 2);
    const QString err = QString::fromLocal8Bit(player.readAllStandardError());
    EXPECT_TRUE(err.contains(QString("The game in %1 cannot go on: the record names no players, "
                                     "and no player left. This copy has left it.\n")
                                 .arg(file)))
        << err.toStdString();
}

// Guards the fixed seed of RandomRecordBytes: if the record's layout or the sanity check changes
// and these bytes pass as sound, the stuck case would no longer test a damaged record, and another
// seed is needed.
TEST(DeadEnd, RandomBytesMakeADamagedRecord) {
    TGameRecord rec{};
    const QByteArray bytes = RandomRecordBytes();
    std::memcpy(&rec, bytes.constData(), sizeof rec);
    EXPECT_FALSE(RecordIsSound(rec)) << "the case above needs a damaged record";
}

} // namespace
