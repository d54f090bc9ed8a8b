// A game file that goes back to an earlier state of its game (a network share
// that serves stale data for a moment) is an outage: every copy keeps its
// seat, says it retries, writes nothing meanwhile and plays on once the file
// shows the game again. Nobody is named as a cheat and nobody is taken for
// gone. Past the bound the copies give up and say the file went back.

#include "ErrorCapture.h"
#include "GameFolder.h"
#include "game/EarlierState.h"
#include "player/HeadlessPlayer.h"

#include <QStringList>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

const QString Retrying = "The game file does not answer; retrying...";
const QString WentBack = "the game file went back to an earlier state";

int CardsOnTable(const TGameRecord& rec) {
    int cards = 0;
    for (int p = 1; p <= 3; ++p)
        cards += rec.Trick[p] != 0;
    return cards;
}

bool Holds(const TGameRecord& rec, TAction action) {
    for (int n = 1; n <= 3; ++n)
        if (rec.Actions[n] == action) return true;
    return false;
}

bool SameDeck(const TGameRecord& a, const TGameRecord& b) {
    return std::memcmp(&a.Deck, &b.Deck, sizeof a.Deck) == 0;
}

bool Idle(const TGameRecord& rec) {
    return rec.Actions[1] == actIdle && rec.Actions[2] == actIdle && rec.Actions[3] == actIdle;
}

// The file as a player found it when it took up an action.
struct TSnapshot {
    QByteArray Bytes;
    TGameRecord Rec;
};

struct StaleCase {
    const char* Name;
    TLevel Level;
    // Whether the game, all three copies having taken up the last step, is
    // where the case sends the file back from; `model`: player 1's deal.
    std::function<bool(const TGameRecord& now, const TDeal* model)> From;
    // Whether an earlier record is the one the file goes back to.
    std::function<bool(const TGameRecord& earlier, const TGameRecord& now)> To;
};
void PrintTo(const StaleCase& k, std::ostream* os) {
    *os << k.Name;
}

bool InPlay(const TGameRecord& now, const TDeal* model, int cards) {
    return model && model->Phase() == TDealPhase::Play && CardsOnTable(now) == cards;
}

const StaleCase StaleCases[] = {
    {"ACardOfTheTrickGone", TLevel::Strong,
     [](const TGameRecord& now, const TDeal* model) { return InPlay(now, model, 2); },
     [](const TGameRecord& earlier, const TGameRecord& now) {
         return SameDeck(earlier, now) && Holds(earlier, actTurn) && CardsOnTable(earlier) == 1 &&
                earlier.Trick[now.Leader] == now.Trick[now.Leader];
     }},
    {"TheTrickBeforeStillOnTheTable", TLevel::Strong,
     [](const TGameRecord& now, const TDeal* model) {
         return InPlay(now, model, 1) && !model->Tricks().empty();
     },
     [](const TGameRecord& earlier, const TGameRecord& now) {
         return SameDeck(earlier, now) && Holds(earlier, actTrickDone);
     }},
    {"AnEarlierChooser", TLevel::Random,
     [](const TGameRecord&, const TDeal* model) {
         return model && model->Phase() == TDealPhase::Bidding && model->Moves().size() == 2;
     },
     [](const TGameRecord& earlier, const TGameRecord& now) {
         return SameDeck(earlier, now) && earlier.Dealer == now.Dealer &&
                Holds(earlier, actNextChoice) && earlier.Active != now.Active;
     }},
    {"AnEarlierDeal", TLevel::Strong,
     [](const TGameRecord& now, const TDeal* model) { return InPlay(now, model, 1); },
     [](const TGameRecord& earlier, const TGameRecord& now) {
         return earlier.Players == 3 && !SameDeck(earlier, now) && Holds(earlier, actTurn);
     }},
    {"TheGameWhileItFilled", TLevel::Strong,
     [](const TGameRecord& now, const TDeal* model) { return InPlay(now, model, 1); },
     [](const TGameRecord& earlier, const TGameRecord&) {
         return earlier.Players == 2 && Holds(earlier, actJoined);
     }},
};

