// A seat survives a lost connection: its player comes back with the seat's
// token and finds its whole view as it was; one that does not come back
// within the grace period has left, and the game at its table ends. A game
// that ended while its players were away waits for them until their grace
// runs out, so they see the end and the sheet.

#include "NetTable.h"
#include "ServerFixture.h"
#include "StateFollower.h"
#include "player/NetPlayer.h"

namespace {

// The parts of a state that must survive a reconnect, kept as raw JSON so that they compare whole.
struct TSeenView {
    QJsonValue Hand, Bids, Tricks, Rows;
    int TakerPoints = 0;
};

// The rows come from the state itself and the rest from its view. The values fill TSeenView by
// position, so their order must follow the order of its fields.
TSeenView ViewOf(const QJsonObject& state) {
    const QJsonObject view = state["view"].toObject();
    return {view["hand"], view["bids"], view["tricks"], state["rows"], view["takerPoints"].toInt()};
}

} // namespace

TEST(ServerReconnect, APlayerDroppedInMidTrickComesBackWithItsViewAndFinishesTheGames) {
    TServerProcess local({"--grace", "10"});
    constexpr int Games = 3;
    std::unique_ptr<TNetPlayer> players[4];
    int done[4] = {-1, -1, -1, -1};
    for (int p = 1; p <= 3; ++p) {
        players[p] = std::make_unique<TNetPlayer>(MakeStrategy(TLevel::Random, 20 + p), Games);
        players[p]->OnDone = [&done, p](int code) { done[p] = code; };
    }
    // Player 2 loses its connection once, in the middle of a trick that
    // another player is to continue; what it saw then, and what it sees first
    // when it is back.
    bool dropped = false;
    QJsonObject before;
    QJsonObject after;
    bool othersSawAway = false;
    // The state each frame makes (protocol version 2 sends changes).
    TStateFollower followers[4];
    players[2]->OnFrame = [&](const QByteArray& frame) {
        const QJsonObject state = QJsonDocument::fromJson(followers[2].Whole1(frame)).object();
        if (state["type"] != "state") return;
        if (dropped && after.isEmpty()) after = state;
        const QJsonArray trick = state["view"].toObject()["trick"].toArray();
        const bool midTrick = state["stage"] == "inDeal" && state["phase"] == "play" &&
                              trick[0].toInt() + trick[2].toInt() != 0 &&
                              state["toMove"].toInt() != 2;
        if (!dropped && midTrick) {
            dropped = true;
            before = state;
            // Outside the frame's handling, as a network fails.
            QTimer::singleShot(0, [&] { players[2]->DropConnection(); });
        }
    };
    players[1]->OnFrame = [&](const QByteArray& frame) {
        const QJsonObject state = QJsonDocument::fromJson(followers[1].Whole1(frame)).object();
        if (state["type"] == "state" && state["players"].toArray()[1].toObject()["away"].toBool())
            othersSawAway = true;
    };
    ASSERT_NO_FATAL_FAILURE(PlayAtOneTable(players, local.Url, done));
    ASSERT_TRUE(dropped);
    EXPECT_TRUE(othersSawAway);
    // Back in the same deal, with the same hand, bids, tricks, points and sheet.
    ASSERT_FALSE(after.isEmpty());
    EXPECT_EQ(after["seat"].toInt(), 2);
    EXPECT_EQ(after["dealNumber"], before["dealNumber"]);
    const TSeenView was = ViewOf(before), is = ViewOf(after);
    EXPECT_EQ(is.Hand, was.Hand);
    EXPECT_EQ(is.Bids, was.Bids);
    EXPECT_EQ(is.Rows, was.Rows);
    const QJsonArray tricksWere = was.Tricks.toArray(), tricksAre = is.Tricks.toArray();
    ASSERT_GE(tricksAre.size(), tricksWere.size());
    for (int i = 0; i < tricksWere.size(); ++i)
        EXPECT_EQ(tricksAre[i], tricksWere[i]);
    EXPECT_GE(is.TakerPoints, was.TakerPoints);
    for (int p = 1; p <= 3; ++p) {
        EXPECT_EQ(done[p], 0) << p;
        EXPECT_EQ(players[p]->Violations(), 0) << players[p]->Problems().join("; ").toStdString();
        EXPECT_EQ(players[p]->ScoreSheet().Scores, players[1]->ScoreSheet().Scores);
    }
}

TEST(ServerReconnect, ASeatNotTakenUpWithinTheGraceHasLeftAndTheGameEnds) {
    TServerProcess local({"--grace", "0.3"});
    TRawTable t(local.Url);
    // In a deal: before the first one a seat lost is free again, and ends nothing.
    t[2].Send({{"type", "deal"}});
    ASSERT_TRUE(t[1].WaitForState([](const QJsonObject& s) { return s["stage"] == "inDeal"; }));
    t[2].Socket.abort();
    auto away = [](int seat) {
        return [seat](const QJsonObject& s) {
            return s["players"].toArray()[seat - 1].toObject()["away"].toBool();
        };
    };
    EXPECT_TRUE(t[1].WaitForState(away(2)));
    EXPECT_TRUE(t[3].WaitForState(
        [](const QJsonObject& s) { return s["stage"] == "over" && s["left"] == 2; }));
    EXPECT_EQ(t[1].LastState()["stage"], "over");
    TRawClient late(local.Url);
    late.Send({{"type", "resume"}, {"code", t.Code}, {"token", t.Tokens[2]}});
    EXPECT_EQ(late.WaitForError("resume"), "no seat at a table with that code has that token");
}

