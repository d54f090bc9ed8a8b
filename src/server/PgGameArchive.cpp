// The kept games in the PostgreSQL store (GameArchive.h). The writer keeps a
// game after the commit that ended it, from the log that commit wrote, in a
// transaction of its own: a pipeline cannot read the log back in the middle.
// A game that could not be kept then (the database failed just there) is
// kept by the next write that ends its table, else it is lost with a line
// in the log; the table itself is not.

#include "server/GameArchive.h"
#include "server/PgRatings.h"
#include "server/PgTableStore.h"

#include <QDateTime>
#include <QDebug>
#include <algorithm>

namespace {

// Reads the comma-separated text that array_to_string makes of a stored deck. strtoul stops at the
// comma and the search moves past it, so "12,7,3" fills places 0, 1 and 2. Places without a number
// stay 0, so empty text gives a deck of zeros; numbers beyond the deck's size are ignored.
TDeck DeckOfText(const std::string& text) {
    TDeck deck{};
    std::size_t at = 0, n = 0;
    while (at < text.size() && n < deck.size()) {
        deck[n++] = uint16_t(std::strtoul(text.c_str() + at, nullptr, 10));
        const std::size_t comma = text.find(',', at);
        at = comma == std::string::npos ? text.size() : comma + 1;
    }
    return deck;
}

// PostgreSQL's hex input form of a bytea: the bytes 0a ff become \x0aff, which a ::bytea cast
// reads back.
std::string ByteaText(const QByteArray& bytes) {
    return "\\x" + bytes.toHex().toStdString();
}

// Keeps the game of table code, once; false with why when the database fails.
bool KeepGame(TPgConnection& db, const std::string& code, int64_t endedMs, std::string& error) {
    // The NOT EXISTS makes a second call for the same game do nothing. Without it the game would
    // be rated again, since PgRateGame adds to the account's totals.
    TPgResult table = db.Query("SELECT game_id, made_ms, options::text FROM voru.tables "
                               "WHERE code = $1 AND game_id IS NOT NULL AND NOT EXISTS "
                               "(SELECT 1 FROM voru.games g WHERE g.id = game_id)",
                               {code}, error);
    if (!table) return false;
    if (PQntuples(table.get()) != 1) return true; // no game, or kept already
    TStoredTable log;
    log.Code = QString::fromStdString(code);
    log.GameId = QString::fromStdString(PgText(table.get(), 0, 0));
    log.MadeMs = PgInteger(table.get(), 0, 1);
    log.Options = QByteArray::fromStdString(PgText(table.get(), 0, 2));
    // The steps must reach KeptGameOf in the order they were played, hence the sort. The deck
    // comes without braces for DeckOfText, and the hash as bare hex digits for fromHex.
    TPgResult steps = db.Query("SELECT seq, kind, seat, command, choice, first, second, "
                               "array_to_string(deck, ','), name, computer_level, "
                               "encode(token_hash, 'hex') FROM voru.steps WHERE code = $1 "
                               "ORDER BY seq",
                               {code}, error);
    if (!steps) return false;
    const PGresult* r = steps.get();
    for (int i = 0; i < PQntuples(r); ++i) {
        TStoredStep s;
        s.Sequence = PgInteger(r, i, 0);
        s.Kind = TStoredStep::TKind(PgInteger(r, i, 1));
        s.Seat = int(PgInteger(r, i, 2));
        s.Command.Kind = TCommand::TKind(PgInteger(r, i, 3));
        s.Command.Choice = TBid(PgInteger(r, i, 4));
        s.Command.First = uint16_t(PgInteger(r, i, 5));
        s.Command.Second = uint16_t(PgInteger(r, i, 6));
        s.Deck = DeckOfText(PgText(r, i, 7));
        s.Name = PgText(r, i, 8);
        // A level is stored with a join and is null for the other kinds of step. Null becomes -1
        // so that it is not taken for level 0.
        s.ComputerLevel = PQgetisnull(r, i, 9) ? -1 : int(PgInteger(r, i, 9));
        s.TokenHash = QByteArray::fromHex(QByteArray::fromStdString(PgText(r, i, 10)));
        log.Steps.push_back(std::move(s));
    }
    TKeptGame game;
    std::string why;
    // A log that makes no game is no database failure, so the result is still true and nothing is
    // written. A table that ended without a deal is an ordinary case and gets no warning.
    if (!KeptGameOf(log, endedMs, game, why)) {
        if (why != "no deal was dealt")
            qWarning("table %s: its game cannot be kept (%s)", code.c_str(), why.c_str());
        return true;
    }
    const std::string id = log.GameId.toStdString();
    // The game, its players and their ratings stand or fall together. The order is fixed:
    // game_players refers to the row in games, and PgRateGame reads the accounts from the rows of
    // game_players. After the first failure ok skips the remaining statements.
    if (!db.Run("BEGIN", error)) return false;
    bool ok = db.Exec("INSERT INTO voru.games VALUES ($1, $2, $3, $4, $5, $6, $7) "
                      "ON CONFLICT (id) DO NOTHING",
                      {id, code, std::to_string(game.Summary.StartedMs), std::to_string(endedMs),
                       std::to_string(game.Summary.Deals), std::to_string(game.Summary.LeftSeat),
                       game.Text.toStdString()},
                      error);
    for (int s = 1; ok && s <= 3; ++s) {
        const TKeptPlayer& p = game.Summary.Players[std::size_t(s)];
        const QByteArray& hash = game.TokenHashes[std::size_t(s)];
        // A computer's seat has no token: the empty text is its null.
        ok = db.Exec("INSERT INTO voru.game_players SELECT $1, $2::smallint, $3, $4::smallint, "
                     "nullif($5, '')::bytea, (SELECT account FROM voru.seat_accounts "
                     "WHERE code = $7 AND seat = $2::smallint), $6::integer "
                     "ON CONFLICT DO NOTHING",
                     {id, std::to_string(s), p.Name, std::to_string(p.ComputerLevel),
                      hash.isEmpty() ? std::string() : ByteaText(hash), std::to_string(p.Total),
                      code},
                     error);
    }
    ok = ok && PgRateGame(db, game.Game, id, endedMs, error) && db.Run("COMMIT", error);
    if (!ok) {
        // The rollback reports into a string of its own, so error still tells what failed first.
        std::string ignored;
        db.Run("ROLLBACK", ignored);
    }
    return ok;
}

// The summary of the kept game id; false when there is none.
bool SummaryOf(TPgConnection& db, const std::string& id, TGameSummary& summary,
               std::string& error) {
    // False means either a failed query or no such game. The caller tells them apart by whether
    // error was filled, so it has to pass an empty one.
    TPgResult game = db.Query(
        "SELECT started_ms, ended_ms, deals, left_seat FROM voru.games WHERE id = $1", {id}, error);
    if (!game || PQntuples(game.get()) != 1) return false;
    TPgResult players = db.Query(
        "SELECT seat, name, computer_level, total FROM voru.game_players WHERE game_id = $1", {id},
        error);
    if (!players) return false;
    summary = {};
    summary.Id = QString::fromStdString(id);
    summary.StartedMs = PgInteger(game.get(), 0, 0);
    summary.EndedMs = PgInteger(game.get(), 0, 1);
    summary.Deals = int(PgInteger(game.get(), 0, 2));
    summary.LeftSeat = int(PgInteger(game.get(), 0, 3));
    for (int i = 0; i < PQntuples(players.get()); ++i) {
        const long long seat = PgInteger(players.get(), i, 0);
        // The seat is used as an index into Players, so a number outside 1 to 3 must not get that
        // far. A seat without a row keeps its default entry.
        if (seat < 1 || seat > 3) continue;
        summary.Players[std::size_t(seat)] = {PgText(players.get(), i, 1),
                                              int(PgInteger(players.get(), i, 2)),
                                              int(PgInteger(players.get(), i, 3))};
    }
    return true;
}

} // namespace

