// The card rules as the game component applies them: the follow rule for the
// trick on the table, and the settling of a closed trick into the record.
// What the rules decide lives in the rules library.

#include "game/Voru.h"

namespace {

template <typename T> TArray<T, 1, 52> FromTable(const std::array<T, MaxCardCode + 1>& table) {
    TArray<T, 1, 52> array{};
    for (int code = 1; code <= 52; ++code)
        array[code] = table[code];
    return array;
}

TTrickCards TrickCardsOf(const TArray<uint16_t, 0, 3>& trick) {
    return {0, trick[1], trick[2], trick[3]};
}

} // namespace

const TArray<bool, 1, 52> TrumpSet = FromTable(TrumpTable);
const TArray<uint16_t, 1, 52> CardStrength = FromTable(StrengthTable);
const TArray<uint16_t, 1, 52> CardPoints = FromTable(PointsTable);

void TVoru::CloseTrick() {
    const TTrickSettlement s = SettleTrick(TrickCardsOf(Known.Trick), Known.Leader, Known.Taker,
                                           Known.Pool, Rec.Solo != 0);
    Known.TakerPoints = uint16_t(Known.TakerPoints + s.TakerGain);
    // Below zero the field wraps: read it through SignedDefenderPoints.
    Known.DefenderPoints = uint16_t(Known.DefenderPoints + s.DefenderGain);
    if (s.PoolUsed) Known.Pool -= 1;
    if (s.TakerTrick) Rec.TakerTrick = 1;
    if (s.DefenderTrick) Rec.DefenderTrick = 1;
    Known.Trick[0] = s.Points;
    Known.Leader = uint16_t(s.Winner);
    Known.Active = uint16_t(s.Winner);
    // The trick waits for the OK of every copy, none counted yet.
    Rec.Confirms = uint16_t(FlowAtFinishedTrick(false).OksCounted());

    Rec.Trick[0] = Known.Trick[0];
    Rec.TakerPoints = Known.TakerPoints;
    Rec.DefenderPoints = Known.DefenderPoints;
    Rec.Pool = Known.Pool;
    Rec.Leader = Known.Leader;
    Rec.Active = Known.Active;
    Post(actTrickDone);
}
