// Open tables: the lobby lists them live; Play now seats a person at the one
// that has waited longest, or opens one, and its computers take the empty
// seats after the wait asked for; a person who arrives takes a computer's
// seat when the deal in play is over, with the seat's totals; a person away
// past the grace has a computer play the seat until the person is back, who
// takes it back at once, in mid-deal; a seat given up before the first deal
// ends nothing; and hostile lobby requests are refused with their reasons.

#include "ServerFixture.h"
#include "player/NetPlayer.h"

#include <QTemporaryDir>

namespace {

QJsonObject Lobby(TRawClient& client) {
    return client.WaitForType("lobby");
}

// The latest lobby list the client holds that satisfies condition.
bool WaitForLobby(TRawClient& client, const std::function<bool(const QJsonArray&)>& condition) {
    return WaitForFrames([&] {
        for (auto it = client.Frames.rbegin(); it != client.Frames.rend(); ++it)
            if ((*it)["type"] == "lobby") return condition((*it)["tables"].toArray());
        return false;
    });
}

QJsonObject PlayerOf(const QJsonObject& state, int seat) {
    return state["players"].toArray()[seat - 1].toObject();
}

std::unique_ptr<TNetPlayer> Player(int seed, int games, int thinkMs = 0) {
    auto player = std::make_unique<TNetPlayer>(MakeStrategy(TLevel::Random, uint64_t(seed)), games);
    player->SetThinkMs(thinkMs);
    return player;
}

} // namespace

TEST(OpenTables, TheLobbyListsOpenTablesLiveAndNoPrivateOne) {
    TLocalServer local;
    TRawClient watcher(local.Url);
    watcher.Send({{"type", "lobby"}});
    EXPECT_EQ(Lobby(watcher)["tables"].toArray().size(), 0);
    TRawClient maker(local.Url), secret(local.Url);
    secret.Send({{"type", "newTable"}});
    const QString hidden = secret.WaitForType("tableCreated")["code"].toString();
    maker.Send({{"type", "newTable"}, {"open", true}, {"whenAway", "computer"}, {"level", "easy"}});
    const QString code = maker.WaitForType("tableCreated")["code"].toString();
    maker.Send({{"type", "join"}, {"code", code}, {"name", "Ann"}});
    ASSERT_FALSE(maker.WaitForType("joined").isEmpty());
    ASSERT_TRUE(WaitForLobby(watcher, [&](const QJsonArray& tables) {
        return tables.size() == 1 && tables[0].toObject()["players"].toArray().size() == 1;
    }));
    QJsonObject listed;
    for (auto it = watcher.Frames.rbegin(); it != watcher.Frames.rend(); ++it)
        if ((*it)["type"] == "lobby") {
            listed = (*it)["tables"].toArray()[0].toObject();
            break;
        }
    EXPECT_EQ(listed["code"].toString(), code);
    EXPECT_NE(listed["code"].toString(), hidden);
    EXPECT_EQ(listed["free"].toInt(), 2);
    EXPECT_EQ(listed["level"].toString(), "easy");
    EXPECT_EQ(listed["whenAway"].toString(), "computer");
    EXPECT_EQ(listed["deals"].toInt(), 0);
    EXPECT_EQ(listed["players"].toArray()[0].toObject()["name"].toString(), "Ann");
    // Full with persons, it is listed no more.
    TRawClient bob(local.Url), cid(local.Url);
    for (TRawClient* c : {&bob, &cid}) {
        c->Send({{"type", "join"}, {"code", code}, {"name", "P"}});
        ASSERT_FALSE(c->WaitForType("joined").isEmpty());
    }
    EXPECT_TRUE(WaitForLobby(watcher, [](const QJsonArray& tables) { return tables.isEmpty(); }));
}

