// A game played by a connection logged in to an account is that account's:
// every login of the account lists it, on any connection, a guest's does
// not; its rating is the one its kept games give; once the account is
// deleted its games are guests' games and its rating is gone.

#include "ServerFixture.h"
#include "ai/Strategy.h"
#include "player/NetPlayer.h"
#include "record/GameRecordText.h"
#include "record/Rating.h"
#include "server/SqliteTableStore.h"

#include <QDir>
#include <QTemporaryDir>
#include <sqlite3.h>

namespace {

const QString Password = "ann's long password";

// The first column of the first row of sql on the store of folder, or why not.
std::string Value(const QString& folder, const char* sql) {
    sqlite3* db = nullptr;
    const QByteArray path = QDir(folder).filePath(TSqliteTableStore::FileName).toUtf8();
    std::string value = "(no row)";
    if (sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) != SQLITE_OK)
            value = sqlite3_errmsg(db);
        else if (sqlite3_step(s) == SQLITE_ROW)
            value = sqlite3_column_type(s, 0) == SQLITE_NULL
                        ? "NULL"
                        : reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
        sqlite3_finalize(s);
    }
    sqlite3_close(db);
    return value;
}

// The first frame of one of types after those looked at.
QJsonObject Answer(TRawClient& c, const QStringList& types) {
    QJsonObject found;
    WaitForFrames([&] {
        while (c.Seen < c.Frames.size()) {
            const QJsonObject& f = c.Frames[c.Seen++];
            if (types.contains(f["type"].toString())) {
                found = f;
                return true;
            }
        }
        return false;
    });
    return found;
}

QStringList MyGames(TRawClient& c) {
    c.Send({{"type", "myGames"}});
    const QJsonObject answer = Answer(c, {"games", "error"});
    EXPECT_EQ(answer["type"], "games") << answer["reason"].toString().toStdString();
    QStringList ids;
    for (const QJsonValue& g : answer["games"].toArray())
        ids << g["id"].toString();
    return ids;
}

struct AccountGames : testing::Test {
    void SetUp() override {
        QString error;
        auto store = TSqliteTableStore::Open(Dir.path(), error);
        ASSERT_TRUE(store) << error.toStdString();
        Local = std::make_unique<TLocalServer>();
        Local->Server->SetStore(std::move(store));
    }
    // A game of one deal or more that a logged-in player (or a guest, with
    // an empty login) plays against two computers; its id.
    QString Play(const QJsonObject& login) {
        TNetPlayer player(MakeStrategy(TLevel::Normal, 5), 1);
        int done = -1;
        player.OnDone = [&](int code) { done = code; };
        QString loggedIn;
        if (!login.isEmpty())
            player.SetLogin(login, [&](const QString& name, const QString&) { loggedIn = name; });
        player.SetComputers({"normal", "easy"});
        player.Start(Local->Url, "Someone", QString());
        EXPECT_TRUE(WaitForFrames([&] { return player.Seat() == 1; }));
        if (!login.isEmpty()) {
            EXPECT_EQ(loggedIn, "Ann");
        }
        const QString id = Local->Server->GameIdOf(player.Table());
        EXPECT_TRUE(WaitForFrames([&] { return done >= 0; }, 60000));
        return id;
    }
    QTemporaryDir Dir;
    std::unique_ptr<TLocalServer> Local;
};

} // namespace

