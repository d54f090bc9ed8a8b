/*
 * Ratings are worked out and stored by functions that run on the caller's connection, and read
 * back by functions that open a read-only connection for the length of one call. SqliteRateGame
 * looks up which accounts sat in the game, hands their present ratings to RateKeptGame through a
 * callback, then writes the new rating and one course row for each seat it gets back. Neither
 * writing function opens a transaction, so the caller must hold one if its steps are to stand or
 * fall together. TStatement and TRatingsReader release their SQLite handles on every way out.
 */
#include "server/SqliteRatings.h"

#include "server/RatedGame.h"

#include <sqlite3.h>

namespace {

// A statement that finalizes itself, so every early return is clean.
class TStatement {
  public:
    TStatement(sqlite3* db, const char* sql) {
        // A failed prepare leaves S null, which callers must check with Ok() before they bind or
        // step; the destructor may still run, as finalizing null does nothing.
        if (sqlite3_prepare_v2(db, sql, -1, &S, nullptr) != SQLITE_OK) S = nullptr;
    }
    ~TStatement() { sqlite3_finalize(S); }
    TStatement(const TStatement&) = delete;
    TStatement& operator=(const TStatement&) = delete;
    bool Ok() const { return S != nullptr; }
    sqlite3_stmt* operator*() const { return S; }
    void Text(int index, const QByteArray& utf8) {
        // SQLITE_TRANSIENT makes SQLite copy the bytes during the call, so a temporary such as
        // account.toUtf8() may die right after it.
        sqlite3_bind_text(S, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
    }

  private:
    sqlite3_stmt* S = nullptr;
};

// Returns false so that a caller can write the error and leave in one statement. SQLite's message
// belongs to the latest call on the connection, so this must come before another one.
bool Failed(sqlite3* db, QString& error) {
    error = QString::fromUtf8(sqlite3_errmsg(db));
    return false;
}

} // namespace

bool SqliteRateGame(sqlite3* db, const TPlayedGame& game, const QByteArray& id, int64_t endedMs,
                    QString& error) {
    TStatement seats(db, "SELECT seat, account FROM game_players WHERE game_id = ?1"
                         " AND account IS NOT NULL");
    TStatement rating(db, "SELECT rating FROM ratings WHERE account = ?1");
    // A first rated game inserts games as 1; a later one adds to the row. An account with 7 games
    // and 40 deals that plays a game of 12 deals ends with 8 and 52.
    TStatement put(db, "INSERT INTO ratings VALUES(?1, ?2, ?3, 1, ?4, ?5) ON CONFLICT(account)"
                       " DO UPDATE SET name = excluded.name, rating = excluded.rating,"
                       " games = games + 1, deals = deals + excluded.deals,"
                       " ended_ms = excluded.ended_ms");
    TStatement course(db, "INSERT OR IGNORE INTO rating_course VALUES(?1, ?2, ?3, ?4, ?5, ?6,"
                          " ?7, ?8, ?9, ?10, ?11)");
    if (!seats.Ok() || !rating.Ok() || !put.Ok() || !course.Ok()) return Failed(db, error);
    seats.Text(1, id);
    // Indexed by seat number 1 to 3, so element 0 stays empty. A seat without an account has no
    // row here and keeps an empty string.
    std::array<QString, 4> accounts;
    int rc;
    while ((rc = sqlite3_step(*seats)) == SQLITE_ROW) {
        const int seat = sqlite3_column_int(*seats, 0);
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(*seats, 1));
        if (seat >= 1 && seat <= 3 && text) accounts[std::size_t(seat)] = QString::fromUtf8(text);
    }
    if (rc != SQLITE_DONE) return Failed(db, error);
    bool readFailed = false;
    // An account with no row yet starts from GuestRating. The callback can return just a number,
    // so a database error also yields GuestRating and is remembered in readFailed, which is
    // checked before anything is written.
    const auto ratingOf = [&](const QString& account) {
        sqlite3_reset(*rating);
        rating.Text(1, account.toUtf8());
        const int step = sqlite3_step(*rating);
        if (step == SQLITE_ROW) return sqlite3_column_double(*rating, 0);
        readFailed = readFailed || step != SQLITE_DONE;
        return GuestRating;
    };
    // Every rating is read before the loop below writes one, so no player's new rating can enter
    // the reckoning of another in the same game.
    const std::vector<TRatedSeat> rated = RateKeptGame(game, accounts, ratingOf);
    if (readFailed) return Failed(db, error);
    for (const TRatedSeat& r : rated) {
        const QByteArray account = r.Account.toUtf8();
        // A reset keeps the old bindings, which is harmless here because all five parameters are
        // bound anew for each seat.
        sqlite3_reset(*put);
        put.Text(1, account);
        put.Text(2, QByteArray::fromStdString(r.Name));
        sqlite3_bind_double(*put, 3, r.After);
        sqlite3_bind_int(*put, 4, r.Figures.Deals);
        sqlite3_bind_int64(*put, 5, endedMs);
        if (sqlite3_step(*put) != SQLITE_DONE) return Failed(db, error);
        sqlite3_reset(*course);
        course.Text(1, account);
        course.Text(2, id);
        sqlite3_bind_int64(*course, 3, endedMs);
        sqlite3_bind_double(*course, 4, r.Before);
        sqlite3_bind_double(*course, 5, r.After);
        const TSeatFigures& f = r.Figures;
        int column = 6;
        // The order of this list must match columns 6 to 11 of rating_course: deals, taken, solo,
        // won, points, pool.
        for (int value : {f.Deals, f.Taken, f.Solo, f.WonAsTaker, f.Points, f.PoolUnits})
            sqlite3_bind_int(*course, column++, value);
        if (sqlite3_step(*course) != SQLITE_DONE) return Failed(db, error);
    }
    return true;
}

