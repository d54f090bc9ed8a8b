#include "ai/CompactDeal.h"

#include "rules/Score.h"

namespace {

// The score table by taker points (0..255), flags and solo, filled once
// from the rules library so the search never branches on its rows.
struct TScoreCache {
    std::array<int8_t, 2 * 4 * 256> Taker{};
    TScoreCache() {
        for (int solo = 0; solo < 2; ++solo)
            for (int flags = 0; flags < 4; ++flags)
                for (int points = 0; points < 256; ++points)
                    Taker[(solo * 4 + flags) * 256 + points] = int8_t(
                        ScoreFor(WorkingValue(points, flags & 1, flags & 2), solo != 0).Taker);
    }
};

const TScoreCache ScoreCache;

} // namespace

int TCompactDeal::ScoreOf(int takerPoints, bool takerTrick, bool defenderTrick, bool solo) {
    const int flags = (takerTrick ? 1 : 0) | (defenderTrick ? 2 : 0);
    const int points = takerPoints < 0 ? 0 : takerPoints > 255 ? 255 : takerPoints;
    return ScoreCache.Taker[((solo ? 1 : 0) * 4 + flags) * 256 + points];
}