TEST(ServerReconnect, AResumedSeatGetsItsTokenSeatAndHandBack) {
    TServerProcess local({"--grace", "10"});
    TRawTable t(local.Url);
    t[2].Send({{"type", "deal"}});
    ASSERT_TRUE(t[2].WaitForState([](const QJsonObject& s) { return s["phase"] == "bidding"; }));
    // Noted before the cut, to be compared with the hand sent to the new connection.
    const QJsonValue hand = t[2].LastState()["view"].toObject()["hand"];
    t[2].Socket.abort();
    // Waits until the server has noticed the loss, so that the resume really takes up a seat
    // marked away.
    ASSERT_TRUE(t[1].WaitForState([](const QJsonObject& s) {
        return s["players"].toArray()[1].toObject()["away"].toBool();
    }));
    TRawClient back(local.Url);
    // The code as a person types it: any case, without the dash.
    back.Send({{"type", "resume"}, {"code", t.Code.toLower().remove('-')}, {"token", t.Tokens[2]}});
    EXPECT_EQ(back.WaitForType("joined")["seat"].toInt(), 2);
    ASSERT_TRUE(back.WaitForState([](const QJsonObject& s) { return s["phase"] == "bidding"; }));
    EXPECT_EQ(back.LastState()["view"].toObject()["hand"], hand);
    EXPECT_TRUE(t[1].WaitForState([](const QJsonObject& s) {
        return !s["players"].toArray()[1].toObject()["away"].toBool();
    }));
    // The game goes on: seat 3 chooses first.
    t[3].Send({{"type", "bid"}, {"bid", "pass"}});
    // Seat 3's pass hands the move to seat 1, and the new connection has to hear of it: it
    // receives later states and not just the first.
    EXPECT_TRUE(back.WaitForState([](const QJsonObject& s) { return s["toMove"] == 1; }));
}

TEST(ServerReconnect, TheLogNamesNoToken) {
    std::unique_ptr<TServerProcess> server =
        std::make_unique<TServerProcess>(QStringList{"--grace", "10"}, false);
    QString tokens[4];
    {
        // The block closes the clients' sockets before the server is stopped; the tokens are
        // copied out because they go with the table.
        TRawTable t(server->Url);
        t[2].Socket.abort();
        TRawClient back(server->Url);
        back.Send({{"type", "resume"}, {"code", t.Code}, {"token", t.Tokens[2]}});
        EXPECT_EQ(back.WaitForType("joined")["seat"].toInt(), 2);
        for (int s = 1; s <= 3; ++s)
            tokens[s] = t.Tokens[s];
    }
    server->Process.terminate();
    // The log is read after the process has ended, so that nothing written late is missed.
    ASSERT_TRUE(server->Process.waitForFinished(10000));
    const QString log = QString::fromUtf8(server->Process.readAllStandardError());
    // Shows that the log was captured and covers the resume; an empty log would pass the search
    // for tokens without proving anything.
    EXPECT_TRUE(log.contains("seat 2 is back")) << log.toStdString();
    for (int s = 1; s <= 3; ++s) {
        // Makes sure a full token was collected before its absence from the log is taken as a
        // result.
        ASSERT_EQ(tokens[s].size(), 64);
        EXPECT_FALSE(log.contains(tokens[s])) << log.toStdString();
    }
}

TEST(ServerReconnect, AGameThatEndedWhileItsPlayersWereAwayWaitsForThemWithinTheGrace) {
    TServerConfig config = TestConfig();
    config.GraceMs = 1500;
    TLocalServer local(config);
    TRawTable t(local.Url);
    t[2].Send({{"type", "deal"}});
    ASSERT_TRUE(t[2].WaitForState([](const QJsonObject& s) { return s["stage"] == "inDeal"; }));
    const QJsonValue rows = t[2].LastState()["rows"];
    t[1].Socket.abort();
    t[3].Socket.abort();
    ASSERT_TRUE(t[2].WaitForState([](const QJsonObject& s) {
        const QJsonArray p = s["players"].toArray();
        return p[0].toObject()["away"].toBool() && p[2].toObject()["away"].toBool();
    }));
    // The one left at the table leaves: the game is over, nobody is there.
    t[2].Send({{"type", "leave"}});
    EXPECT_FALSE(t[2].WaitForType("left").isEmpty());
    EXPECT_EQ(local.Server->TableCount(), 1);
    TRawClient back(local.Url);
    back.Send({{"type", "resume"}, {"code", t.Code}, {"token", t.Tokens[1]}});
    EXPECT_EQ(back.WaitForType("joined")["seat"].toInt(), 1);
    ASSERT_TRUE(back.WaitForState([](const QJsonObject& s) { return s["stage"] == "over"; }));
    EXPECT_EQ(back.LastState()["left"], 2);
    EXPECT_EQ(back.LastState()["rows"], rows);
    // Once the last kept seat's grace has run out and nobody is at it, the
    // table goes.
    back.Socket.close();
    EXPECT_TRUE(WaitForFrames([&] { return local.Server->TableCount() == 0; }, 10000));
}
