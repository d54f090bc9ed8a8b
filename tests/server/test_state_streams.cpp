// Protocol version 2: a client that patches its one whole state with the
// change frames holds, after every frame, exactly the state a client of
// version 1 is sent; one that misses a frame sees the gap, asks for the
// whole state and holds the same again; and the frames of a deal do not
// grow with the deals played before it.

#include "NetTable.h"
#include "RandomMoves.h"
#include "ServerFixture.h"
#include "StateFollower.h"
#include "player/NetPlayer.h"
#include "server/StatePatch.h"
#include "server/StateStreams.h"
#include "server/StateTextPatch.h"
#include "server/TableState.h"

#include <QRegularExpression>

namespace {

QByteArray Compact(const QJsonObject& state) {
    return QJsonDocument(state).toJson(QJsonDocument::Compact);
}

struct TStreamCase {
    uint64_t Seed;
    int AwaySeat;    // goes away now and then, 0: none
    int MissEvery;   // seat 2 misses a change frame every so many, 0: never
    int ReconnectAt; // seat 3 is on a new connection every so many steps, 0: never
};

class StateStreams : public ::testing::TestWithParam<TStreamCase> {};

TEST_P(StateStreams, PatchedStateIsTheWholeStateAfterEveryFrame) {
    const TStreamCase& c = GetParam();
    TShuffleGenerator shuffle(c.Seed);
    std::mt19937_64 gen(c.Seed * 31 + 1);
    TTable table([&] { return ShuffledDeck(shuffle); });
    TSheetJson sheet;
    TStateStreams streams;
    const QString code = "7WMP-AM31";
    TStateFollower clients[4];
    uint64_t connection[4] = {0, 1, 2, 3}; // stands for each seat's connection
    int changes = 0, gaps = 0, wholes = 0;
    const auto publish = [&](int step) {
        const TStateFrames frames(table, code, sheet);
        for (int s = 1; s <= 3; ++s) {
            const QByteArray frame = streams.Next(s, connection[s], 2, table, frames);
            const QByteArray whole = Compact(TableStateFor(table, code, s));
            if (frame.isEmpty()) {
                // Nothing this seat sees has changed.
                ASSERT_EQ(Compact(clients[s].State).toStdString(), whole.toStdString());
                continue;
            }
            const QJsonObject json = QJsonDocument::fromJson(frame).object();
            ASSERT_FALSE(json.isEmpty()) << frame.toStdString();
            if (s == 2 && c.MissEvery && !json.contains("type") && ++changes % c.MissEvery == 0)
                continue; // lost on the way
            TStateFollower::TTaken taken = clients[s].Take(json);
            if (taken == TStateFollower::Gap) {
                ++gaps;
                const QByteArray again = streams.Again(s, connection[s], table);
                taken = clients[s].Take(QJsonDocument::fromJson(again).object());
                ASSERT_EQ(taken, TStateFollower::Whole);
            }
            wholes += taken == TStateFollower::Whole;
            ASSERT_TRUE(taken == TStateFollower::Whole || taken == TStateFollower::Changed);
            ASSERT_EQ(Compact(clients[s].State).toStdString(), whole.toStdString())
                << "step " << step << ", seat " << s << ", frame " << frame.toStdString();
        }
    };
    std::string refusal;
    for (int s = 1; s <= 3; ++s) {
        ASSERT_EQ(table.Join("P" + std::to_string(s), false, refusal), s);
        publish(0);
    }
    for (int step = 1; step < 4000 && table.Stage() != TTableStage::Over; ++step) {
        if (c.AwaySeat && step % 97 == 0) table.SetAway(c.AwaySeat, !table.Seat(c.AwaySeat).Away);
        if (c.ReconnectAt && step % c.ReconnectAt == 0) connection[3] += 10;
        ASSERT_TRUE(StepRandomly(table, gen));
        publish(step);
    }
    table.Leave(1);
    publish(-1);
    EXPECT_GE(table.Rows().size(), 10u);
    if (c.MissEvery) {
        EXPECT_GT(gaps, 0);
    }
    if (c.ReconnectAt) {
        EXPECT_GT(wholes, 3 + 4000 / c.ReconnectAt / 2);
    }
}

INSTANTIATE_TEST_SUITE_P(Games, StateStreams,
                         ::testing::Values(TStreamCase{11, 0, 0, 0}, TStreamCase{12, 2, 0, 0},
                                           TStreamCase{13, 0, 37, 0}, TStreamCase{14, 1, 5, 301},
                                           TStreamCase{15, 3, 101, 97}));

// The bytes of the frames seat 1 is sent in one deal, with the digits of
// every number taken as one: card codes, totals, frame and deal numbers may
// be longer at a later deal; nothing else may.
struct TDealBytes {
    qsizetype Shape = 0;
    int Frames = 0;
};

struct TCountedTable {
    // warm: a shuffled deck for every deal; then measured for every deal.
    explicit TCountedTable(const TDeck& measured)
        : Table([this, measured] { return Warm ? ShuffledDeck(Shuffle) : measured; }) {
        std::string refusal;
        for (int s = 1; s <= 3; ++s)
            Table.Join("P", false, refusal);
    }
    // Sends every seat what it is sent after a change; what seat 1 is sent.
    QByteArray Publish(int version) {
        const TStateFrames frames(Table, "7WMP-AM31", Sheet);
        QByteArray first;
        for (int s = 1; s <= 3; ++s) {
            const QByteArray frame = Streams.Next(s, uint64_t(s), version, Table, frames);
            if (s == 1) first = frame;
        }
        return first;
    }
    // Plays until the next deal is scored (the same random moves for the
    // same deck and dealer) and counts what seat 1 is sent.
    TDealBytes PlayScoredDeal(int version) {
        static const QRegularExpression number("-?[0-9]+");
        std::mt19937_64 gen(9);
        TDealBytes bytes;
        const std::size_t rows = Table.Rows().size();
        while (Table.Rows().size() == rows || Table.Stage() != TTableStage::NewDeal) {
            if (!StepRandomly(Table, gen)) break;
            const QByteArray frame = Publish(version);
            if (frame.isEmpty()) continue;
            ++bytes.Frames;
            bytes.Shape += QString::fromUtf8(frame).replace(number, "0").size();
        }
        return bytes;
    }

