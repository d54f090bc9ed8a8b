#include "SqliteRatings.h"

#include "RatedGame.h"

#include <sqlite3.h>

namespace {

// A statement that finalizes itself, so every early return is clean.
class TStatement {
  public:
    TStatement(sqlite3* db, const char* sql) {
        if (sqlite3_prepare_v2(db, sql, -1, &S, nullptr) != SQLITE_OK) S = nullptr;
    }
    ~TStatement() { sqlite3_finalize(S); }
    TStatement(const TStatement&) = delete;
    TStatement& operator=(const TStatement&) = delete;
    bool Ok() const { return S != nullptr; }
    sqlite3_stmt* operator*() const { return S; }
    void Text(int index, const QByteArray& utf8) {
        sqlite3_bind_text(S, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
    }

  private:
    sqlite3_stmt* S = nullptr;
};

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
    TStatement put(db, "INSERT INTO ratings VALUES(?1, ?2, ?3, 1, ?4, ?5) ON CONFLICT(account)"
                       " DO UPDATE SET name = excluded.name, rating = excluded.rating,"
                       " games = games + 1, deals = deals + excluded.deals,"
                       " ended_ms = excluded.ended_ms");
    TStatement course(db, "INSERT OR IGNORE INTO rating_course VALUES(?1, ?2, ?3, ?4, ?5, ?6,"
                          " ?7, ?8, ?9, ?10, ?11)");
    if (!seats.Ok() || !rating.Ok() || !put.Ok() || !course.Ok()) return Failed(db, error);
    seats.Text(1, id);
    std::array<QString, 4> accounts;
    int rc;
    while ((rc = sqlite3_step(*seats)) == SQLITE_ROW) {
        const int seat = sqlite3_column_int(*seats, 0);
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(*seats, 1));
        if (seat >= 1 && seat <= 3 && text) accounts[std::size_t(seat)] = QString::fromUtf8(text);
    }
    if (rc != SQLITE_DONE) return Failed(db, error);
    bool readFailed = false;
    const auto ratingOf = [&](const QString& account) {
        sqlite3_reset(*rating);
        rating.Text(1, account.toUtf8());
        const int step = sqlite3_step(*rating);
        if (step == SQLITE_ROW) return sqlite3_column_double(*rating, 0);
        readFailed = readFailed || step != SQLITE_DONE;
        return GuestRating;
    };
    const std::vector<TRatedSeat> rated = RateKeptGame(game, accounts, ratingOf);
    if (readFailed) return Failed(db, error);
    for (const TRatedSeat& r : rated) {
        const QByteArray account = r.Account.toUtf8();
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
        for (int value : {f.Deals, f.Taken, f.Solo, f.WonAsTaker, f.Points, f.PoolUnits})
            sqlite3_bind_int(*course, column++, value);
        if (sqlite3_step(*course) != SQLITE_DONE) return Failed(db, error);
    }
    return true;
}

bool SqliteForgetRating(sqlite3* db, const QByteArray& account, QString& error) {
    for (const char* sql : {"DELETE FROM ratings WHERE account = ?1",
                            "DELETE FROM rating_course WHERE account = ?1"}) {
        TStatement q(db, sql);
        if (!q.Ok()) return Failed(db, error);
        q.Text(1, account);
        if (sqlite3_step(*q) != SQLITE_DONE) return Failed(db, error);
    }
    return true;
}
