// A server killed (SIGKILL) in mid-game and started again on the same state
// folder serves its tables on: its players resume their seats with their
// tokens, see their whole view again, and finish with exactly the rows of the
// same seeded game played without a crash (three rule-based players, whose
// every decision follows from the view alone, so a move asked for again after
// a crash is the same move).

#include "ModelRows.h"
#include "ServerFixture.h"
#include "player/NetPlayer.h"

#include <QTemporaryDir>
#include <random>

namespace {

// voru-server on a state folder, killed and started again on the same port.
class TRestartingServer {
  public:
    explicit TRestartingServer(const QString& stateDir, const QStringList& extra = {})
        : StateDir(stateDir), Extra(extra) {
        Process = std::make_unique<TServerProcess>(QStringList{"--state", StateDir} + Extra);
        Url = Process->Url;
    }
    void KillAndStart() {
        Process->Process.kill();
        Process->Process.waitForFinished(10000);
        Process = std::make_unique<TServerProcess>(
            QStringList{"--state", StateDir, "--port", QString::number(Url.port())} + Extra);
        EXPECT_EQ(Process->Url, Url);
    }
    QString StateDir;
    QStringList Extra;
    std::unique_ptr<TServerProcess> Process;
    QUrl Url;
};

// Network players of the rule-based level at one new table: three, or one
// with two computers of the server of that level.
struct TNormalTable {
    TNormalTable(const QUrl& url, int games, int people = 3) : People(people) {
        for (int p = 1; p <= People; ++p) {
            Players[p] = std::make_unique<TNetPlayer>(MakeStrategy(TLevel::Normal, 0), games);
            Players[p]->OnDone = [this, p](int code) { Done[p] = code; };
            Players[p]->OnFrame = [this](const QByteArray&) { ++Frames; };
            // Long enough for any restart.
            Players[p]->SetReconnect(200, 100);
        }
        Players[1]->OnTableCreated = [this](const QString& c, const QString&) { Code = c; };
        if (People == 1) Players[1]->SetComputers({"normal", "normal"});
        Players[1]->Start(url, "P1", QString());
        EXPECT_TRUE(WaitForFrames([&] { return Players[1]->Seat() == 1; }));
        for (int p = 2; p <= People; ++p) {
            Players[p]->Start(url, QString("P%1").arg(p), Code);
            EXPECT_TRUE(WaitForFrames([&] { return Players[p]->Seat() == p; }));
        }
    }
    bool AllDone() const {
        for (int p = 1; p <= People; ++p)
            if (Done[p] < 0) return false;
        return true;
    }
    // Every player is done, with the rows of the model and no violation.
    void ExpectTheModelsRows(int games) {
        ASSERT_TRUE(WaitForFrames([&] { return AllDone(); }, 120000));
        const std::unique_ptr<TStrategy> normal = MakeStrategy(TLevel::Normal, 0);
        const std::vector<TModelRow> expected =
            ModelRows(ServerSeed, {nullptr, normal.get(), normal.get(), normal.get()}, games);
        for (int p = 1; p <= People; ++p) {
            SCOPED_TRACE(p);
            EXPECT_EQ(Done[p], 0);
            EXPECT_EQ(Players[p]->Violations(), 0)
                << Players[p]->Problems().join("; ").toStdString();
            EXPECT_EQ(SheetRows(Players[p]->ScoreSheet()), expected);
        }
    }
    int People;
    std::unique_ptr<TNetPlayer> Players[4];
    int Done[4] = {-1, -1, -1, -1};
    std::size_t Frames = 0;
    QString Code;
};

} // namespace

TEST(ServerRestart, PlayersOfAKilledServerResumeTheirSeatsAndFinishWithTheModelsRows) {
    QTemporaryDir state;
    TRestartingServer server(state.path());
    constexpr int Games = 4;
    TNormalTable table(server.Url, Games);
    // In the second deal, a trick begun.
    ASSERT_TRUE(WaitForFrames([&] {
        const QJsonObject view = table.Players[2]->LastState()["view"].toObject();
        return table.Players[2]->Games() >= 1 && !view["trick"].toArray().isEmpty();
    }));
    server.KillAndStart();
    table.ExpectTheModelsRows(Games);
}