    bool Warm = false;
    TShuffleGenerator Shuffle{21};
    TTable Table;
    TSheetJson Sheet;
    TStateStreams Streams;
};

TEST(StateStreamFrames, ADealAtDealOneThousandIsSentInNoMoreThanAtDealOne) {
    TShuffleGenerator measuredShuffle(99);
    const TDeck measured = ShuffledDeck(measuredShuffle);
    for (int version : {1, 2}) {
        SCOPED_TRACE(version);
        TCountedTable early(measured);
        TCountedTable late(measured);
        // 1,000 scored deals, ending where the early table begins: its
        // dealer to deal next.
        late.Warm = true;
        std::mt19937_64 gen(3);
        while (late.Table.Rows().size() < 1000 || late.Table.Dealer() != early.Table.Dealer() ||
               late.Table.Stage() != TTableStage::NewDeal)
            ASSERT_TRUE(StepRandomly(late.Table, gen));
        late.Warm = false;
        // Each seat is sent the whole state first, as on joining.
        early.Publish(version);
        late.Publish(version);
        const TDealBytes atOne = early.PlayScoredDeal(version);
        const TDealBytes atThousand = late.PlayScoredDeal(version);
        ASSERT_EQ(late.Table.Rows().size(), early.Table.Rows().size() + 1000);
        EXPECT_EQ(atThousand.Frames, atOne.Frames);
        if (version == 2)
            EXPECT_LE(atThousand.Shape, atOne.Shape);
        else // every frame of version 1 repeats the sheet: the check above would see it
            EXPECT_GT(atThousand.Shape, 10 * atOne.Shape);
    }
}

} // namespace

namespace {

// Three network players of version 2 play whole games; one misses a change
// frame now and then, asks for the whole state each time, and plays on with
// the same sheet as the others.
TEST(StateStreamPlayers, APlayerThatMissesFramesAsksForTheStateAndPlaysOn) {
    TLocalServer local;
    constexpr int Games = 4;
    std::unique_ptr<TNetPlayer> players[4];
    int done[4] = {-1, -1, -1, -1};
    int wholeStates = 0;
    QJsonObject lastOfTable[4];
    for (int p = 1; p <= 3; ++p) {
        players[p] = std::make_unique<TNetPlayer>(MakeStrategy(TLevel::Random, 40 + p), Games);
        players[p]->OnDone = [&, p](int code) {
            done[p] = code;
            lastOfTable[p] = players[p]->LastState();
        };
    }
    // Now and then the frame that gives another seat the move goes missing
    // (OnFrame comes before the frame is read); that seat's move makes the
    // next frame, which shows the gap. A frame missed while the table waits
    // for this seat would be followed by none.
    int changes = 0;
    players[2]->OnFrame = [&](const QByteArray& frame) {
        const QJsonObject json = QJsonDocument::fromJson(frame).object();
        wholeStates += json["type"] == "state";
        const int toMove = json["toMove"].toInt();
        if (!json.contains("type") && toMove != 0 && toMove != 2 && ++changes % 5 == 0)
            players[2]->MissNextChange();
    };
    ASSERT_NO_FATAL_FAILURE(PlayAtOneTable(players, local.Url, done));
    EXPECT_GT(wholeStates, 5);
    for (int p = 1; p <= 3; ++p) {
        EXPECT_EQ(done[p], 0);
        EXPECT_EQ(players[p]->Violations(), 0) << players[p]->Problems().join("; ").toStdString();
        EXPECT_GE(players[p]->Games(), Games);
    }
    const QJsonArray rows = lastOfTable[2]["rows"].toArray();
    EXPECT_GE(rows.size(), Games);
    for (int p : {1, 3}) {
        const QJsonArray others = lastOfTable[p]["rows"].toArray();
        ASSERT_GE(others.size(), rows.size());
        for (qsizetype i = 0; i < rows.size(); ++i)
            EXPECT_EQ(others[i], rows[i]) << "row " << i << " of player " << p;
    }
}

} // namespace

