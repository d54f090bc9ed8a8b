#include "PgRatings.h"

#include "RatedGame.h"

#include <cstdio>

namespace {

// A rating as text that reads back as the same double.
std::string Exact(double value) {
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
