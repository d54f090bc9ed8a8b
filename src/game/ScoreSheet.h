#pragma once
// The running score sheet of one copy: the totals of players 1, 2 and 3 and
// the changes of every scored game, as numbers. The window draws it and the
// headless player prints it; both post to it through their seat (TSeat,
// Seat.h), so the two cannot drift apart.

#include <QStringList>
#include <array>
#include <cstdint>
#include <vector>

class TScoreSheet {
  public:
    // Posts one game: the taker's column gets takerDelta, both others
    // defenderDelta, and the totals grow.
    void Post(uint16_t taker, int32_t takerDelta, int32_t defenderDelta);

    int Total(int player) const { return TotalOf[std::size_t(player - 1)]; }
    // The change of player in the row of game 1..Games() (1 the oldest).
    int Change(int game, int player) const {
        return Rows[std::size_t(game - 1)][std::size_t(player - 1)];
    }
    int Games() const { return int(Rows.size()); }

    // The sheet as it is drawn, in text: entries 0..2 the totals, then one
    // row of three changes per game, newest first. Kept from the numbers.
    QStringList Scores{"0", "0", "0"};

  private:
    std::array<int32_t, 3> TotalOf{};
    std::vector<std::array<int32_t, 3>> Rows; // oldest first
};