namespace {

// Version 1 stays as it was: whole states, no numbers, and no sync; version
// 2 asks for the whole state only from a seat, and only so often.
TEST(StateStreamRequests, SyncIsOfVersionTwoFromASeatAndCapped) {
    TLocalServer local;
    TRawClient one(local.Url);
    one.Send({{"type", "sync"}});
    EXPECT_EQ(one.WaitForError(""), "unknown message type \"sync\"");

    TRawClient two(local.Url, false);
    two.Send({{"type", "hello"}, {"version", 2}});
    EXPECT_EQ(two.WaitForType("welcome")["version"].toInt(), 2);
    two.Send({{"type", "sync"}});
    EXPECT_EQ(two.WaitForError("sync"), "this connection has no seat at a table");

    two.Send({{"type", "newTable"}});
    const QString code = two.WaitForType("tableCreated")["code"].toString();
    two.Send({{"type", "join"}, {"code", code}, {"name", "Ann"}});
    const QJsonObject first = two.WaitForType("state");
    EXPECT_EQ(first["n"].toInt(), 1);
    one.Send({{"type", "join"}, {"code", code}, {"name", "Bo"}});
    // A change frame: a number and no type.
    const QJsonObject change = two.WaitForType("");
    EXPECT_EQ(change["n"].toInt(), 2);
    // The v1 seat gets the whole state, as ever, with no number.
    const QJsonObject whole = one.WaitForType("state");
    EXPECT_FALSE(whole.contains("n"));
    EXPECT_EQ(whole["players"].toArray().size(), 3);

    TStateFollower follower;
    follower.Take(first);
    ASSERT_EQ(follower.Take(change), TStateFollower::Changed);
    for (int i = 0; i < TStateStreams::AgainPerMinute; ++i) {
        two.Send({{"type", "sync"}});
        const QJsonObject again = two.WaitForType("state");
        EXPECT_EQ(again["n"].toInt(), 3 + i);
        ASSERT_EQ(follower.Take(again), TStateFollower::Whole);
    }
    EXPECT_EQ(Compact(follower.State).toStdString(),
              Compact(TableStateFor(*local.Server->FindTable(code), code, 1)).toStdString());
    two.Send({{"type", "sync"}});
    EXPECT_EQ(two.WaitForError("sync"),
              "too many requests for the whole state; try again in a minute");
}

} // namespace

namespace {

// The server's patch worked out on the states' text is the patch of the
// plain description (StatePatch on QJsonObjects), at every change of random
// games, for every seat.
TEST(StateTextPatches, AreThePatchesOfThePlainStates) {
    for (uint64_t seed : {31, 32, 33}) {
        TShuffleGenerator shuffle(seed);
        std::mt19937_64 gen(seed);
        TTable table([&] { return ShuffledDeck(shuffle); });
        TSheetJson sheet;
        std::string refusal;
        for (int s = 1; s <= 3; ++s)
            table.Join(s == 2 ? "B \"quoted\" {brace} [list]" : "P", s == 3, refusal);
        QByteArray before[4];
        for (int step = 0; step < 1500; ++step) {
            if (step % 89 == 0) table.SetAway(1, !table.Seat(1).Away);
            const TStateFrames frames(table, "7WMP-AM31", sheet);
            for (int s = 1; s <= 3; ++s) {
                const QByteArray after = frames.For(s, false);
                if (!before[s].isEmpty()) {
                    QByteArray members;
                    ASSERT_TRUE(StateTextPatch(before[s], after, members));
                    QJsonObject plain;
                    ASSERT_TRUE(StatePatch(QJsonDocument::fromJson(before[s]).object(),
                                           QJsonDocument::fromJson(after).object(), plain));
                    const QJsonObject text = QJsonDocument::fromJson("{" + members + "}").object();
                    ASSERT_EQ(text, plain) << "{" << members.toStdString() << "}";
                }
                before[s] = after;
            }
            ASSERT_TRUE(StepRandomly(table, gen));
        }
    }
}

} // namespace