TEST(OpenTables, ASeatGivenUpBeforeTheFirstDealIsFreeAgainAndEndsNothing) {
    // At an open table and at a private one alike.
    for (const bool open : {true, false}) {
        SCOPED_TRACE(open ? "open" : "private");
        TLocalServer local;
        TRawClient a(local.Url), b(local.Url), c(local.Url), d(local.Url);
        a.Send({{"type", "newTable"}, {"open", open}});
        const QString code = a.WaitForType("tableCreated")["code"].toString();
        for (TRawClient* p : {&a, &b, &c}) {
            p->Send({{"type", "join"}, {"code", code}, {"name", "P"}});
            ASSERT_FALSE(p->WaitForType("joined").isEmpty());
        }
        ASSERT_TRUE(a.WaitForState([](const QJsonObject& s) { return s["stage"] == "newDeal"; }));
        c.Send({{"type", "leave"}});
        ASSERT_FALSE(c.WaitForType("left").isEmpty());
        ASSERT_TRUE(a.WaitForState([](const QJsonObject& s) {
            return s["stage"] == "waiting" && !PlayerOf(s, 3)["taken"].toBool();
        }));
        EXPECT_EQ(a.LastState()["left"].toInt(), 0);
        d.Send({{"type", "join"}, {"code", code}, {"name", "D"}});
        EXPECT_EQ(d.WaitForType("joined")["seat"].toInt(), 3);
        EXPECT_TRUE(a.WaitForState([](const QJsonObject& s) { return s["stage"] == "newDeal"; }));
    }
}

TEST(OpenTables, PlayNowWithComputersStartsWithinTheWaitAndAnArrivalTakesAComputersSeat) {
    TLocalServer local;
    // Ann asks for Play now with easy computers after a second; nobody else
    // is there, so a table is opened for her and the computers sit down.
    auto ann = Player(1, 3, 60);
    int annDone = -1, bobDone = -1;
    ann->OnDone = [&](int code) { annDone = code; };
    ann->SetPlayNow({{"computers", true}, {"level", "easy"}, {"wait", 1}});
    ann->Start(local.Url, "Ann", QString());
    ASSERT_TRUE(WaitForFrames([&] { return ann->Seat() == 1; }));
    // Begun within the wait asked for (and a little for the loopback).
    ASSERT_TRUE(WaitForFrames([&] { return ann->LastState()["stage"] != "waiting"; }, 1000 + 2000));
    for (int s = 2; s <= 3; ++s) {
        EXPECT_TRUE(PlayerOf(ann->LastState(), s)["computer"].toBool());
        EXPECT_EQ(PlayerOf(ann->LastState(), s)["name"].toString(), "Computer (easy)");
    }
    // Bob asks for Play now in the second deal: he waits for a computer's
    // seat, and takes it once that deal is over, with the seat's total.
    ASSERT_TRUE(WaitForFrames(
        [&] {
            const QJsonObject s = ann->LastState();
            return s["rows"].toArray().size() >= 1 && s["stage"] == "inDeal";
        },
        60000));
    auto bob = Player(2, 0);
    bob->OnDone = [&](int code) { bobDone = code; };
    bob->SetPlayNow({{"computers", false}});
    int comingSeat = 0;
    QJsonObject firstSeen;
    int bobSeat = 0;
    QJsonObject annSawBefore;
    bob->OnFrame = [&](const QByteArray& frame) {
        const QJsonObject f = QJsonDocument::fromJson(frame).object();
        if (f["type"] == "seatComing") {
            comingSeat = f["seat"].toInt();
            annSawBefore = ann->LastState();
        }
        if (f["type"] == "joined") bobSeat = f["seat"].toInt();
        if (f["type"] == "state" && firstSeen.isEmpty()) firstSeen = f;
    };
    bob->Start(local.Url, "Bob", QString());
    ASSERT_TRUE(WaitForFrames([&] { return bobSeat != 0 && !firstSeen.isEmpty(); }, 60000));
    EXPECT_NE(comingSeat, 0) << "Bob came in the middle of a deal";
    EXPECT_EQ(bobSeat, comingSeat);
    // Between deals, the seat's totals and rows with it.
    EXPECT_EQ(firstSeen["stage"].toString(), "newDeal");
    EXPECT_FALSE(PlayerOf(firstSeen, bobSeat)["computer"].toBool());
    EXPECT_EQ(PlayerOf(firstSeen, bobSeat)["name"].toString(), "Bob");
    const QJsonArray rows = firstSeen["rows"].toArray();
    ASSERT_GE(rows.size(), annSawBefore["rows"].toArray().size());
    int total = 0;
    for (const QJsonValue& r : rows) {
        const QJsonObject row = r.toObject();
        total += row["taker"].toInt() == bobSeat ? row["takerDelta"].toInt()
                                                 : row["defenderDelta"].toInt();
    }
    EXPECT_EQ(PlayerOf(firstSeen, bobSeat)["total"].toInt(), total);
    // They play on together to Ann's third deal; Ann's and Bob's sheets agree.
    ASSERT_TRUE(WaitForFrames([&] { return annDone >= 0 && bobDone >= 0; }, 120000));
    EXPECT_EQ(annDone, 0);
    EXPECT_EQ(ann->Violations(), 0) << ann->Problems().join("; ").toStdString();
    EXPECT_EQ(bob->Violations(), 0) << bob->Problems().join("; ").toStdString();
    EXPECT_EQ(bob->ScoreSheet().Scores, ann->ScoreSheet().Scores);
}