class StaleFile : public ::testing::TestWithParam<StaleCase> {
  protected:
    GameFolder Folder;
    std::unique_ptr<THeadlessPlayer> Players[3];
    std::vector<TSnapshot> History;
    std::vector<QStringList> Status{3};
    std::vector<int> ExitCodes{-1, -1, -1};

    THeadlessPlayer& P(int n) { return *Players[n - 1]; }
    TVoru& Game(int n) { return *P(n).Game(); }

    void Start(TLevel level, int outageLimit) {
        for (int i = 0; i < 3; ++i) {
            auto voru = std::make_unique<TVoru>();
            voru->GameDir = Folder.Path();
            voru->PollInterval = 2;
            voru->RetryInterval = 5;
            voru->WaitPause = 2;
            voru->OutageLimit = outageLimit;
            voru->OnStatus = [this, i](const QString& s) { Status[i] << s; };
            Players[i] = std::make_unique<THeadlessPlayer>(
                std::move(voru), MakeStrategy(level, 70 + i), StandardCardSet(),
                TShuffleGenerator(uint64_t(11 + i)), 0);
            // A pause before each move, so the game stands still between steps.
            Players[i]->SetThinkMs(10);
            Players[i]->OnDone = [this, i](int code) { ExitCodes[std::size_t(i)] = code; };
            TVoru* game = Players[i]->Game();
            TOnAction heard = game->OnAction;
            game->OnAction = [this, heard](QObject* sender, TAction action) {
                const QByteArray bytes = Folder.GameBytes();
                if (bytes.size() == int(GameRecordSize))
                    History.push_back({bytes, Folder.Record()});
                heard(sender, action);
            };
        }
        // Each join taken up before the next, so the file shows the filling game.
        const char* const names[] = {"Ann", "Bob", "Cid"};
        for (int i = 0; i < 3; ++i) {
            Players[i]->Join(names[i]);
            ASSERT_TRUE(WaitFor([&] {
                const TGameRecord rec = Folder.Record();
                for (int n = 1; n <= i + 1; ++n)
                    if (rec.Actions[n] != actIdle) return false;
                return true;
            }));
        }
    }

    // Waits until the game stands where the case sends the file back from,
    // and finds the earlier record; false when it does not come.
    bool FindEarlier(const StaleCase& k, QByteArray& now, QByteArray& earlier) {
        return WaitFor(
            [&] {
                const TGameRecord rec = Folder.Record();
                if (rec.Players != 3 || !Idle(rec) || !k.From(rec, P(1).Seat().Model()))
                    return false;
                for (auto it = History.rbegin(); it != History.rend(); ++it)
                    if (std::memcmp(&it->Rec, &rec, sizeof rec) != 0 && k.To(it->Rec, rec)) {
                        now = Folder.GameBytes();
                        earlier = it->Bytes;
                        return true;
                    }
                return false;
            },
            60000);
    }

    unsigned long Writes() { return Game(1).Writes() + Game(2).Writes() + Game(3).Writes(); }
    bool AllInOutage() { return Game(1).InOutage() && Game(2).InOutage() && Game(3).InOutage(); }
};

