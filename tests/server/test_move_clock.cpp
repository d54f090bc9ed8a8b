// A table's move clock: each move of a person has its time and, past it, eats
// into the seat's reserve; when both are gone a computer of the server makes
// the move for the person, checked as any move, and every seat is told. The
// clock is a table option at table making, refused with a reason when it is
// none, and kept by the store with the table, so it runs on after a restart.

#include "ServerFixture.h"
#include "server/MoveClock.h"

#include <QTemporaryDir>

namespace {

// The "clockPlayed" frames a client has received.
std::vector<QJsonObject> ClockFrames(const TRawClient& client) {
    std::vector<QJsonObject> said;
    for (const QJsonObject& f : client.Frames)
        if (f["type"] == "clockPlayed") said.push_back(f);
    return said;
}

// A person at a new table of the clock, beside two computers; the person
// never moves. The seat's token.
QString SitWithTwoComputers(TRawClient& person, int moveMs, int reserveMs) {
    person.Send({{"type", "newTable"}, {"moveClockMs", moveMs}, {"moveReserveMs", reserveMs}});
    const QString code = person.WaitForType("tableCreated")["code"].toString();
    EXPECT_FALSE(code.isEmpty());
    person.Send({{"type", "join"}, {"code", code}, {"name", "Ann"}});
    const QString token = person.WaitForType("joined")["token"].toString();
    for (int i = 0; i < 2; ++i)
        person.Send({{"type", "addComputer"}, {"level", "normal"}});
    return token;
}

} // namespace

