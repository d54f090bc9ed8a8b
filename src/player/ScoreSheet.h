#pragma once
// The running score sheet of one player: the totals of players 1, 2 and 3,
// then the changes of every posted game, newest first, three entries a game.

#include <QStringList>
#include <cstdint>

class TScoreSheet {
  public:
    QStringList Scores{"0", "0", "0"};

    // Posts one game: the taker's column gets takerDelta, both others
    // defenderDelta; the totals grow and the new row goes first.
    void Post(uint16_t taker, int32_t takerDelta, int32_t defenderDelta);

    int Total(int player) const { return Scores[player - 1].toInt(); }
    int GamesPosted() const { return int(Scores.size()) / 3 - 1; }
};