TEST_P(StaleFile, AFileThatGoesBackForAMomentKeepsTheGame) {
    const StaleCase& k = GetParam();
    TCapturedErrors captured;
    ASSERT_NO_FATAL_FAILURE(Start(k.Level, 30000));
    QByteArray now, earlier;
    ASSERT_TRUE(FindEarlier(k, now, earlier));
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(Status[std::size_t(i)].isEmpty()) << "player " << i + 1;

    const unsigned long writes = Writes();
    Folder.SetGameBytes(earlier);
    ASSERT_TRUE(WaitFor([&] { return AllInOutage(); }));
    for (int n = 1; n <= 3; ++n)
        ASSERT_TRUE(TicksPass(Game(n), 3));
    // Nothing of the earlier state was taken up or written back.
    EXPECT_EQ(Writes(), writes);
    EXPECT_EQ(Folder.GameBytes(), earlier);
    Folder.SetGameBytes(now);

    // The game goes on: a further deal is scored by all three alike.
    const int games = P(1).Games();
    ASSERT_TRUE(WaitFor(
        [&] {
            return P(1).Games() > games + 1 && P(2).Games() == P(1).Games() &&
                   P(3).Games() == P(1).Games();
        },
        60000));
    EXPECT_TRUE(captured.Messages.isEmpty()) << captured.Messages.join(' ').toStdString();
    for (int n = 1; n <= 3; ++n) {
        EXPECT_TRUE(Game(n).Connected()) << "player " << n;
        EXPECT_FALSE(P(n).Seat().Stopped()) << P(n).Seat().StopMessage().toStdString();
        EXPECT_EQ(P(n).Violations(), 0) << P(n).Problems().join("; ").toStdString();
        EXPECT_EQ(ExitCodes[std::size_t(n - 1)], -1);
        EXPECT_EQ(Status[std::size_t(n - 1)], (QStringList{Retrying, ""})) << "player " << n;
        for (int q = 1; q <= 3; ++q)
            EXPECT_EQ(P(n).Sheet().Total(q), P(1).Sheet().Total(q));
    }
}