TEST(OpenTables, ASeatAwayPastTheGraceIsPlayedByAComputerAndTakenBackInMidDeal) {
    TServerConfig config = TestConfig();
    config.GraceMs = 300;
    TLocalServer local(config);
    constexpr int Games = 2;
    std::unique_ptr<TNetPlayer> players[4];
    int done[4] = {-1, -1, -1, -1};
    for (int p = 1; p <= 3; ++p) {
        // The people take their time, so a deal lasts long enough to come back in.
        players[p] = Player(30 + p, Games, 120);
        players[p]->OnDone = [&done, p](int code) { done[p] = code; };
    }
    // Bob's connection, once lost, is not had again by itself.
    players[2]->SetReconnect(0, 0);
    players[1]->SetTableOptions({{"whenAway", "computer"}, {"level", "normal"}});
    QString code;
    players[1]->OnTableCreated = [&code](const QString& c, const QString&) { code = c; };
    players[1]->Start(local.Url, "Ann", QString());
    ASSERT_TRUE(WaitForFrames([&] { return players[1]->Seat() == 1; }));
    players[2]->Start(local.Url, "Bob", code);
    ASSERT_TRUE(WaitForFrames([&] { return players[2]->Seat() == 2; }));
    players[3]->Start(local.Url, "Cid", code);
    ASSERT_TRUE(WaitForFrames([&] { return players[3]->Seat() == 3; }));
    // Bob's connection goes in the first trick of the first deal.
    ASSERT_TRUE(WaitForFrames([&] {
        const QJsonObject s = players[1]->LastState();
        return s["phase"] == "play" && s["view"].toObject()["tricks"].toArray().isEmpty();
    }));
    // The cards seat 2 has played in this deal, as Ann sees them.
    const auto bobsCards = [&] {
        const QJsonObject view = players[1]->LastState()["view"].toObject();
        return view["tricks"].toArray().size() + (view["trick"].toArray()[1].toInt() != 0 ? 1 : 0);
    };
    const auto cardsAtDrop = bobsCards();
    const QString token = players[2]->Token();
    players[2]->DropConnection();
    ASSERT_TRUE(WaitForFrames([&] { return done[2] >= 0; }));
    // Past the grace the others see the computer in Bob's place; it plays.
    ASSERT_TRUE(WaitForFrames([&] {
        return PlayerOf(players[1]->LastState(), 2)["name"] == "Bob (computer while away)";
    }));
    ASSERT_TRUE(WaitForFrames([&] { return bobsCards() > cardsAtDrop; }));
    EXPECT_EQ(PlayerOf(players[3]->LastState(), 2)["name"], "Bob (computer while away)");
    // Nobody waits for the seat while the computer plays it.
    EXPECT_FALSE(PlayerOf(players[3]->LastState(), 2)["away"].toBool());
    // Bob comes back in the same deal and takes the seat at once.
    auto back = Player(32, Games, 120);
    int backDone = -1;
    back->OnDone = [&](int c) { backDone = c; };
    QJsonObject firstBack;
    back->OnFrame = [&](const QByteArray& frame) {
        const QJsonObject f = QJsonDocument::fromJson(frame).object();
        if (f["type"] == "state" && firstBack.isEmpty()) firstBack = f;
    };
    back->Resume(local.Url, code, token);
    ASSERT_TRUE(WaitForFrames([&] { return !firstBack.isEmpty(); }));
    EXPECT_EQ(firstBack["seat"].toInt(), 2);
    EXPECT_EQ(firstBack["dealNumber"].toInt(), 1);
    EXPECT_EQ(firstBack["rows"].toArray().size(), 0) << "back within the first deal";
    EXPECT_EQ(PlayerOf(firstBack, 2)["name"].toString(), "Bob");
    EXPECT_FALSE(PlayerOf(firstBack, 2)["away"].toBool());
    ASSERT_TRUE(
        WaitForFrames([&] { return done[1] >= 0 && done[3] >= 0 && backDone >= 0; }, 120000));
    for (TNetPlayer* p : {players[1].get(), back.get(), players[3].get()}) {
        EXPECT_EQ(p->Violations(), 0) << p->Problems().join("; ").toStdString();
        EXPECT_EQ(p->ScoreSheet().Games(), Games);
        EXPECT_EQ(p->ScoreSheet().Scores, players[1]->ScoreSheet().Scores);
    }
}

