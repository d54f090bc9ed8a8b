/*
 * Turns one game's two point changes into a three-column row and adds it to the numeric totals and
 * the text alike.
 */
#include "game/ScoreSheet.h"

void TScoreSheet::Post(uint16_t taker, int32_t takerDelta, int32_t defenderDelta) {
    std::array<int32_t, 3> row{};
    for (int j = 1; j <= 3; ++j) {
        row[std::size_t(j - 1)] = j == taker ? takerDelta : defenderDelta;
        TotalOf[std::size_t(j - 1)] += row[std::size_t(j - 1)];
    }
    Rows.push_back(row);
    // The newest game's row comes first, right after the totals.
    for (int j = 1; j <= 3; ++j) {
        Scores[j - 1] = QString::number(TotalOf[std::size_t(j - 1)]);
        // Inserting at 3, 4 and 5 pushes older rows back.
        Scores.insert(j + 2, QString::number(row[std::size_t(j - 1)]));
    }
}
