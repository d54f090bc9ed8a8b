/*
 * Keeps the ratings of accounts up to date as games are kept, and reads them back for a list of
 * the best and for one player. PgRateGame runs on the caller's connection inside the transaction
 * that keeps the game, after its player rows are written, and leaves commit and rollback to that
 * caller. It writes two tables: the current rating with running totals, and a course with one row
 * for an account and a game. The two readers open connections of their own, so they see a game's
 * rating after its commit.
 */
#include "server/PgRatings.h"

#include "server/PgTableStore.h"
#include "server/RatedGame.h"

#include <cstdio>

namespace {

// A rating as text that reads back as the same double.
std::string Exact(double value) {
    // 17 significant digits are enough to tell any two doubles apart: 0.1 is written as
    // 0.10000000000000001. The longest such text has 24 characters, well within the buffer.
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

} // namespace

bool PgRateGame(TPgConnection& db, const TPlayedGame& game, const std::string& id, int64_t endedMs,
                std::string& error) {
    TPgResult seats = db.Query("SELECT seat, account FROM voru.game_players WHERE game_id = $1 "
                               "AND account IS NOT NULL",
                               {id}, error);
    if (!seats) return false;
    // Indexed by seat number, so place 0 stays unused. A seat without an account keeps an empty
    // string.
    std::array<QString, 4> accounts;
    for (int i = 0; i < PQntuples(seats.get()); ++i) {
        const long long seat = PgInteger(seats.get(), i, 0);
        if (seat >= 1 && seat <= 3)
            accounts[std::size_t(seat)] = QString::fromStdString(PgText(seats.get(), i, 1));
    }
    bool readFailed = false;
    const auto ratingOf = [&](const QString& account) {
        TPgResult r = db.Query("SELECT rating FROM voru.ratings WHERE account = $1",
                               {account.toStdString()}, error);
        if (!r) {
            readFailed = true;
            return GuestRating;
        }
        return PQntuples(r.get()) == 1 ? std::strtod(PgText(r.get(), 0, 0).c_str(), nullptr)
                                       : GuestRating;
    };
    const std::vector<TRatedSeat> rated = RateKeptGame(game, accounts, ratingOf);
    if (readFailed) return false;
    const std::string ended = std::to_string(endedMs);
    for (const TRatedSeat& r : rated) {
        const std::string account = r.Account.toStdString();
        const TSeatFigures& f = r.Figures;
        // The rating is replaced, since After was worked out from the stored one, while games and
        // deals are added up: a row with 4 games and 30 deals becomes 5 and 42 after a game of 12
        // deals. If either statement fails, KeepGame rolls back both tables along with the game.
        if (!db.Exec("INSERT INTO voru.ratings VALUES ($1, $2, $3::double precision, 1, "
                     "$4::integer, $5::bigint) ON CONFLICT (account) DO UPDATE SET "
                     "name = EXCLUDED.name, rating = EXCLUDED.rating, "
                     "games = voru.ratings.games + 1, "
                     "deals = voru.ratings.deals + EXCLUDED.deals, ended_ms = EXCLUDED.ended_ms",
                     {account, r.Name, Exact(r.After), std::to_string(f.Deals), ended}, error) ||
            !db.Exec("INSERT INTO voru.rating_course VALUES ($1, $2, $3, $4::double precision, "
                     "$5::double precision, $6, $7, $8, $9, $10, $11) ON CONFLICT DO NOTHING",
                     {account, id, ended, Exact(r.Before), Exact(r.After), std::to_string(f.Deals),
                      std::to_string(f.Taken), std::to_string(f.Solo), std::to_string(f.WonAsTaker),
                      std::to_string(f.Points), std::to_string(f.PoolUnits)},
                     error))
            return false;
    }
    return true;
}

// Players with equal ratings are listed by name. An empty table gives true and an empty list.
bool TPgTableStore::ListRatings(int limit, std::vector<TRatedPlayer>& players, QString& error) {
    players.clear();
    TPgConnection db;
    std::string why;
    TPgResult r;
    if (db.Open(Url, why))
        r = db.Query("SELECT name, rating, games, deals FROM voru.ratings "
                     "ORDER BY rating DESC, name LIMIT $1",
                     {std::to_string(limit)}, why);
    if (!r) {
        error = "PostgreSQL: cannot read the ratings: " + QString::fromStdString(why);
        return false;
    }
    for (int i = 0; i < PQntuples(r.get()); ++i)
        players.push_back({QString::fromStdString(PgText(r.get(), i, 0)),
                           std::strtod(PgText(r.get(), i, 1).c_str(), nullptr),
                           int(PgInteger(r.get(), i, 2)), int(PgInteger(r.get(), i, 3))});
    return true;
}

bool TPgTableStore::ReadRating(const QString& name, TPlayerRating& player, bool& found,
                               QString& error) {
    player = {};
    found = false;
    TPgConnection db;
    std::string why;
    const auto fail = [&] {
        error = "PostgreSQL: cannot read the rating: " + QString::fromStdString(why);
        return false;
    };
    if (!db.Open(Url, why)) return fail();
    TPgResult row = db.Query("SELECT account, name, rating, games, deals FROM voru.ratings "
                             "WHERE name = $1",
                             {name.toStdString()}, why);
    if (!row) return fail();
    // The name is matched exactly, and the table does not force names to be unique. No row, or
    // more than one, leaves found false with a true result.
    if (PQntuples(row.get()) != 1) return true;
    found = true;
    const std::string account = PgText(row.get(), 0, 0);
    player.Player = {QString::fromStdString(PgText(row.get(), 0, 1)),
                     std::strtod(PgText(row.get(), 0, 2).c_str(), nullptr),
                     int(PgInteger(row.get(), 0, 3)), int(PgInteger(row.get(), 0, 4))};
    // A sum over no rows is null, so coalesce turns it into 0. An aggregate without GROUP BY gives
    // one row even then.
    TPgResult sums = db.Query("SELECT coalesce(sum(deals), 0), coalesce(sum(taken), 0), "
                              "coalesce(sum(solo), 0), coalesce(sum(won), 0), "
                              "coalesce(sum(points), 0), coalesce(sum(pool), 0) "
                              "FROM voru.rating_course WHERE account = $1",
                              {account}, why);
    if (!sums || PQntuples(sums.get()) != 1) return fail();
    TSeatFigures& f = player.Figures;
    // The order must match the columns of the query above: column 2, sum(solo), goes to f.Solo. A
    // new figure needs its place in both, and a higher count in the loop.
    int* fields[] = {&f.Deals, &f.Taken, &f.Solo, &f.WonAsTaker, &f.Points, &f.PoolUnits};
    for (int i = 0; i < 6; ++i)
        *fields[i] = int(PgInteger(sums.get(), 0, i));
    // The inner query picks the newest points and the outer one turns them oldest first: of games
    // 1 to 5 with a limit of 3 it picks 5, 4, 3 and returns 3, 4, 5. game_id settles equal times
    // in both.
    TPgResult course = db.Query("SELECT game_id, ended_ms, after FROM (SELECT game_id, ended_ms, "
                                "after FROM voru.rating_course WHERE account = $1 ORDER BY "
                                "ended_ms DESC, game_id DESC LIMIT $2) c ORDER BY ended_ms, "
                                "game_id",
                                {account, std::to_string(MaxCoursePoints)}, why);
    if (!course) return fail();
    for (int i = 0; i < PQntuples(course.get()); ++i)
        player.Course.push_back({QString::fromStdString(PgText(course.get(), i, 0)),
                                 PgInteger(course.get(), i, 1),
                                 std::strtod(PgText(course.get(), i, 2).c_str(), nullptr)});
    return true;
}