TEST(OpenTables, HostileLobbyRequestsAreRefusedWithAReason) {
    TServerConfig config = TestConfig();
    config.LobbyRequestsPerConnection = 3;
    config.LobbyFollowersPerAddress = 2;
    TLocalServer local(config);
    struct TCase {
        const char* Name;
        QByteArray Frame;
        const char* Request; // of the error frame
        const char* Reason;
    };
    const std::string longName(101, 'x');
    const TCase cases[] = {
        {"follow not a flag", R"({"type":"lobby","follow":"yes"})", "",
         "the field \"follow\" must be true or false"},
        {"play now without a name", R"({"type":"playNow"})", "", "the field \"name\" must be text"},
        {"a name too long",
         QByteArray(R"({"type":"playNow","name":")") + longName.c_str() + R"("})", "",
         "the field \"name\" is longer than 100 characters"},
        {"no wait", R"({"type":"playNow","name":"A","wait":0})", "",
         "\"wait\" is a whole number of seconds from 1 to 60"},
        {"a wait too long", R"({"type":"playNow","name":"A","wait":61})", "",
         "\"wait\" is a whole number of seconds from 1 to 60"},
        {"a wait with a fraction", R"({"type":"playNow","name":"A","wait":1.5})", "",
         "\"wait\" is a whole number of seconds from 1 to 60"},
        {"a wait as text", R"({"type":"playNow","name":"A","wait":"5"})", "",
         "\"wait\" is a whole number of seconds from 1 to 60"},
        {"no such level", R"({"type":"playNow","name":"A","level":"godlike"})", "",
         "a computer's level is easy, normal or strong"},
        {"the random level", R"({"type":"newTable","open":true,"level":"random"})", "",
         "a computer's level is easy, normal or strong"},
        {"no such rule when away", R"({"type":"newTable","whenAway":"never"})", "",
         "\"whenAway\" is \"end\" or \"computer\""},
        {"open not a flag", R"({"type":"newTable","open":1})", "",
         "the field \"open\" must be true or false"},
        {"computers not a flag", R"({"type":"playNow","name":"A","computers":"yes"})", "",
         "the field \"computers\" must be true or false"},
    };
    for (const TCase& c : cases) {
        TRawClient client(local.Url);
        client.SendText(c.Frame);
        const QJsonObject error = client.WaitForType("error");
        EXPECT_EQ(error["request"].toString(), c.Request) << c.Name;
        EXPECT_EQ(error["reason"].toString(), c.Reason) << c.Name;
    }
    // Play now at a seat already held, and on a connection opened for a table.
    TRawClient seated(local.Url);
    seated.Send({{"type", "playNow"}, {"name", "A"}});
    const QString table = seated.WaitForType("joined")["table"].toString();
    ASSERT_FALSE(table.isEmpty());
    seated.Send({{"type", "playNow"}, {"name", "A"}});
    EXPECT_EQ(seated.WaitForError("playNow"), "this connection has a seat already");
    QUrl routed = local.Url;
    routed.setPath("/t/" + table);
    TRawClient onPath(routed);
    onPath.Send({{"type", "playNow"}, {"name", "A"}});
    EXPECT_EQ(onPath.WaitForError("playNow").left(36), "this connection was opened for table");
    // A person who waits for a computer's seat asks for no other.
    TRawClient host(local.Url);
    host.Send({{"type", "newTable"}, {"open", true}});
    const QString full = host.WaitForType("tableCreated")["code"].toString();
    host.Send({{"type", "join"}, {"code", full}, {"name", "Host"}});
    ASSERT_FALSE(host.WaitForType("joined").isEmpty());
    host.Send({{"type", "addComputer"}, {"level", "easy"}});
    host.Send({{"type", "addComputer"}, {"level", "easy"}});
    // The computer in seat 2 deals; the deal waits for the host's bid.
    ASSERT_TRUE(host.WaitForState([](const QJsonObject& s) { return s["stage"] == "inDeal"; }));
    TRawClient waiting(local.Url);
    waiting.Send({{"type", "join"}, {"code", full}, {"name", "W"}});
    ASSERT_FALSE(waiting.WaitForType("seatComing").isEmpty());
    waiting.Send({{"type", "join"}, {"code", full}, {"name", "W"}});
    EXPECT_EQ(waiting.WaitForError("join"), "this connection has a seat already");
    waiting.Send({{"type", "playNow"}, {"name", "W"}});
    EXPECT_EQ(waiting.WaitForError("playNow"), "this connection has a seat already");
    // Two computers' seats, and one person waits: one more may wait, a third may not.
    TRawClient second(local.Url), third(local.Url);
    second.Send({{"type", "join"}, {"code", full}, {"name", "X"}});
    ASSERT_FALSE(second.WaitForType("seatComing").isEmpty());
    third.Send({{"type", "join"}, {"code", full}, {"name", "Y"}});
    EXPECT_EQ(third.WaitForError("join"), "To many player.");
    // Too many lobby requests from one connection, and followers from one address.
    TRawClient eager(local.Url);
    for (int i = 0; i < 3; ++i) {
        eager.Send({{"type", "lobby"}});
        EXPECT_FALSE(Lobby(eager).isEmpty());
    }
    eager.Send({{"type", "lobby"}});
    EXPECT_EQ(eager.WaitForError("lobby"), "too many lobby requests; try again in a minute");
    TRawClient follower(local.Url), tooMany(local.Url);
    follower.Send({{"type", "lobby"}});
    EXPECT_FALSE(Lobby(follower).isEmpty());
    tooMany.Send({{"type", "lobby"}});
    EXPECT_EQ(tooMany.WaitForError("lobby"),
              "too many connections follow the lobby from this address");
    // One that stops following makes room.
    follower.Send({{"type", "lobby"}, {"follow", false}});
    tooMany.Send({{"type", "lobby"}});
    EXPECT_FALSE(Lobby(tooMany).isEmpty());
}

TEST(OpenTables, AnAddressThatLeavesOpenTablesOverAndOverIsSlowed) {
    TServerConfig config = TestConfig();
    config.OpenLeavesPerMinute = 3;
    TLocalServer local(config);
    TRawClient hopper(local.Url);
    for (int i = 0; i < 3; ++i) {
        hopper.Send({{"type", "playNow"}, {"name", "Hop"}});
        ASSERT_FALSE(hopper.WaitForType("joined").isEmpty()) << i;
        hopper.Send({{"type", "leave"}});
        ASSERT_FALSE(hopper.WaitForType("left").isEmpty()) << i;
    }
    hopper.Send({{"type", "playNow"}, {"name", "Hop"}});
    EXPECT_EQ(hopper.WaitForError("playNow"),
              "this address has left open tables too often; try again in a minute");
    // A join of an open table by its code is slowed as well; a private table is not.
    TRawClient other(local.Url);
    other.Send({{"type", "newTable"}, {"open", true}});
    const QString open = other.WaitForType("tableCreated")["code"].toString();
    hopper.Send({{"type", "join"}, {"code", open}, {"name", "Hop"}});
    EXPECT_EQ(hopper.WaitForError("join"),
              "this address has left open tables too often; try again in a minute");
    other.Send({{"type", "newTable"}});
    const QString closed = other.WaitForType("tableCreated")["code"].toString();
    hopper.Send({{"type", "join"}, {"code", closed}, {"name", "Hop"}});
    EXPECT_FALSE(hopper.WaitForType("joined").isEmpty());
}

TEST(OpenTables, ThreeHeadlessPlayersMeetByPlayNowAndPlayADeal) {
    TLocalServer local;
    QProcess players[3];
    for (int p = 0; p < 3; ++p) {
        players[p].setProgram(QCoreApplication::applicationDirPath() + "/voru-player");
        players[p].setArguments({"--server", local.Url.toString(), "--play-now", "--name",
                                 QString("P%1").arg(p + 1), "--games", "1", "--seed",
                                 QString::number(p + 1)});
        players[p].start();
        ASSERT_TRUE(players[p].waitForStarted());
        // One after the other, so the first opens the table the others find.
        QString said;
        ASSERT_TRUE(WaitForFrames([&] {
            said += QString::fromUtf8(players[p].readAllStandardOutput());
            return said.contains("seat ");
        }));
        EXPECT_TRUE(said.contains(QString("seat %1 at table").arg(p + 1))) << said.toStdString();
        players[p].setProperty("said", said);
    }
    QString summaries[3];
    for (int p = 0; p < 3; ++p) {
        ASSERT_TRUE(
            WaitForFrames([&] { return players[p].state() == QProcess::NotRunning; }, 60000));
        EXPECT_EQ(players[p].exitCode(), 0) << players[p].readAllStandardError().toStdString();
        const QString out = players[p].property("said").toString() +
                            QString::fromUtf8(players[p].readAllStandardOutput());
        summaries[p] = out.mid(out.indexOf("games="));
        EXPECT_TRUE(summaries[p].startsWith("games=1 ")) << out.toStdString();
    }
    EXPECT_EQ(summaries[1], summaries[0]);
    EXPECT_EQ(summaries[2], summaries[0]);
    EXPECT_TRUE(WaitForFrames([&] { return local.Server->TableCount() == 0; }));
}

TEST(OpenTables, ASeatKeptWarmAndASeatTakenOverComeBackAfterARestart) {
    QTemporaryDir state;
    auto server =
        std::make_unique<TServerProcess>(QStringList{"--state", state.path(), "--grace", "2"});
    const QUrl url = server->Url;
    // A table whose third seat a computer keeps warm in the first deal.
    TRawClient a(url), b(url);
    auto c = std::make_unique<TRawClient>(url);
    a.Send({{"type", "newTable"}, {"open", true}, {"whenAway", "computer"}});
    const QString warm = a.WaitForType("tableCreated")["code"].toString();
    QString tokens[4];
    int seat = 1;
    for (TRawClient* p : {&a, &b, c.get()}) {
        p->Send({{"type", "join"}, {"code", warm}, {"name", QString("P%1").arg(seat)}});
        tokens[seat++] = p->WaitForType("joined")["token"].toString();
    }
    ASSERT_TRUE(a.WaitForState([](const QJsonObject& s) { return s["stage"] == "newDeal"; }));
    b.Send({{"type", "deal"}});
    ASSERT_TRUE(a.WaitForState([](const QJsonObject& s) { return s["stage"] == "inDeal"; }));
    c->Socket.abort();
    c.reset();
    const auto keptWarm = [](const QJsonObject& s) {
        return PlayerOf(s, 3)["name"] == "P3 (computer while away)";
    };
    ASSERT_TRUE(a.WaitForState(keptWarm));
    // A table where a person took a computer's seat before the first deal
    // (which Fay, a person, deals: the table waits for her).
    TRawClient d(url), f(url), e(url);
    d.Send({{"type", "newTable"}, {"open", true}});
    const QString taken = d.WaitForType("tableCreated")["code"].toString();
    d.Send({{"type", "join"}, {"code", taken}, {"name", "Dan"}});
    ASSERT_FALSE(d.WaitForType("joined").isEmpty());
    f.Send({{"type", "join"}, {"code", taken}, {"name", "Fay"}});
    ASSERT_FALSE(f.WaitForType("joined").isEmpty());
    d.Send({{"type", "addComputer"}, {"level", "easy"}});
    ASSERT_TRUE(d.WaitForState([](const QJsonObject& s) { return s["stage"] == "newDeal"; }));
    e.Send({{"type", "join"}, {"code", taken}, {"name", "Eve"}});
    const QJsonObject eveJoined = e.WaitForType("joined");
    ASSERT_EQ(eveJoined["seat"].toInt(), 3);

    // Killed and started again on the same state folder and port.
    server->Process.kill();
    server->Process.waitForFinished(10000);
    server = std::make_unique<TServerProcess>(QStringList{"--state", state.path(), "--grace", "2",
                                                          "--port", QString::number(url.port())});
    ASSERT_EQ(server->Url, url);
    TRawClient a2(url), b2(url), e2(url);
    a2.Send({{"type", "resume"}, {"code", warm}, {"token", tokens[1]}});
    b2.Send({{"type", "resume"}, {"code", warm}, {"token", tokens[2]}});
    e2.Send({{"type", "resume"}, {"code", taken}, {"token", eveJoined["token"].toString()}});
    for (TRawClient* p : {&a2, &b2, &e2})
        ASSERT_FALSE(p->WaitForType("joined").isEmpty());
    ASSERT_TRUE(a2.WaitForState(keptWarm));
    ASSERT_TRUE(e2.WaitForState([](const QJsonObject& s) {
        return PlayerOf(s, 3)["name"] == "Eve" && !PlayerOf(s, 3)["computer"].toBool() &&
               PlayerOf(s, 2)["name"] == "Fay";
    }));
    // The person kept warm takes the seat back from the restored computer.
    TRawClient c2(url);
    c2.Send({{"type", "resume"}, {"code", warm}, {"token", tokens[3]}});
    EXPECT_EQ(c2.WaitForType("joined")["seat"].toInt(), 3);
    EXPECT_TRUE(a2.WaitForState([](const QJsonObject& s) {
        return PlayerOf(s, 3)["name"] == "P3" && !PlayerOf(s, 3)["away"].toBool();
    }));
}
