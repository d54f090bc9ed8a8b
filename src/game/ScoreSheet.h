#pragma once
// The running score sheet of one copy: the totals of players 1, 2 and 3,
// then the changes of every scored game, newest first, three entries a game.
// The window draws it and the headless player prints it; both post to it
// through their seat (TSeat, Seat.h), so the two cannot drift apart.

#include <QStringList>
#include <cstdint>

class TScoreSheet {
  public:
    // Entries 0..2: the totals; then one row of three changes per game.
    QStringList Scores{"0", "0", "0"};

    // Posts one game: the taker's column gets takerDelta, both others
    // defenderDelta; the totals grow and the new row goes first.
    void Post(uint16_t taker, int32_t takerDelta, int32_t defenderDelta);

    int Total(int player) const { return Scores[player - 1].toInt(); }
    // The change of player in the row of game 1..Games() (1 the oldest).
    int Change(int game, int player) const;
    int Games() const { return int(Scores.size()) / 3 - 1; }
};
