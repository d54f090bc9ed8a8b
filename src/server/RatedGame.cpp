/*
 * Works out which seats of a kept game count for an account, and returns those seats with their
 * ratings before and after. The game must yield its figures and hold at least one row, or the
 * result is empty.
 */
#include "server/RatedGame.h"

std::vector<TRatedSeat> RateKeptGame(const TPlayedGame& game,
                                     const std::array<QString, 4>& accounts,
                                     const std::function<double(const QString&)>& ratingOf) {
    std::array<double, 4> before{};
    std::array<bool, 4> rated{};
    for (int s = 1; s <= 3; ++s) {
        const QString& account = accounts[std::size_t(s)];
        const std::string& level = game.Players[std::size_t(s)].Level;
        // Stays 0 for an empty account and reaches 2 when one account holds two seats, so the test
        // for exactly 1 drops both.
        int seats = 0;
        for (int o = 1; o <= 3; ++o)
            seats += !account.isEmpty() && accounts[std::size_t(o)] == account;
        rated[std::size_t(s)] = seats == 1;
        before[std::size_t(s)] = !account.isEmpty() ? ratingOf(account)
                                 : level.empty()    ? GuestRating
                                                    : LevelRating(level);
    }
    std::array<TSeatFigures, 4> figures{};
    std::string why;
    if (!FiguresOf(game, figures, why)) return {};
    if (game.Rows.empty()) return {};
    // Takes the ratings of unrated seats as well; only the loop below leaves those seats out.
    const std::array<double, 4> after = RatingsAfter(before, rated, game.Rows);
    std::vector<TRatedSeat> seats;
    for (int s = 1; s <= 3; ++s) {
        if (!rated[std::size_t(s)]) continue;
        seats.push_back({s, accounts[std::size_t(s)], game.Players[std::size_t(s)].Name,
                         before[std::size_t(s)], after[std::size_t(s)], figures[std::size_t(s)]});
    }
    return seats;
}