TEST(MoveClock, AMoveTakesFromTheReserveOnlyWhatItTakesPastItsTime) {
    // Each step: a seat's wait as the server tells it at a time, and what
    // the clock says: a new wait's time (0: none begins), the reserve left.
    struct TStep {
        int Seat;
        const char* Wait;
        qint64 At;
        int StartedMs;
        int ReserveLeft;
    };
    const struct {
        const char* what;
        std::vector<TStep> steps;
    } cases[] = {
        {"a move in time keeps the reserve",
         {{1, "a", 0, 4000, 3000}, {1, "", 900, 0, 3000}, {1, "b", 1000, 4000, 3000}}},
        {"a slow move pays for its time past the move's",
         {{1, "a", 0, 4000, 3000}, {1, "", 2500, 0, 1500}, {1, "b", 3000, 2500, 1500}}},
        {"the same wait told again is not a new one",
         {{1, "a", 0, 4000, 3000}, {1, "a", 800, 0, 3000}, {1, "", 1500, 0, 2500}}},
        {"one wait after another without a pause",
         {{1, "a", 0, 4000, 3000}, {1, "b", 1200, 3800, 2800}}},
        {"a move that took the whole reserve",
         {{1, "a", 0, 4000, 3000}, {1, "", 9000, 0, 0}, {1, "b", 9500, 1000, 0}}},
        {"each seat keeps its own time",
         {{1, "a", 0, 4000, 3000},
          {2, "a", 0, 4000, 3000},
          {1, "", 3000, 0, 1000},
          {2, "", 500, 0, 3000}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TMoveClock clock(TMoveClockSetting{1000, 3000});
        for (const TStep& step : c.steps) {
            const auto started = clock.Update(step.Seat, step.Wait, step.At);
            EXPECT_EQ(started ? started->Ms : 0, step.StartedMs) << "at " << step.At;
            EXPECT_EQ(clock.ReserveLeft(step.Seat), step.ReserveLeft) << "at " << step.At;
        }
    }
}

TEST(MoveClock, OnlyTheWaitThatStillRunsRunsOut) {
    TMoveClock clock(TMoveClockSetting{1000, 3000});
    const uint64_t first = clock.Update(1, "a", 0)->Wait;
    clock.Update(1, "", 500);
    const uint64_t second = clock.Update(1, "b", 600)->Wait;
    EXPECT_FALSE(clock.RanOut(1, first)) << "a wait that ended";
    EXPECT_FALSE(clock.RanOut(2, second)) << "another seat's";
    EXPECT_EQ(clock.ReserveLeft(1), 3000);
    EXPECT_TRUE(clock.Runs(1, second));
    EXPECT_TRUE(clock.RanOut(1, second));
    EXPECT_EQ(clock.ReserveLeft(1), 0) << "the reserve is used up";
    // The computer's move ends the wait; the next has the move's time alone.
    clock.Update(1, "", 4600);
    EXPECT_EQ(clock.Update(1, "c", 4700)->Ms, 1000);
    TMoveClock none;
    EXPECT_FALSE(none.Update(1, "a", 0)) << "a table without a clock times nothing";
}

TEST(MoveClock, SettingsAreCheckedAndReadBackAsWrittenOrRefused) {
    const struct {
        const char* what;
        TMoveClockSetting setting;
        QString fault;
    } settings[] = {
        {"none", {0, 0}, ""},
        {"the shortest", {200, 0}, ""},
        {"thirty seconds and two minutes", {30000, 120000}, ""},
        {"too short", {199, 0}, "a move clock gives a move from 200 to 600000 ms"},
        {"too long", {600001, 0}, "a move clock gives a move from 200 to 600000 ms"},
        {"a reserve without a clock", {0, 5000}, "a move clock gives a move from 200 to 600000 ms"},
        {"a reserve too long", {1000, 3600001}, "a move clock's reserve is from 0 to 3600000 ms"},
    };
    for (const auto& c : settings) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.setting.Fault(), c.fault);
        if (!c.fault.isEmpty()) continue;
        QJsonObject options{{"other", true}};
        c.setting.WriteTo(options);
        QString fault;
        const TMoveClockSetting back = TMoveClockSetting::ReadFrom(options, fault);
        EXPECT_TRUE(fault.isEmpty()) << fault.toStdString();
        EXPECT_EQ(back.MoveMs, c.setting.MoveMs);
        EXPECT_EQ(back.ReserveMs, c.setting.ReserveMs);
        EXPECT_EQ(options.contains("moveClock"), c.setting.On());
    }
    // What a damaged store may hold: no clock, and why.
    const struct {
        const char* what;
        QByteArray options;
    } damaged[] = {
        {"not an object", R"({"moveClock": 3})"},
        {"a text", R"({"moveClock": {"moveMs": "30000", "reserveMs": 0}})"},
        {"a fraction", R"({"moveClock": {"moveMs": 300.5, "reserveMs": 0}})"},
        {"no reserve", R"({"moveClock": {"moveMs": 3000}})"},
        {"negative", R"({"moveClock": {"moveMs": 3000, "reserveMs": -1}})"},
        {"too short", R"({"moveClock": {"moveMs": 50, "reserveMs": 0}})"},
        {"huge", R"({"moveClock": {"moveMs": 1e300, "reserveMs": 0}})"},
    };
    for (const auto& d : damaged) {
        SCOPED_TRACE(d.what);
        QString fault;
        const TMoveClockSetting read =
            TMoveClockSetting::ReadFrom(QJsonDocument::fromJson(d.options).object(), fault);
        EXPECT_FALSE(read.On());
        EXPECT_FALSE(fault.isEmpty());
    }
}

