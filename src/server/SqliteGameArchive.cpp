/*
 * Turns a table's stored log into a kept game and answers queries about the kept games.
 * SqliteKeepGame reads the table and its steps, lets KeptGameOf build the game, writes a games row
 * and a game_players row per seat, then has the game rated. Accounts reach those rows through
 * seat_accounts, which SqliteSeatAccount fills, so that call has to come first. The writing
 * functions use the caller's connection and open no transaction, so undoing a half-done write is
 * left to the caller. Listing and reading each open a TReader.
 */
#include "server/SqliteGameArchive.h"

#include "server/GameArchive.h"
#include "server/SqliteRatings.h"

#include <QDebug>
#include <algorithm>
#include <sqlite3.h>

namespace {

constexpr int BusyTimeoutMs = 5000;

// A statement that finalizes itself, so every early return is clean.
class TQuery {
  public:
    TQuery(sqlite3* db, const char* sql) : Db(db) {
        if (sqlite3_prepare_v2(db, sql, -1, &S, nullptr) != SQLITE_OK) S = nullptr;
    }
    ~TQuery() { sqlite3_finalize(S); }
    TQuery(const TQuery&) = delete;
    TQuery& operator=(const TQuery&) = delete;

    bool Ok() const { return S != nullptr; }
    sqlite3_stmt* operator*() const { return S; }
    void Text(int index, const QByteArray& utf8) {
        sqlite3_bind_text(S, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
    }
    // Empty bytes are bound as NULL. In a comparison with = NULL matches nothing, so an empty hash
    // finds no games rather than those of players without one.
    void Blob(int index, const QByteArray& bytes) {
        if (bytes.isEmpty())
            sqlite3_bind_null(S, index);
        else
            sqlite3_bind_blob(S, index, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
    }
    void Int(int index, int64_t value) { sqlite3_bind_int64(S, index, value); }
    // SQLITE_ROW, SQLITE_DONE, or an error code.
    int Step() { return sqlite3_step(S); }
    bool Run() {
        const int rc = sqlite3_step(S);
        return rc == SQLITE_DONE || rc == SQLITE_ROW;
    }
    QString ColumnText(int c) const {
        const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(S, c));
        return QString::fromUtf8(t ? t : "");
    }
    QByteArray ColumnBlob(int c) const {
        const void* data = sqlite3_column_blob(S, c);
        return data ? QByteArray(static_cast<const char*>(data), sqlite3_column_bytes(S, c))
                    : QByteArray();
    }
    int64_t ColumnInt(int c) const { return sqlite3_column_int64(S, c); }
    bool IsNull(int c) const { return sqlite3_column_type(S, c) == SQLITE_NULL; }

  private:
    sqlite3* Db;
    sqlite3_stmt* S = nullptr;
};

QString Message(sqlite3* db) {
    return QString::fromUtf8(sqlite3_errmsg(db));
}

TDeck DeckOf(const QByteArray& bytes) {
    TDeck deck{};
    // Two bytes per entry, low byte first: 0x34 0x12 gives 0x1234. The uint8_t casts keep bytes
    // from 0x80 up from being sign-extended where char is signed. Short input leaves the remaining
    // entries 0, and a lone last byte is ignored.
    for (std::size_t i = 0; i < deck.size() && int(2 * i + 1) < bytes.size(); ++i)
        deck[i] = uint16_t(uint8_t(bytes[qsizetype(2 * i)]) |
                           (uint8_t(bytes[qsizetype(2 * i + 1)]) << 8));
    return deck;
}

// The game's summary from its rows; false when there is no such game.
bool SummaryOf(sqlite3* db, const QString& id, TGameSummary& summary, QString& error) {
    TQuery game(db, "SELECT started_ms, ended_ms, deals, left_seat FROM games WHERE id = ?1");
    TQuery players(db, "SELECT seat, name, computer_level, total FROM game_players"
                       " WHERE game_id = ?1");
    if (!game.Ok() || !players.Ok()) {
        error = Message(db);
        return false;
    }
    game.Text(1, id.toUtf8());
    // This false leaves error as it was, while a failed prepare above fills it; SqliteListGames
    // tells the two apart by that.
    if (game.Step() != SQLITE_ROW) return false;
    summary = {};
    summary.Id = id;
    summary.StartedMs = game.ColumnInt(0);
    summary.EndedMs = game.ColumnInt(1);
    summary.Deals = int(game.ColumnInt(2));
    summary.LeftSeat = int(game.ColumnInt(3));
    players.Text(1, id.toUtf8());
    while (players.Step() == SQLITE_ROW) {
        const int64_t seat = players.ColumnInt(0);
        // The seat is used as an index into Players, so a row outside 1 to 3 is skipped. A seat
        // without a row keeps its default values.
        if (seat < 1 || seat > 3) continue;
        summary.Players[std::size_t(seat)] = {players.ColumnText(1).toStdString(),
                                              int(players.ColumnInt(2)), int(players.ColumnInt(3))};
    }
    return true;
}

} // namespace

bool SqliteKeepGame(sqlite3* db, const QByteArray& code, int64_t endedMs, QString& error) {
    TQuery table(db, "SELECT game_id, made_ms, options FROM tables WHERE code = ?1");
    TQuery steps(db, "SELECT seq, kind, seat, command, choice, first, second, deck, name,"
                     " computer_level, token_hash FROM steps WHERE code = ?1 ORDER BY seq");
    TQuery kept(db, "SELECT 1 FROM games WHERE id = ?1");
    if (!table.Ok() || !steps.Ok() || !kept.Ok()) {
        error = Message(db);
        return false;
    }
    table.Text(1, code);
    if (table.Step() != SQLITE_ROW || table.IsNull(0)) return true;
    TStoredTable log;
    log.Code = QString::fromUtf8(code);
    log.GameId = table.ColumnText(0);
    log.MadeMs = table.ColumnInt(1);
    log.Options = table.ColumnText(2).toUtf8();
    kept.Text(1, log.GameId.toUtf8());
    if (kept.Step() == SQLITE_ROW) return true; // kept when the game ended
    steps.Text(1, code);
    int rc;
    while ((rc = steps.Step()) == SQLITE_ROW) {
        TStoredStep step;
        step.Sequence = steps.ColumnInt(0);
        // The stored numbers are cast unchecked, so the values of these types are part of the
        // file's format: renumbering them would change what old rows mean.
        step.Kind = TStoredStep::TKind(steps.ColumnInt(1));
        step.Seat = int(steps.ColumnInt(2));
        step.Command.Kind = TCommand::TKind(steps.ColumnInt(3));
        step.Command.Choice = TBid(steps.ColumnInt(4));
        step.Command.First = uint16_t(steps.ColumnInt(5));
        step.Command.Second = uint16_t(steps.ColumnInt(6));
        step.Deck = DeckOf(steps.ColumnBlob(7));
        step.Name = steps.ColumnText(8).toStdString();
        // SQLite reads NULL as integer 0, so without this test a missing level would pass for
        // level 0.
        step.ComputerLevel = steps.IsNull(9) ? -1 : int(steps.ColumnInt(9));
        step.TokenHash = steps.ColumnBlob(10);
        log.Steps.push_back(std::move(step));
    }
    // The loop also ends on an error; going on then would keep a game built from a cut-off log.
    if (rc != SQLITE_DONE) {
        error = Message(db);
        return false;
    }
    TKeptGame game;
    // KeptGameOf gives its reason as text, and the exact words "no deal was dealt" are what keeps
    // the warning below quiet. A change of wording there has to be matched here.
    std::string why;
    if (!KeptGameOf(log, endedMs, game, why)) {
        // A table that dealt nothing has no game; a log the rules refuse is
        // left in the tables for a person to look at, and the rest go on.
        // (The writer's thread may not use the server's log: Qt's is thread-safe.)
        if (why != "no deal was dealt")
            qWarning("table %s: its game cannot be kept (%s)", code.constData(), why.c_str());
        return true;
    }
    // These inserts name no columns, so the values must follow the column order of the tables. In
    // the second, the account comes from a subquery between ?5 and ?6; a seat without a row in
    // seat_accounts gets NULL.
    TQuery add(db, "INSERT OR IGNORE INTO games VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7)");
    TQuery player(db, "INSERT OR IGNORE INTO game_players VALUES(?1, ?2, ?3, ?4, ?5,"
                      " (SELECT account FROM seat_accounts WHERE code = ?7 AND seat = ?2), ?6)");
    if (!add.Ok() || !player.Ok()) {
        error = Message(db);
        return false;
    }
    const QByteArray id = log.GameId.toUtf8();
    add.Text(1, id);
    add.Text(2, code);
    add.Int(3, game.Summary.StartedMs);
    add.Int(4, endedMs);
    add.Int(5, game.Summary.Deals);
    add.Int(6, game.Summary.LeftSeat);
    add.Text(7, game.Text);
    if (!add.Run()) {
        error = Message(db);
        return false;
    }
    for (int s = 1; s <= 3; ++s) {
        const TKeptPlayer& p = game.Summary.Players[std::size_t(s)];
        // A statement that has been stepped refuses new bindings until it is reset. On the first
        // round this does nothing.
        sqlite3_reset(*player);
        player.Text(1, id);
        player.Int(2, s);
        player.Text(3, QByteArray::fromStdString(p.Name));
        player.Int(4, p.ComputerLevel);
        player.Blob(5, game.TokenHashes[std::size_t(s)]);
        player.Int(6, p.Total);
        player.Text(7, code);
        if (!player.Run()) {
            error = Message(db);
            return false;
        }
    }
    // Reached only when the lookup in games found nothing, so a repeated call for a kept game does
    // not rate it twice.
    return SqliteRateGame(db, game.Game, id, endedMs, error);
}

bool SqliteSeatAccount(sqlite3* db, const QByteArray& code, int seat, int64_t account,
                       QString& error) {
    TQuery q(db, "INSERT INTO seat_accounts VALUES(?1, ?2, ?3) ON CONFLICT(code, seat)"
                 " DO UPDATE SET account = excluded.account");
    if (!q.Ok()) {
        error = Message(db);
        return false;
    }
    q.Text(1, code);
    q.Int(2, seat);
    // The account is bound as decimal text, 42 as "42", and SqliteListGames searches for it in the
    // same form. For 0 the parameter stays unbound and so NULL, which also clears an account
    // stored for the seat before.
    if (account != 0) q.Text(3, QByteArray::number(qlonglong(account)));
    if (!q.Run()) {
        error = Message(db);
        return false;
    }
    return true;
}

bool SqlitePruneGames(sqlite3* db, int64_t keepFromMs, QString& error) {
    const char* sql[] = {
        "DELETE FROM game_players WHERE game_id IN (SELECT id FROM games g WHERE ended_ms < ?1"
        " AND NOT EXISTS (SELECT 1 FROM game_players p WHERE p.game_id = g.id"
        " AND p.account IS NOT NULL))",
        "DELETE FROM games WHERE ended_ms < ?1"
        " AND NOT EXISTS (SELECT 1 FROM game_players p WHERE p.game_id = games.id)",
    };
    // The order matters. The first statement removes the players of old games in which nobody has
    // an account; the second removes old games left without players, and run first it would still
    // find those players there. With keepFromMs 1000, a guests' game that ended at 999 goes and
    // one that ended at 1000 stays.
    for (const char* text : sql) {
        TQuery q(db, text);
        if (!q.Ok()) {
            error = Message(db);
            return false;
        }
        q.Int(1, keepFromMs);
        if (!q.Run()) {
            error = Message(db);
            return false;
        }
    }
    return true;
}

bool SqliteForgetAccount(sqlite3* db, const QByteArray& account, QString& error) {
    // Only the link is cut; the player rows stay. A game left with no account at all can then be
    // removed by SqlitePruneGames once it is old enough.
    TQuery q(db, "UPDATE game_players SET account = NULL WHERE account = ?1");
    if (!q.Ok()) {
        error = Message(db);
        return false;
    }
    q.Text(1, account);
    if (!q.Run()) {
        error = Message(db);
        return false;
    }
    return SqliteForgetRating(db, account, error);
}

namespace {

// A read-only connection of the caller's, closed when it goes.
struct TReader {
    sqlite3* Db = nullptr;
    // Runs after a failed Open too, where Db may still hold the handle that gave the error
    // message. Queries are declared after the reader, so they are finalised before this.
    ~TReader() { sqlite3_close_v2(Db); }
    bool Open(const QString& path, QString& error) {
        if (sqlite3_open_v2(path.toUtf8().constData(), &Db, SQLITE_OPEN_READONLY, nullptr) !=
            SQLITE_OK) {
            error = QString("cannot read the games of %1: %2").arg(path, Message(Db));
            return false;
        }
        sqlite3_busy_timeout(Db, BusyTimeoutMs);
        return true;
    }
};

} // namespace

bool SqliteListGames(const QString& path, const TGameQuery& query, std::vector<TGameSummary>& games,
                     QString& error) {
    games.clear();
    TReader reader;
    if (!reader.Open(path, error)) return false;
    sqlite3* db = reader.Db;
    // Ids given by the caller win outright. Without them, the games of the account and of the
    // token hashes are put together; with none of the three, the latest games are taken.
    QStringList ids = query.Ids;
    if (ids.isEmpty() && (!query.TokenHashes.empty() || query.Account != 0)) {
        if (query.Account != 0) {
            TQuery q(db, "SELECT game_id FROM game_players WHERE account = ?1");
            if (!q.Ok()) {
                error = Message(db);
                return false;
            }
            q.Text(1, QByteArray::number(qlonglong(query.Account)));
            while (q.Step() == SQLITE_ROW)
                ids << q.ColumnText(0);
        }
        TQuery q(db, "SELECT game_id FROM game_players WHERE token_hash = ?1");
        for (const QByteArray& hash : query.TokenHashes) {
            if (!q.Ok()) break;
            sqlite3_reset(*q);
            q.Blob(1, hash);
            while (q.Step() == SQLITE_ROW)
                ids << q.ColumnText(0);
        }
        if (!q.Ok()) {
            error = Message(db);
            return false;
        }
    } else if (ids.isEmpty()) {
        TQuery q(db, "SELECT id FROM games ORDER BY ended_ms DESC LIMIT ?1");
        if (!q.Ok()) {
            error = Message(db);
            return false;
        }
        q.Int(1, query.Limit);
        while (q.Step() == SQLITE_ROW)
            ids << q.ColumnText(0);
    }
    // A game can match by account and by token hash, or by several hashes, and would be listed
    // twice.
    ids.removeDuplicates();
    for (const QString& id : ids) {
        TGameSummary summary;
        // Cleared so that text found here after a false can only come from this call. An id with
        // no game is just left out.
        error.clear();
        if (SummaryOf(db, id, summary, error))
            games.push_back(summary);
        else if (!error.isEmpty())
            return false;
    }
    // Newest first, since ids gathered by account or hash come in no set order. Equal end times
    // fall back to the id, which keeps the order the same from call to call. The cut to Limit
    // comes after, so it drops the oldest.
    std::sort(games.begin(), games.end(), [](const TGameSummary& a, const TGameSummary& b) {
        return a.EndedMs != b.EndedMs ? a.EndedMs > b.EndedMs : a.Id < b.Id;
    });
    if (int(games.size()) > query.Limit) games.resize(std::size_t(query.Limit));
    return true;
}

bool SqliteReadGame(const QString& path, const QString& id, QByteArray& record, bool& found,
                    QString& error) {
    record.clear();
    // Set before the open, so found is false after a failure as well. An unknown id returns true
    // with found still false.
    found = false;
    TReader reader;
    if (!reader.Open(path, error)) return false;
    TQuery q(reader.Db, "SELECT record FROM games WHERE id = ?1");
    if (!q.Ok()) {
        error = Message(reader.Db);
        return false;
    }
    q.Text(1, id.toUtf8());
    const int rc = q.Step();
    if (rc == SQLITE_ROW) {
        found = true;
        record = q.ColumnText(0).toUtf8();
        return true;
    }
    if (rc == SQLITE_DONE) return true;
    error = Message(reader.Db);
    return false;
}
