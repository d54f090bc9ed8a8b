/*
 * Judges a record in two stages. RecordIsSound tests ranges alone, so that the numbers can serve
 * as indexes; DeadEnd takes a record that passed and asks whether the game can still move. For a
 * full table it checks the dealer and the confirmations, then puts each player's pending action to
 * MissingFor, and the first obstacle found is the answer.
 */
#include "game/RecordCheck.h"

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
    // Zero passes here, since whether a player is required depends on the pending action: Active 0
    // is sound, but with actTurn pending DeadEnd reports it.
    for (const uint16_t player : {rec.Active, rec.Dealer, rec.Leader, rec.Taker})
        if (player > MaxPlayers) return false;
    return true;
}

namespace {
bool IsPlayer(uint16_t n) {
    return n >= 1 && n <= MaxPlayers;
}

// What the pending action needs of the record for anyone to make the next
// step; empty when it has it.
QString MissingFor(TAction action, const TGameRecord& rec) {
    switch (action) {
    case actDealt:
        // Each player takes eight cards of the deal, and the talon is two.
        for (int i = 1; i <= DeckCards; ++i)
            if (rec.Deck[i] == 0) return QString("the deal has no card at position %1").arg(i);
        return {};
    case actNextChoice:
        if (!IsPlayer(rec.Active)) return QString("the choice is up to player %1").arg(rec.Active);
        return {};
    case actTaken:
        // Both fields must name the same player: Taker 2 with Active 3 is a dead end.
        if (!IsPlayer(rec.Active) || rec.Taker != rec.Active)
            return QString("the talon was taken by player %1").arg(rec.Taker);
        return {};
    case actTurn:
        if (!IsPlayer(rec.Active)) return QString("the turn is player %1's").arg(rec.Active);
        if (!IsPlayer(rec.Leader)) return QString("the trick is led by player %1").arg(rec.Leader);
        return {};
    case actTrickDone:
        if (!IsPlayer(rec.Active)) return QString("the trick was won by player %1").arg(rec.Active);
        return {};
    default:
        return {};
    }
}
} // namespace

QString DeadEnd(const TGameRecord& rec) {
    // Has to come first: a leave empties the record, so Players may be 0 without this being a dead
    // end.
    if (LeaveWasPosted(rec)) return {};
    if (rec.Players == 0) return "the record names no players, and no player left";
    if (rec.Players < MaxPlayers) return {}; // a player may still join
    if (!IsPlayer(rec.Dealer)) return QString("the dealer is player %1").arg(rec.Dealer);
    // RecordIsSound leaves this count unchecked; 3 passes, 4 is reported.
    if (rec.Confirms > MaxPlayers)
        return QString("%1 players have confirmed, and there are only three").arg(rec.Confirms);
    for (int n = 1; n <= MaxPlayers; ++n) {
        const QString missing = MissingFor(rec.Actions[n], rec);
        if (!missing.isEmpty()) return missing;
    }
    return {};
}
