#include "ScoreSheet.h"

void TScoreSheet::Post(uint16_t taker, int32_t takerDelta, int32_t defenderDelta) {
    for (int j = 1; j <= 3; ++j) {
        const int32_t change = j == taker ? takerDelta : defenderDelta;
        Scores[j - 1] = QString::number(Scores[j - 1].toInt() + change);
        Scores.insert(j + 2, QString::number(change));
    }
}

int TScoreSheet::Change(int game, int player) const {
    // The newest game's row comes first, right after the totals.
    return Scores[3 * (Games() - game + 1) + player - 1].toInt();
}