TEST_P(StaleFile, PastTheBoundEveryCopyGivesUpSayingTheFileWentBack) {
    const StaleCase& k = GetParam();
    TCapturedErrors captured;
    ASSERT_NO_FATAL_FAILURE(Start(k.Level, 300));
    QByteArray now, earlier;
    ASSERT_TRUE(FindEarlier(k, now, earlier));
    Folder.SetGameBytes(earlier);
    ASSERT_TRUE(WaitFor([&] { return ExitCodes == std::vector<int>{3, 3, 3}; }));

    const QString why = QString("The game file %1 did not answer for 0.3 seconds: %2. This copy "
                                "has left the game")
                            .arg(Folder.GameFile(), WentBack);
    EXPECT_EQ(captured.Messages, QStringList(3, why + "."));
    for (int n = 1; n <= 3; ++n) {
        EXPECT_FALSE(P(n).Seat().Stopped()) << P(n).Seat().StopMessage().toStdString();
        EXPECT_EQ(Status[std::size_t(n - 1)], (QStringList{Retrying, why})) << "player " << n;
        EXPECT_EQ(Game(n).MyNumber(), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Stale, StaleFile, ::testing::ValuesIn(StaleCases),
                         [](const auto& info) { return std::string(info.param.Name); });

} // namespace

namespace {

// What player 1's copy knew when it had taken up an action: the record, and
// its deal model then.
struct TKnown {
    TGameRecord Rec;
    TDeal Model;
};

// The record once every copy has taken up what it posts.
TGameRecord TakenUp(TGameRecord rec) {
    for (int n = 1; n <= 3; ++n)
        rec.Actions[n] = actIdle;
    return rec;
}

bool OfDeal(const TGameRecord& rec, const TDeal& deal) {
    return rec.Players == 3 && !LeaveWasPosted(rec) && rec.Dealer == deal.Dealer() &&
           DeckOfRecord(rec.Deck) == deal.Deck();
}

class HonestRecords : public ::testing::TestWithParam<TLevel> {};

// Every record an honest game writes, against what a copy knew at any
// earlier moment of the same deal: a later record never looks earlier (the
// same bytes again and a trick that leaves the record as it found it
// included), and a record from before a move the copy has seen always does.
TEST_P(HonestRecords, OnlyARecordFromBeforeAKnownMoveIsEarlier) {
    GameFolder folder;
    std::vector<std::vector<TKnown>> deals;
    // Every record a copy leaves with its own OK of a closed trick that
    // still waits for another's, with its deal model then. Taken from all
    // three: whichever copy polls last gives the third OK, which begins the
    // next trick, and on a loaded machine that may be player 1 every time.
    std::vector<TKnown> closed;
    std::unique_ptr<THeadlessPlayer> players[3];
    for (int i = 0; i < 3; ++i) {
        auto voru = std::make_unique<TVoru>();
        voru->GameDir = folder.Path();
        voru->PollInterval = 2;
        voru->WaitPause = 2;
        players[i] = std::make_unique<THeadlessPlayer>(
            std::move(voru), MakeStrategy(GetParam(), 90 + i), StandardCardSet(),
            TShuffleGenerator(uint64_t(21 + i)), 0);
        players[i]->SetThinkMs(1);
    }
    for (int i = 0; i < 3; ++i) {
        TVoru* game = players[i]->Game();
        TOnAction heard = game->OnAction;
        game->OnAction = [&, i, game, heard](QObject* sender, TAction action) {
            heard(sender, action);
            const TDeal* model = players[i]->Seat().Model();
            // The record as this copy read it for the action: the file itself
            // may be a step further by now, as the others write on.
            const TGameRecord rec = game->Record();
            if (!model || !OfDeal(rec, *model)) return;
            if (action == actTrickDone && Holds(rec, actTrickDone) && rec.Confirms > 0)
                closed.push_back({rec, *model});
            if (i != 0) return;
            if (deals.empty() || deals.back().back().Model.Deck() != model->Deck())
                deals.emplace_back();
            deals.back().push_back({rec, *model});
        };
    }
    const char* const names[] = {"Ann", "Bob", "Cid"};
    for (int i = 0; i < 3; ++i)
        players[i]->Join(names[i]);
    ASSERT_TRUE(WaitFor([&] { return deals.size() > 4; }, 60000));
    deals.pop_back(); // still in play

    // Within a closed trick the OKs only grow.
    for (const TKnown& k : closed) {
        TGameRecord fewer = k.Rec;
        fewer.Confirms -= 1;
        const std::size_t moves = k.Model.Moves().size();
        EXPECT_TRUE(IsEarlierPoint(fewer, k.Model, moves, k.Rec, false));
        EXPECT_FALSE(IsEarlierPoint(k.Rec, k.Model, moves, fewer, false));
    }
    EXPECT_FALSE(closed.empty()) << "no trick was played";

    int earlier = 0;
    for (const std::vector<TKnown>& deal : deals) {
        const TDeal& model = deal.back().Model;
        for (std::size_t i = 0; i < deal.size(); ++i)
            for (std::size_t j = i + 1; j < deal.size(); ++j) {
                const TKnown& before = deal[i];
                const TKnown& after = deal[j];
                EXPECT_FALSE(IsEarlierPoint(after.Rec, model, before.Model.Moves().size(),
                                            before.Rec, false))
                    << "record " << j << " taken for one before record " << i;
                // A step may leave the record as it was: a deal keeps the last
                // deal's Active, and the first pass may name that very player
                // as the next chooser. Once all have taken the pass up, the
                // file shows the bytes it showed before it, which is no step
                // back: only a record the later point never shows is earlier.
                const bool same = std::memcmp(&before.Rec, &after.Rec, sizeof before.Rec) == 0;
                const TGameRecord settled = TakenUp(after.Rec);
                const bool later = std::memcmp(&before.Rec, &settled, sizeof settled) == 0;
                if (before.Model.Moves().size() < after.Model.Moves().size() && !later) {
                    EXPECT_TRUE(IsEarlierPoint(before.Rec, model, after.Model.Moves().size(),
                                               after.Rec, false))
                        << "record " << i << " not found earlier than record " << j;
                    ++earlier;
                }
                // Once the next deal is announced, every record of this one is behind.
                EXPECT_TRUE(
                    IsEarlierPoint(before.Rec, model, model.Moves().size(), after.Rec, true) ||
                    same);
            }
    }
    EXPECT_GT(earlier, 0);
}

INSTANTIATE_TEST_SUITE_P(Stale, HonestRecords, ::testing::Values(TLevel::Random, TLevel::Strong),
                         [](const auto& info) { return std::string(LevelName(info.param)); });

} // namespace
