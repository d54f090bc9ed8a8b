#include "rules/Score.h"

int WorkingValue(int takerPoints, bool takerTrick, bool defenderTrick) {
    int value = takerPoints;
    if (!takerTrick) value = 500;
    // Tested second, so it wins when neither side won a trick with points.
    if (!defenderTrick) value = 200;
    return value;
}

TScoreChange ScoreFor(int workingValue, bool solo) {
    struct Row {
        int taker, defender, soloTaker, soloDefender;
    };
    static constexpr Row Lost30 = {-6, 3, -12, 6};
    static constexpr Row Lost60 = {-4, 2, -10, 5};
    static constexpr Row Won90 = {2, -1, 8, -4};
    static constexpr Row Won121 = {4, -2, 10, -5};
    static constexpr Row NoDefenderTrick = {6, -3, 12, -6};
    static constexpr Row NoTakerTrick = {-8, 4, -14, 7};

    const Row* row;
    if (workingValue == 500)
        row = &NoTakerTrick;
    else if (workingValue == 200)
        row = &NoDefenderTrick;
    else if (workingValue <= 30)
        row = &Lost30;
    else if (workingValue <= 60)
        row = &Lost60;
    else if (workingValue <= 90)
        row = &Won90;
    else
        // 91 to 121, and above: only the pool rule's extra points lift a
        // taker past 121, and such a taker has won all the more.
        row = &Won121;
    return solo ? TScoreChange{row->soloTaker, row->soloDefender}
                : TScoreChange{row->taker, row->defender};
}

void ScoreFor(int workingValue, bool solo, int32_t& takerDelta, int32_t& defenderDelta) {
    const TScoreChange change = ScoreFor(workingValue, solo);
    takerDelta = change.Taker;
    defenderDelta = change.Defender;
}