TEST_F(AccountGames, EveryLoginOfTheAccountListsItsGamesUntilItIsDeleted) {
    TRawClient maker(Local->Url);
    maker.Send({{"type", "makeAccount"}, {"name", "Ann"}, {"password", Password}});
    ASSERT_EQ(Answer(maker, {"loggedIn", "error"})["type"], "loggedIn");
    const QString guestGame = Play({});
    const QString first = Play({{"type", "logIn"}, {"name", "ann"}, {"password", Password}});
    const QString second = Play({{"type", "logIn"}, {"name", "Ann"}, {"password", Password}});
    ASSERT_FALSE(first.isEmpty());
    // The connection that made the account played nothing at these tables:
    // its list is the account's, newest first (once the server has seen
    // the last player leave). A new connection that logs in sees the same;
    // a guest's list is empty.
    QStringList listed;
    EXPECT_TRUE(WaitForFrames([&] { return (listed = MyGames(maker)).size() == 2; }));
    EXPECT_EQ(listed, (QStringList{second, first}));

    // The seat of the account holds its id; the computers' and the guest's
    // hold none.
    const std::string id = Value(Dir.path(), "SELECT id FROM accounts WHERE name = 'Ann'");
    EXPECT_EQ(Value(Dir.path(), ("SELECT account FROM game_players WHERE seat = 1 AND game_id = '" +
                                 first.toStdString() + "'")
                                    .c_str()),
              id);
    EXPECT_EQ(Value(Dir.path(), "SELECT count(*) FROM game_players WHERE account IS NOT NULL"),
              "2");

    // Her rating is the one the kept records give, game by game in order,
    // and its course holds each game's figures.
    double rating = GuestRating;
    TSeatFigures figures;
    for (const QString& game : {first, second}) {
        QByteArray text;
        bool found = false;
        QString why;
        ASSERT_TRUE(Local->Server->Store()->ReadGame(game, text, found, why) && found);
        TPlayedGame played;
        std::string problem;
        ASSERT_TRUE(ReadGameRecord(text, played, problem)) << problem;
        rating = RatingsAfter({0, rating, LevelRating("normal"), LevelRating("easy")},
                              {false, true, false, false}, played.Rows)[1];
        std::array<TSeatFigures, 4> seats;
        ASSERT_TRUE(FiguresOf(played, seats, problem)) << problem;
        figures += seats[1];
    }
    EXPECT_NEAR(std::stod(Value(Dir.path(), "SELECT rating FROM ratings")), rating, 1e-9);
    EXPECT_EQ(Value(Dir.path(), "SELECT games || ' ' || deals FROM ratings"),
              "2 " + std::to_string(figures.Deals));
    EXPECT_EQ(Value(Dir.path(), "SELECT sum(deals) || ' ' || sum(taken) || ' ' || sum(solo) || ' '"
                                " || sum(won) || ' ' || sum(points) || ' ' || sum(pool)"
                                " FROM rating_course"),
              std::to_string(figures.Deals) + " " + std::to_string(figures.Taken) + " " +
                  std::to_string(figures.Solo) + " " + std::to_string(figures.WonAsTaker) + " " +
                  std::to_string(figures.Points) + " " + std::to_string(figures.PoolUnits));

    TRawClient other(Local->Url);
    other.Send({{"type", "logIn"}, {"name", "ANN"}, {"password", Password}});
    ASSERT_EQ(Answer(other, {"loggedIn", "error"})["type"], "loggedIn");
    EXPECT_EQ(MyGames(other), (QStringList{second, first}));
    TRawClient guest(Local->Url);
    EXPECT_TRUE(MyGames(guest).isEmpty());
    EXPECT_FALSE(MyGames(maker).contains(guestGame));

    other.Send({{"type", "deleteAccount"}, {"password", Password}});
    ASSERT_EQ(Answer(other, {"accountDeleted", "error"})["type"], "accountDeleted");
    Local->Server->FlushStore();
    EXPECT_EQ(Value(Dir.path(), "SELECT count(*) FROM game_players WHERE account IS NOT NULL"),
              "0");
    EXPECT_EQ(Value(Dir.path(), "SELECT count(*) FROM games"), "3");
    EXPECT_EQ(Value(Dir.path(), "SELECT count(*) FROM ratings"), "0");
    EXPECT_EQ(Value(Dir.path(), "SELECT count(*) FROM rating_course"), "0");
}

TEST_F(AccountGames, TheLeaderboardAndAPlayersPageNameOnlyRatedAccounts) {
    TRawClient maker(Local->Url);
    maker.Send({{"type", "makeAccount"}, {"name", "Ann"}, {"password", Password}});
    ASSERT_EQ(Answer(maker, {"loggedIn", "error"})["type"], "loggedIn");
    TRawClient bo(Local->Url);
    bo.Send({{"type", "makeAccount"}, {"name", "Bo"}, {"password", Password}});
    ASSERT_EQ(Answer(bo, {"loggedIn", "error"})["type"], "loggedIn");
    const QString game = Play({{"type", "logIn"}, {"name", "Ann"}, {"password", Password}});

    TRawClient guest(Local->Url);
    QJsonArray players;
    EXPECT_TRUE(WaitForFrames([&] {
        guest.Send({{"type", "leaderboard"}});
        players = Answer(guest, {"leaderboard", "error"})["players"].toArray();
        return players.size() == 1;
    }));
    ASSERT_EQ(players.size(), 1) << "Bo has an account but no rated game";
    const QJsonObject ann = players[0].toObject();
    EXPECT_EQ(ann["name"], "Ann");
    EXPECT_EQ(ann["games"], 1);
    EXPECT_NEAR(ann["rating"].toDouble(),
                std::stod(Value(Dir.path(), "SELECT rating FROM ratings")), 0.05);

    guest.Send({{"type", "player"}, {"name", "Ann"}});
    const QJsonObject page = Answer(guest, {"player", "error"});
    ASSERT_EQ(page["type"], "player") << page["reason"].toString().toStdString();
    EXPECT_EQ(page["deals"], page["figures"]["deals"]);
    EXPECT_GT(page["figures"]["deals"].toInt(), 0);
    const QJsonArray course = page["course"].toArray();
    ASSERT_EQ(course.size(), 1);
    EXPECT_EQ(course[0]["game"], game);
    EXPECT_EQ(course[0]["rating"], ann["rating"]);

    // Hostile asks: an account without a rating, a guest's or nobody's name
    // get the one answer; a name past the cap, or no text, is refused.
    struct TCase {
        QJsonValue Name;
        QString Reason;
    };
    const QString none = "there is no rated player of that name";
    const QString cap = "\"name\" is a player's name of 1 to 25 characters";
    const TCase cases[] = {{"Bo", none},
                           {"Someone", none},
                           {"ann", none},
                           {"<b>Ann</b>", none},
                           {QString(26, 'A'), cap},
                           {"", cap},
                           {42, cap},
                           {QJsonValue(), cap}};
    for (const TCase& c : cases) {
        QJsonObject ask{{"type", "player"}};
        if (!c.Name.isNull()) ask.insert("name", c.Name);
        guest.Send(ask);
        const QJsonObject answer = Answer(guest, {"player", "error"});
        EXPECT_EQ(answer["type"], "error") << c.Name.toString().toStdString();
        EXPECT_EQ(answer["reason"].toString(), c.Reason) << c.Name.toString().toStdString();
    }
}