bool SqliteForgetRating(sqlite3* db, const QByteArray& account, QString& error) {
    // Deleting no rows also ends in SQLITE_DONE, so an account that was never rated is forgotten
    // with success.
    for (const char* sql : {"DELETE FROM ratings WHERE account = ?1",
                            "DELETE FROM rating_course WHERE account = ?1"}) {
        TStatement q(db, sql);
        if (!q.Ok()) return Failed(db, error);
        q.Text(1, account);
        if (sqlite3_step(*q) != SQLITE_DONE) return Failed(db, error);
    }
    return true;
}

namespace {

// A read-only connection of the caller's, closed when it goes.
struct TRatingsReader {
    sqlite3* Db = nullptr;
    ~TRatingsReader() { sqlite3_close_v2(Db); }
    bool Open(const QString& path, QString& error) {
        // SQLite normally hands back a handle even when opening fails; the message is read from it
        // here and the destructor closes it.
        if (sqlite3_open_v2(path.toUtf8().constData(), &Db, SQLITE_OPEN_READONLY, nullptr) !=
            SQLITE_OK) {
            error = QString("cannot read the ratings of %1: %2")
                        .arg(path, QString::fromUtf8(sqlite3_errmsg(Db)));
            return false;
        }
        sqlite3_busy_timeout(Db, 5000);
        return true;
    }
};

QString ColumnText(sqlite3_stmt* s, int c) {
    const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(s, c));
    return QString::fromUtf8(t ? t : "");
}

} // namespace

bool SqliteListRatings(const QString& path, int limit, std::vector<TRatedPlayer>& players,
                       QString& error) {
    // Cleared before anything can fail, so old rows never survive; an error midway can still leave
    // the rows read so far. Equal ratings are ordered by name.
    players.clear();
    TRatingsReader reader;
    if (!reader.Open(path, error)) return false;
    TStatement q(reader.Db, "SELECT name, rating, games, deals FROM ratings"
                            " ORDER BY rating DESC, name LIMIT ?1");
    if (!q.Ok()) return Failed(reader.Db, error);
    sqlite3_bind_int(*q, 1, limit);
    int rc;
    while ((rc = sqlite3_step(*q)) == SQLITE_ROW)
        players.push_back({ColumnText(*q, 0), sqlite3_column_double(*q, 1),
                           sqlite3_column_int(*q, 2), sqlite3_column_int(*q, 3)});
    return rc == SQLITE_DONE || Failed(reader.Db, error);
}

bool SqliteReadRating(const QString& path, const QString& name, TPlayerRating& player, bool& found,
                      QString& error) {
    player = {};
    found = false;
    TRatingsReader reader;
    if (!reader.Open(path, error)) return false;
    sqlite3* db = reader.Db;
    TStatement row(db, "SELECT account, name, rating, games, deals FROM ratings WHERE name = ?1");
    TStatement sums(db, "SELECT total(deals), total(taken), total(solo), total(won),"
                        " total(points), total(pool) FROM rating_course WHERE account = ?1");
    // The inner query picks the newest games and the outer one turns them oldest first. With a
    // limit of 3 and games ended at 10, 20, 30 and 40, it picks 40, 30, 20 and returns 20, 30, 40.
    TStatement course(db, "SELECT game_id, ended_ms, after FROM (SELECT game_id, ended_ms, after"
                          " FROM rating_course WHERE account = ?1 ORDER BY ended_ms DESC,"
                          " game_id DESC LIMIT ?2) ORDER BY ended_ms, game_id");
    if (!row.Ok() || !sums.Ok() || !course.Ok()) return Failed(db, error);
    row.Text(1, name.toUtf8());
    int rc = sqlite3_step(*row);
    // An unknown name is a successful read with found left false, not an error.
    if (rc == SQLITE_DONE) return true;
    if (rc != SQLITE_ROW) return Failed(db, error);
    found = true;
    const QByteArray account = ColumnText(*row, 0).toUtf8();
    player.Player = {ColumnText(*row, 1), sqlite3_column_double(*row, 2),
                     sqlite3_column_int(*row, 3), sqlite3_column_int(*row, 4)};
    // The row statement is still standing on its row, which keeps its read transaction open, so
    // the sums and the course come from the same state of the database as the rating.
    sums.Text(1, account);
    if (sqlite3_step(*sums) != SQLITE_ROW) return Failed(db, error);
    TSeatFigures& f = player.Figures;
    // Pointers in the order of the sums query's columns; the two must change together. total()
    // gives a floating 0.0 where there are no rows, hence the conversion to int. The sums cover
    // the whole course, not just the points returned below.
    int* fields[] = {&f.Deals, &f.Taken, &f.Solo, &f.WonAsTaker, &f.Points, &f.PoolUnits};
    for (int i = 0; i < 6; ++i)
        *fields[i] = int(sqlite3_column_double(*sums, i));
    course.Text(1, account);
    sqlite3_bind_int(*course, 2, MaxCoursePoints);
    while ((rc = sqlite3_step(*course)) == SQLITE_ROW)
        player.Course.push_back({ColumnText(*course, 0), sqlite3_column_int64(*course, 1),
                                 sqlite3_column_double(*course, 2)});
    return rc == SQLITE_DONE || Failed(db, error);
}
