#include "RecordCheck.h"

namespace {
constexpr uint16_t MaxPlayers = 3;
} // namespace

bool RecordIsSound(const TGameRecord& rec) {
    if (rec.Players > MaxPlayers) return false;
    for (const TAction a : rec.Actions)
        if (uint8_t(a) >= ActionCount) return false;
    for (const TPlayerName& n : rec.Names)
        if (n.Length > MaxNameLength) return false;
    for (const uint16_t code : rec.Deck)
        if (code > MaxCardCode) return false;
    for (int p = 1; p <= 3; ++p)
        if (rec.Trick[p] > MaxCardCode) return false;
    for (const uint16_t player : {rec.Active, rec.Dealer, rec.Leader, rec.Taker})
        if (player > MaxPlayers) return false;
    return true;
}