TEST(ServerRestart, AResumeAfterARestartFindsItsSeatOrIsToldTheTableIsGone) {
    QTemporaryDir state;
    TRestartingServer server(state.path());
    TRawTable table(server.Url);
    table[2].Send({{"type", "deal"}});
    ASSERT_TRUE(table[3].WaitForState([](const QJsonObject& s) { return s["stage"] == "inDeal"; }));
    const QJsonObject before = table[3].LastState();
    server.KillAndStart();

    TRawClient back(server.Url);
    back.Send({{"type", "resume"}, {"code", table.Code}, {"token", table.Tokens[3]}});
    const QJsonObject joined = back.WaitForType("joined");
    EXPECT_EQ(joined["seat"].toInt(), 3);
    EXPECT_EQ(joined["token"].toString(), table.Tokens[3]);
    // The whole view again, the other two seats away until they come back.
    ASSERT_TRUE(back.WaitForState([](const QJsonObject&) { return true; }));
    const QJsonObject after = back.LastState();
    const auto text = [](const QJsonValue& v) {
        return QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact).toStdString();
    };
    EXPECT_EQ(text(after["view"]), text(before["view"]));
    EXPECT_EQ(text(after["moves"]), text(before["moves"]));
    const QJsonArray players = after["players"].toArray();
    ASSERT_EQ(players.size(), 3);
    EXPECT_TRUE(players[0].toObject()["away"].toBool());
    EXPECT_FALSE(players[2].toObject()["away"].toBool());

    struct TCase {
        QString Code;
        QString Token;
        QString Reason;
    };
    const TCase cases[] = {
        {"ZZZZ-ZZZZ", table.Tokens[1], "This table is no longer on the server."},
        {table.Code, QString(64, 'a'), "no seat at a table with that code has that token"},
    };
    for (const TCase& c : cases) {
        TRawClient stranger(server.Url);
        stranger.Send({{"type", "resume"}, {"code", c.Code}, {"token", c.Token}});
        EXPECT_EQ(stranger.WaitForError("resume"), c.Reason);
    }
}

TEST(ServerRestart, ASeatNotTakenUpAfterARestartIsLostWhenItsGraceHasPassed) {
    QTemporaryDir state;
    TRestartingServer server(state.path(), {"--grace", "1"});
    TRawTable table(server.Url);
    // In a deal (shown, so stored): before the first one a seat lost ends nothing.
    table[2].Send({{"type", "deal"}});
    ASSERT_TRUE(table[1].WaitForState([](const QJsonObject& s) { return s["stage"] == "inDeal"; }));
    server.KillAndStart();
    std::unique_ptr<TRawClient> back[3];
    for (int s = 1; s <= 2; ++s) {
        back[s] = std::make_unique<TRawClient>(server.Url);
        back[s]->Send({{"type", "resume"}, {"code", table.Code}, {"token", table.Tokens[s]}});
        EXPECT_EQ(back[s]->WaitForType("joined")["seat"].toInt(), s);
    }
    // Seat 3 never comes back: its grace, counted from the restart, ends the game.
    ASSERT_TRUE(back[1]->WaitForState([](const QJsonObject& st) { return st["stage"] == "over"; }));
    EXPECT_EQ(back[1]->LastState()["left"].toInt(), 3);
}

TEST(ServerCrash, GamesKilledAtRandomMomentsFinishWithTheRowsOfTheGameWithoutACrash) {
    // Three players at the table, or one and two computers of the server,
    // which move on from where they were after each restart.
    for (int people : {3, 1}) {
        SCOPED_TRACE(people);
        QTemporaryDir state;
        TRestartingServer server(state.path());
        constexpr int Games = 30;
        TNormalTable table(server.Url, Games, people);
        // A kill after a random number of frames: a moment anywhere in a
        // deal, a commit on its way or not.
        std::mt19937 rng(2027);
        int kills = 0;
        while (!table.AllDone()) {
            const std::size_t at = table.Frames + 3 + rng() % (50 * std::size_t(people));
            ASSERT_TRUE(
                WaitForFrames([&] { return table.AllDone() || table.Frames >= at; }, 60000));
            if (table.AllDone()) break;
            server.KillAndStart();
            ++kills;
        }
        RecordProperty(people == 3 ? "kills_three_players" : "kills_one_player_two_computers",
                       kills);
        EXPECT_GE(kills, 20);
        table.ExpectTheModelsRows(Games);
    }
}