// Must run after the batch is committed, since KeepGame reads the log back from the database. If a
// batch holds both GameOver and TableFinished for one game, the second finds it kept. The end time
// is the clock at this call, and a failure is logged without stopping the other games.
void TPgTableStore::KeepGames(const std::vector<TQueued>& batch) {
    for (const TQueued& q : batch) {
        if (q.Write.Kind != TStoreWrite::GameOver && q.Write.Kind != TStoreWrite::TableFinished)
            continue;
        std::string why;
        if (!KeepGame(WriteDb, q.Write.Code.toStdString(), QDateTime::currentMSecsSinceEpoch(),
                      why))
            qWarning("table %s: its game could not be kept: %s", qPrintable(q.Write.Code),
                     why.c_str());
    }
}

// Ids, when given, decide alone. Otherwise the games of the account and those of the token hashes
// are joined, and with neither the latest games are listed. After a false result games may already
// hold some summaries.
bool TPgTableStore::ListGames(const TGameQuery& query, std::vector<TGameSummary>& games,
                              QString& error) {
    games.clear();
    TPgConnection db;
    std::string why;
    const auto fail = [&] {
        error = "PostgreSQL: cannot read the games: " + QString::fromStdString(why);
        return false;
    };
    if (!db.Open(Url, why)) return fail();
    std::vector<std::string> ids;
    for (const QString& id : query.Ids)
        ids.push_back(id.toStdString());
    if (ids.empty() && query.Account != 0) {
        TPgResult r = db.Query("SELECT game_id FROM voru.game_players WHERE account = $1",
                               {std::to_string(query.Account)}, why);
        if (!r) return fail();
        for (int i = 0; i < PQntuples(r.get()); ++i)
            ids.push_back(PgText(r.get(), i, 0));
    }
    // This tests query.Ids and not ids, which the account's games may have filled by now: a query
    // with an account and two hashes collects from all three. With an account and no hashes
    // neither branch runs.
    if (query.Ids.empty() && !query.TokenHashes.empty()) {
        for (const QByteArray& hash : query.TokenHashes) {
            TPgResult r =
                db.Query("SELECT game_id FROM voru.game_players WHERE token_hash = $1::bytea",
                         {ByteaText(hash)}, why);
            if (!r) return fail();
            for (int i = 0; i < PQntuples(r.get()); ++i)
                ids.push_back(PgText(r.get(), i, 0));
        }
    } else if (query.Ids.empty() && query.Account == 0) {
        TPgResult r = db.Query("SELECT id FROM voru.games ORDER BY ended_ms DESC LIMIT $1",
                               {std::to_string(query.Limit)}, why);
        if (!r) return fail();
        for (int i = 0; i < PQntuples(r.get()); ++i)
            ids.push_back(PgText(r.get(), i, 0));
    }
    // One game can be found by account and by token. unique drops equal neighbours only, so the
    // sort has to come first.
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    for (const std::string& id : ids) {
        TGameSummary summary;
        // why must be empty here for the test below to work: an id without a game is left out
        // quietly, while a filled why ends the listing as a failure.
        why.clear();
        if (SummaryOf(db, id, summary, why))
            games.push_back(summary);
        else if (!why.empty())
            return fail();
    }
    // Newest first; games that ended in the same millisecond are ordered by id, so that the cut at
    // the limit does not vary between calls.
    std::sort(games.begin(), games.end(), [](const TGameSummary& a, const TGameSummary& b) {
        return a.EndedMs != b.EndedMs ? a.EndedMs > b.EndedMs : a.Id < b.Id;
    });
    // The limit can be applied only now, because games found by id, account or token were gathered
    // in no order of time.
    if (int(games.size()) > query.Limit) games.resize(std::size_t(query.Limit));
    return true;
}

// An unknown id is no failure: the result is true with found false, and record stays empty.
bool TPgTableStore::ReadGame(const QString& id, QByteArray& record, bool& found, QString& error) {
    record.clear();
    found = false;
    TPgConnection db;
    std::string why;
    TPgResult r;
    if (db.Open(Url, why))
        r = db.Query("SELECT record FROM voru.games WHERE id = $1", {id.toStdString()}, why);
    // r is still null when the connection could not be opened, so this one test covers both
    // failures.
    if (!r) {
        error = "PostgreSQL: cannot read the game: " + QString::fromStdString(why);
        return false;
    }
    found = PQntuples(r.get()) == 1;
    if (found) record = QByteArray::fromStdString(PgText(r.get(), 0, 0));
    return true;
}