TEST(MoveClockServer, ANewTablesClockThatIsNoneIsRefusedWithWhy) {
    TLocalServer server;
    TRawClient client(server.Url);
    const struct {
        const char* what;
        QJsonObject message;
        QString request;
        QString reason;
    } cases[] = {
        {"too short",
         {{"moveClockMs", 100}},
         "newTable",
         "a move clock gives a move from 200 to 600000 ms"},
        {"a reserve alone",
         {{"moveReserveMs", 1000}},
         "newTable",
         "a move clock gives a move from 200 to 600000 ms"},
        {"a reserve too long",
         {{"moveClockMs", 1000}, {"moveReserveMs", 4000000}},
         "newTable",
         "a move clock's reserve is from 0 to 3600000 ms"},
        {"a fraction",
         {{"moveClockMs", 1000.5}},
         "",
         "the field \"moveClockMs\" must be a whole number from 0 to 1000000000"},
        {"a text",
         {{"moveClockMs", "1000"}},
         "",
         "the field \"moveClockMs\" must be a whole number from 0 to 1000000000"},
        {"negative",
         {{"moveReserveMs", -5}},
         "",
         "the field \"moveReserveMs\" must be a whole number from 0 to 1000000000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QJsonObject message = c.message;
        message["type"] = "newTable";
        client.Send(message);
        EXPECT_EQ(client.WaitForError(c.request), c.reason);
    }
    EXPECT_EQ(server.Server->TableCount(), 0) << "no table was made";
    // A whole number written with a fraction is no whole number either.
    client.SendText(R"({"type":"newTable","moveClockMs":1000.0})");
    EXPECT_EQ(client.WaitForError(""),
              "the field \"moveClockMs\" must be a whole number from 0 to 1000000000");
    client.Send({{"type", "newTable"}, {"moveClockMs", 30000}, {"moveReserveMs", 120000}});
    EXPECT_FALSE(client.WaitForType("tableCreated").isEmpty());
}

TEST(MoveClockServer, ALatePlayersMovesAreMadeByAComputerAndSaidToAll) {
    TLocalServer server;
    TRawClient person(server.Url);
    SitWithTwoComputers(person, 200, 0);
    // Ann never moves: the clock plays her whole deal, bid, cards and OKs.
    ASSERT_TRUE(person.WaitForState(
        [](const QJsonObject& s) { return s["rows"].toArray().size() >= 1; }, 60000));
    const std::vector<QJsonObject> said = ClockFrames(person);
    ASSERT_GE(said.size(), 9u) << "eight cards and OKs, a bid if she was asked";
    QSet<QString> kinds;
    for (const QJsonObject& f : said) {
        EXPECT_EQ(f["seat"].toInt(), 1) << "only the person is timed";
        kinds.insert(f["request"].toString());
    }
    EXPECT_TRUE(kinds.contains("play"));
    EXPECT_TRUE(kinds.contains("ok"));
    // The moves were Ann's own at the table: the sheet has her row.
    const QJsonObject last = person.LastState();
    EXPECT_EQ(last["players"].toArray()[0].toObject()["name"], "Ann");
    EXPECT_EQ(last["rows"].toArray().size(), 1);
}

TEST(MoveClockServer, AMoveInTimeIsThePersonsOwn) {
    TLocalServer server;
    TRawClient person(server.Url);
    // A long clock: the person's first move is made long before it runs out.
    SitWithTwoComputers(person, 60000, 0);
    const QJsonObject asked = [&] {
        QJsonObject due;
        EXPECT_TRUE(person.WaitForState([&](const QJsonObject& s) {
            const QJsonObject m = s["moves"].toObject();
            if (m["bids"].toArray().isEmpty() && m["cards"].toArray().isEmpty()) return false;
            due = s;
            return true;
        }));
        return due;
    }();
    const QJsonObject moves = asked["moves"].toObject();
    if (!moves["bids"].toArray().isEmpty())
        person.Send({{"type", "bid"}, {"bid", "pass"}});
    else
        person.Send({{"type", "play"}, {"card", moves["cards"].toArray()[0]}});
    ASSERT_TRUE(person.WaitForState([&](const QJsonObject& s) {
        return s["moves"].toObject() != moves || s["toMove"].toInt() != 1;
    }));
    EXPECT_TRUE(ClockFrames(person).empty());
}

TEST(MoveClockServer, TheClockIsKeptWithTheTableAndRunsOnAfterARestart) {
    QTemporaryDir state;
    auto server = std::make_unique<TServerProcess>(QStringList{"--state", state.path()});
    const QUrl url = server->Url;
    QString token;
    QString code;
    {
        TRawClient person(url);
        token = SitWithTwoComputers(person, 300, 0);
        ASSERT_TRUE(WaitForFrames([&] { return !ClockFrames(person).empty(); }, 20000));
        code = person.LastState()["table"].toString();
    }
    // Killed, and started again on the same state folder and port.
    server->Process.kill();
    server->Process.waitForFinished(10000);
    server = std::make_unique<TServerProcess>(
        QStringList{"--state", state.path(), "--port", QString::number(url.port())});
    ASSERT_EQ(server->Url, url);
    TRawClient back(url);
    back.Send({{"type", "resume"}, {"code", code}, {"token", token}});
    ASSERT_FALSE(back.WaitForType("joined").isEmpty());
    // The restored table times Ann's moves as before.
    ASSERT_TRUE(WaitForFrames([&] { return !ClockFrames(back).empty(); }, 20000));
    EXPECT_EQ(ClockFrames(back)[0]["seat"].toInt(), 1);
}
