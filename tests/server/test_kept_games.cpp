// Every game a server plays is kept: once it is over its record is read at
// GET /games/ID.json and listed for the seats that played it and for the
// whole server, it replays by the rules alone to the rows its players saw,
// it outlives a restart, and guests' games go after the days the server
// keeps them. While a game runs its record is refused.

#include "PlayerProgram.h"
#include "ServerFixture.h"
#include "player/NetPlayer.h"
#include "record/GameRecordCheck.h"
#include "record/GameRecordText.h"
#include "server/GameArchive.h"
#include "server/SqliteTableStore.h"

#include <QDateTime>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <sqlite3.h>

namespace {

// Status stays 0 when no complete header arrived, so a lost or cut reply fails each comparison
// with a real status.
struct THttpReply {
    int Status = 0;
    QByteArray Body;
};

// The request asks for Connection: close, so the end of the reply is the disconnect and no length
// has to be parsed. The wait goes through WaitForFrames, not a blocking socket call, because the
// server runs in this same process and needs its events handled to answer.
THttpReply Get(quint16 port, const QByteArray& target) {
    QTcpSocket socket;
    QByteArray raw;
    bool closed = false;
    QObject::connect(&socket, &QTcpSocket::readyRead, [&] { raw += socket.readAll(); });
    QObject::connect(&socket, &QTcpSocket::disconnected, [&] { closed = true; });
    socket.connectToHost(QHostAddress::LocalHost, port);
    // Written before the connection stands: the socket buffers the bytes and sends them once it is
    // connected.
    socket.write("GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
    WaitForFrames([&] { return closed; }, 10000);
    // Picks up what came in after the last readyRead was handled.
    raw += socket.readAll();
    THttpReply reply;
    const qsizetype end = raw.indexOf("\r\n\r\n");
    if (end < 0) return reply;
    // From "HTTP/1.1 409 Conflict" the second piece is "409". A malformed first line gives 0, as
    // value() returns an empty array past the end.
    reply.Status = raw.left(end).split(' ').value(1).toInt();
    reply.Body = raw.mid(end + 4);
    return reply;
}

// The record of game id once it is kept (a game just over may still be on
// its way to the disk).
THttpReply GetKept(quint16 port, const QString& id) {
    THttpReply reply;
    // Only 503 is asked again; a 404 or a failed request (status 0) ends the wait at once. If 503
    // lasts beyond the time limit, the last reply is returned and the caller's check of the status
    // reports it.
    WaitForFrames(
        [&] {
            reply = Get(port, "/games/" + id.toLatin1() + ".json");
            return reply.Status != 503;
        },
        10000);
    return reply;
}

// A server on the store of a state folder, in this process.
struct TStoredServer {
    // The tables are restored before the server listens, so no client can meet it half loaded.
    // Port 0 lets the system choose a free port, which is why Url can be built only after Listen.
    // The checks are EXPECT because ASSERT returns from the function, which a constructor does not
    // allow.
    explicit TStoredServer(const QString& folder)
        : Server(std::make_unique<TGameServer>(TestConfig(), false)) {
        QString error;
        Server->SetStore(OpenTableStore(folder, QString(), error));
        EXPECT_TRUE(Server->Store()) << error.toStdString();
        EXPECT_TRUE(Server->Restore(error)) << error.toStdString();
        EXPECT_TRUE(Server->Listen(QHostAddress::LocalHost, 0, error)) << error.toStdString();
        Url = QUrl(QString("ws://127.0.0.1:%1").arg(Server->Port()));
    }
    // Runs while Server still exists, since members are destroyed after this body. The callback
    // may be unset, hence the test before the call.
    ~TStoredServer() {
        if (Server->FlushStore) Server->FlushStore();
    }
    std::unique_ptr<TGameServer> Server;
    QUrl Url;
};

// A person of the rule-based level against two of the server's computers,
// for games games; then it leaves.
struct TPersonAlone {
    // Returns once the person sits at seat 1, so a test can ask for its table right away. The
    // computers take the next seats in the order given: "normal" seat 2, "easy" seat 3.
    TPersonAlone(const QUrl& url, int games)
        : Player(std::make_unique<TNetPlayer>(MakeStrategy(TLevel::Normal, 3), games)) {
        // The callback holds this, so an object of this type must stay where it was made; a moved
        // one would never see Done change.
        Player->OnDone = [this](int code) { Done = code; };
        Player->SetComputers({"normal", "easy"});
        Player->Start(url, "Ann", QString());
        EXPECT_TRUE(WaitForFrames([&] { return Player->Seat() == 1; }));
    }
    // True means only that the player ended, with whatever exit code: Done starts at -1 and any
    // code from 0 up counts. Callers check the code themselves.
    bool Finish() {
        return WaitForFrames([&] { return Done >= 0; }, 60000);
    }
    std::unique_ptr<TNetPlayer> Player;
    int Done = -1;
};

// Both kinds of list come back as a "games" frame; its "request" field tells which ask it answers.
QJsonArray ListOf(TRawClient& client, const QJsonObject& ask) {
    client.Send(ask);
    const QJsonObject games = client.WaitForType("games");
    EXPECT_EQ(games["request"], ask["type"]);
    return games["games"].toArray();
}

TEST(KeptGames, AGameIsKeptOnceOverAndReplaysToTheRowsItsPlayerSaw) {
    QTemporaryDir dir;
    auto stored = std::make_unique<TStoredServer>(dir.path());
    const quint16 port = stored->Server->Port();
    TPersonAlone ann(stored->Url, 2);
    const QString code = ann.Player->Table();
    const QString id = stored->Server->GameIdOf(code);
    ASSERT_TRUE(IsGameId(id)) << id.toStdString();
    // Waits for a first deal, so that there is a deck the refusal below could give away.
    ASSERT_TRUE(WaitForFrames([&] {
        const TTable* table = stored->Server->FindTable(code);
        return table && table->DealsDealt() >= 1;
    }));

    // In play: refused, and nothing of it is shown.
    const THttpReply running = Get(port, "/games/" + id.toLatin1() + ".json");
    EXPECT_EQ(running.Status, 409);
    EXPECT_FALSE(running.Body.contains("deck")) << running.Body.toStdString();
    EXPECT_TRUE(running.Body.contains("still being played"));
    // An id that no game has, one that is too short, and the table's own code: knowing the code of
    // a table does not open its game.
    for (const QByteArray& other :
         {QByteArray("/games/") + QByteArray(20, 'a') + ".json", QByteArray("/games/x.json"),
          QByteArray("/games/") + code.toLatin1() + ".json"})
        EXPECT_EQ(Get(port, other).Status, 404) << other.toStdString();

    ASSERT_TRUE(ann.Finish());
    EXPECT_EQ(ann.Done, 0) << ann.Player->LastError().toStdString();
    const THttpReply kept = GetKept(port, id);
    ASSERT_EQ(kept.Status, 200) << kept.Body.toStdString();
    TPlayedGame game;
    std::string problem;
    ASSERT_TRUE(ReadGameRecord(kept.Body, game, problem)) << problem;
    EXPECT_EQ(game.Id, id.toStdString());
    // Players is indexed by seat, from 1. An empty level marks a person, while a computer carries
    // the name of its level.
    EXPECT_EQ(game.Players[1], (TGamePlayer{"Ann", ""}));
    EXPECT_EQ(game.Players[2].Level, "normal");
    EXPECT_EQ(game.Players[3].Level, "easy");
    EXPECT_EQ(game.LeftSeat, 1);
    // The totals are worked out again from the record alone and then compared with the sheet the
    // player built up during play, so the two sides of the comparison come by different ways.
    const TGameCheck check = CheckPlayedGame(game);
    ASSERT_TRUE(check.Ok) << check.Problem;
    const TScoreSheet& sheet = ann.Player->ScoreSheet();
    EXPECT_EQ(int(check.Rows.size()), sheet.Games());
    for (int s = 1; s <= 3; ++s)
        EXPECT_EQ(check.Totals[std::size_t(s)], sheet.Total(s)) << "seat " << s;

    // The program that checks records says the same.
    QTemporaryDir out;
    // Closed before the program starts, as buffered bytes would otherwise be missing from what it
    // reads.
    QFile file(out.filePath("game.json"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(kept.Body);
    file.close();
    QProcess replay;
    replay.start(PlayerPath(), {"--replay", file.fileName()});
    ASSERT_TRUE(replay.waitForFinished(30000));
    EXPECT_EQ(replay.exitCode(), 0) << replay.readAllStandardError().toStdString();
    // Trimmed first, because the final newline would make the last piece of the split an empty
    // string. Only the last line, the summary, is compared.
    const QStringList lines =
        QString::fromUtf8(replay.readAllStandardOutput()).trimmed().split('\n');
    EXPECT_EQ(lines.last(), QString("deals=%1 rows=%2 totals=%3,%4,%5")
                                .arg(check.Deals)
                                .arg(sheet.Games())
                                .arg(sheet.Total(1))
                                .arg(sheet.Total(2))
                                .arg(sheet.Total(3)));

    // Listed for the seat's token, for the whole server, and for nobody else.
    {
        // The block ends this client's connection before the server is destroyed for the restart.
        TRawClient client(stored->Url);
        const QJsonArray mine =
            ListOf(client, {{"type", "myGames"}, {"tokens", QJsonArray{ann.Player->Token()}}});
        ASSERT_EQ(mine.size(), 1);
        const QJsonObject listed = mine[0].toObject();
        EXPECT_EQ(listed["id"].toString(), id);
        EXPECT_EQ(listed["link"].toString(), "/g/" + id);
        EXPECT_EQ(listed["deals"].toInt(), check.Deals);
        // This array counts from 0, unlike Players in the record: entry 0 is seat 1 and entry 1 is
        // the first computer.
        EXPECT_EQ(listed["players"].toArray()[0].toObject()["total"].toInt(), sheet.Total(1));
        EXPECT_TRUE(listed["players"].toArray()[1].toObject()["computer"] == "normal");
        // An ask without tokens lists nothing, rather than everyone's games.
        EXPECT_EQ(ListOf(client, {{"type", "myGames"}}).size(), 0);
        EXPECT_EQ(
            ListOf(client, {{"type", "myGames"}, {"tokens", QJsonArray{"not-a-token"}}}).size(), 0);
        const QJsonArray recent = ListOf(client, {{"type", "recentGames"}});
        ASSERT_EQ(recent.size(), 1);
        EXPECT_EQ(recent[0].toObject()["id"].toString(), id);
        QJsonArray many;
        // The bound is inclusive, so this makes exactly one token more than is allowed.
        for (int i = 0; i <= MaxHistoryTokens; ++i)
            many.append(QString("t%1").arg(i));
        client.Send({{"type", "myGames"}, {"tokens", many}});
        EXPECT_TRUE(client.WaitForError().contains("at most")) << "too many tokens";
    }

    // A restart keeps it, byte for byte.
    stored.reset();
    // The old server is destroyed before this line; a plain assignment would build the new one
    // first, and two servers would hold the same database.
    stored = std::make_unique<TStoredServer>(dir.path());
    const THttpReply again = Get(stored->Server->Port(), "/games/" + id.toLatin1() + ".json");
    EXPECT_EQ(again.Status, 200);
    EXPECT_EQ(again.Body, kept.Body);
    // The game's link opens the page (or says the page is not built in).
    const THttpReply link = Get(stored->Server->Port(), "/g/" + id.toLatin1());
    EXPECT_TRUE(link.Status == 200 || link.Body.contains("without its page"));
}

// Runs sql on the database of folder; false with why.
bool Sql(const QString& folder, const char* sql, std::string& error) {
    sqlite3* db = nullptr;
    const QByteArray path = QDir(folder).filePath(TSqliteTableStore::FileName).toUtf8();
    // Creates the file if there is none, which the migration test relies on. Even a failed open
    // can leave a handle to close, so the function runs to its end instead of returning early;
    // freeing or closing null does nothing.
    bool ok = sqlite3_open(path.constData(), &db) == SQLITE_OK;
    char* message = nullptr;
    ok = ok && sqlite3_exec(db, sql, nullptr, nullptr, &message) == SQLITE_OK;
    if (message) error = message;
    sqlite3_free(message);
    sqlite3_close(db);
    return ok;
}

TEST(KeptGames, GuestsGamesGoAfterTheirDaysAndAccountHoldersStay) {
    QTemporaryDir dir;
    QString guestId, heldId;
    {
        // The server's scope ends before the database is opened directly below.
        TStoredServer stored(dir.path());
        // Both games are played alike under the same name, so the account set later is all that
        // decides which one stays.
        for (QString* id : {&guestId, &heldId}) {
            TPersonAlone ann(stored.Url, 1);
            *id = stored.Server->GameIdOf(ann.Player->Table());
            ASSERT_TRUE(ann.Finish());
            ASSERT_EQ(GetKept(stored.Server->Port(), *id).Status, 200);
        }
    }
    std::string error;
    // Accounts come with their own step of the schema; here one is named.
    ASSERT_TRUE(Sql(dir.path(),
                    ("UPDATE game_players SET account = 'ann' WHERE seat = 1 AND game_id = '" +
                     heldId.toStdString() + "'")
                        .c_str(),
                    error))
        << error;
    QString why;
    auto store = TSqliteTableStore::Open(dir.path(), why);
    ASSERT_TRUE(store) << why.toStdString();
    const auto kept = [&] {
        std::vector<TGameSummary> games;
        EXPECT_TRUE(store->ListGames(TGameQuery{}, games, why)) << why.toStdString();
        QStringList ids;
        for (const TGameSummary& g : games)
            ids << g.Id;
        return ids;
    };
    // Queue only hands the write over; Flush makes sure it is done before the next listing reads
    // the store.
    const auto prune = [&](int64_t keepFromMs) {
        TStoreWrite write;
        write.Kind = TStoreWrite::PruneGames;
        write.KeepFromMs = keepFromMs;
        store->Queue(write);
        store->Flush();
    };
    const int64_t now = QDateTime::currentMSecsSinceEpoch();
    prune(GuestGamesKeptFrom(now, 90));
    EXPECT_EQ(kept().size(), 2);
    // Ninety days later.
    prune(GuestGamesKeptFrom(now + int64_t(91) * 24 * 3600 * 1000, 90));
    EXPECT_EQ(kept(), QStringList{heldId});
    // Starts as true so that the check proves ReadGame cleared it. A game that is gone is no
    // error: the call succeeds and found says no.
    bool found = true;
    QByteArray record;
    EXPECT_TRUE(store->ReadGame(guestId, record, found, why));
    EXPECT_FALSE(found);
    // The account is deleted: its games are guests' games from then on.
    TStoreWrite forget;
    forget.Kind = TStoreWrite::ForgetAccount;
    forget.Account = "ann";
    store->Queue(forget);
    // The same cut-off as before, so only the forgotten account can make the difference. The
    // forget is queued first and this call flushes both. int64_t is needed: 91 days are
    // 7,862,400,000 ms, more than an int holds.
    prune(GuestGamesKeptFrom(now + int64_t(91) * 24 * 3600 * 1000, 90));
    EXPECT_TRUE(kept().isEmpty());
    EXPECT_EQ(store->Counters().Failures, 0u);
}

TEST(KeptGames, ADatabaseOfVersionTwoIsMigratedAndItsTableKeepsItsGame) {
    QTemporaryDir dir;
    std::string error;
    // The schema of version 2, with one table in play: three seats and a deal.
    QByteArray deck = "x'";
    // Each card becomes two bytes, low byte first: card 10 gives "0a00". The padding keeps the
    // count of hex digits even, as a blob literal requires, and the fixed "00" means a card must
    // stay below 256.
    for (uint16_t card : StandardDeck)
        deck += QByteArray::number(card, 16).rightJustified(2, '0') + "00";
    deck += "'";
    const QByteArray sql =
        "CREATE TABLE meta(key TEXT PRIMARY KEY, value) WITHOUT ROWID;"
        "CREATE TABLE tables(code TEXT PRIMARY KEY, ordinal INTEGER NOT NULL,"
        " made_ms INTEGER NOT NULL, options TEXT NOT NULL, steps INTEGER NOT NULL DEFAULT 0,"
        " finished INTEGER NOT NULL DEFAULT 0, finished_ms INTEGER);"
        "CREATE INDEX tables_unfinished ON tables(finished, code);"
        "CREATE TABLE seats(code TEXT NOT NULL, seat INTEGER NOT NULL, name TEXT NOT NULL,"
        " computer_level INTEGER NOT NULL, computer_seed INTEGER NOT NULL, token_hash BLOB,"
        " PRIMARY KEY(code, seat)) WITHOUT ROWID;"
        "CREATE TABLE steps(code TEXT NOT NULL, seq INTEGER NOT NULL, kind INTEGER NOT NULL,"
        " seat INTEGER NOT NULL, command INTEGER, choice INTEGER, first INTEGER, second INTEGER,"
        " deck BLOB, name TEXT, computer_level INTEGER, computer_seed INTEGER, token_hash BLOB,"
        " PRIMARY KEY(code, seq)) WITHOUT ROWID;"
        "CREATE TABLE score_rows(code TEXT NOT NULL, row INTEGER NOT NULL, taker INTEGER NOT NULL,"
        " taker_delta INTEGER NOT NULL, defender_delta INTEGER NOT NULL,"
        " PRIMARY KEY(code, row)) WITHOUT ROWID;"
        "INSERT INTO tables VALUES('ABCD1234', 7, 1000, '{}', 4, 0, NULL);"
        "INSERT INTO steps(code, seq, kind, seat, name, computer_level, computer_seed, token_hash)"
        " VALUES('ABCD1234', 1, 0, 1, 'Ann', -1, 0, zeroblob(32)),"
        " ('ABCD1234', 2, 0, 2, 'Bo', -1, 0, zeroblob(32)),"
        " ('ABCD1234', 3, 0, 3, 'Computer', 2, 42, NULL);"
        "INSERT INTO steps(code, seq, kind, seat, command, choice, first, second, deck)"
        " VALUES('ABCD1234', 4, 2, 2, 0, 0, 0, 0, " +
        deck +
        ");"
        "PRAGMA application_id = 1450136181; PRAGMA user_version = 2;";
    ASSERT_TRUE(Sql(dir.path(), sql.constData(), error)) << error;
    QString why;
    auto store = TSqliteTableStore::Open(dir.path(), why);
    ASSERT_TRUE(store) << why.toStdString();
    TStoredTables loaded;
    ASSERT_TRUE(store->Load("", loaded, why)) << why.toStdString();
    ASSERT_EQ(loaded.Tables.size(), 1u);
    // The old schema has no column for a game id, so this one was given by the migration.
    const QString id = loaded.Tables[0].GameId;
    EXPECT_TRUE(IsGameId(id)) << id.toStdString();
    // Bo leaves in the bidding: the game is over and kept.
    TStoreWrite leave;
    leave.Kind = TStoreWrite::TableStep;
    leave.Code = "ABCD1234";
    leave.Step.Kind = TStoredStep::Leave;
    // Follows the four steps already stored.
    leave.Step.Sequence = 5;
    leave.Step.Seat = 2;
    store->Queue(leave);
    TStoreWrite over;
    // Queued after the leave, so that the record includes it. It carries just the code, as the
    // game itself is already in the store.
    over.Kind = TStoreWrite::GameOver;
    over.Code = "ABCD1234";
    store->Queue(over);
    store->Flush();
    EXPECT_EQ(store->Counters().Failures, 0u);
    bool found = false;
    QByteArray record;
    ASSERT_TRUE(store->ReadGame(id, record, found, why)) << why.toStdString();
    ASSERT_TRUE(found);
    TPlayedGame game;
    std::string problem;
    ASSERT_TRUE(ReadGameRecord(record, game, problem)) << problem;
    ASSERT_EQ(game.Deals.size(), 1u);
    // Shows that the deck came through the blob and the migration with its order and byte order
    // intact.
    EXPECT_EQ(game.Deals[0].Deck, StandardDeck);
    EXPECT_EQ(game.LeftSeat, 2);
    EXPECT_EQ(game.Players[3].Level, "normal");
    EXPECT_TRUE(CheckPlayedGame(game).Ok);
    std::vector<TGameSummary> games;
    TGameQuery byToken;
    // Ann and Bo were stored with the same hash, so two seats match, yet the game must be listed
    // once.
    byToken.TokenHashes = {QByteArray(32, '\0')};
    ASSERT_TRUE(store->ListGames(byToken, games, why));
    ASSERT_EQ(games.size(), 1u);
    EXPECT_EQ(games[0].Players[1].Name, "Ann");
    // The start time is the made_ms of the old table row.
    EXPECT_EQ(games[0].StartedMs, 1000);
}

} // namespace
