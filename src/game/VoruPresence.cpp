// Presence: how the copies notice that one of them has gone without leaving
// (killed, crashed, its machine switched off), so that no game is left with a
// player who will never move again and no file stays full for ever.
//
// Each joined copy shows its player present through the record store: in the
// game file, a shared lock on byte PresenceByte(n) behind the record, held
// through a second open kept while it is joined (TFileRecordStore). The
// system releases that lock when the process ends, however it ends. A look at
// another player's presence tells whether that player's copy still runs.

#include "game/Voru.h"

#include <QTimer>

bool TVoru::PlayerPresent(int player) const {
    return Store->PlayerPresent(player);
}

void TVoru::TakePresence() {
    Store->TakePresence(Number);
}

void TVoru::DropPresence() noexcept {
    Store->DropPresence();
}

bool TVoru::NobodyPresent(int players) const {
    for (int n = 1; n <= players; ++n)
        if (PlayerPresent(n)) return false;
    return true;
}

void TVoru::Abandon() {
    LetGo();
}

// A record of a running game that names this copy: players joined, no leave
// written yet.
bool TVoru::PlaysIn(const TGameRecord& rec) const {
    if (!Joined || Number == 0 || rec.Players == 0 || Number > rec.Players) return false;
    return !LeaveWasPosted(rec);
}

// The first player named in the record, other than this copy, whose lock is
// gone; 0 when all are there.
int TVoru::FirstAbsent(const TGameRecord& rec) const {
    for (int n = 1; n <= rec.Players; ++n)
        if (n != Number && !PlayerPresent(n)) return n;
    return 0;
}

// The own lock lives on the file that was joined. When the file has been
// replaced since, the record handle sees no lock on the own byte: the copy
// takes it again on the new file and, for a grace period, judges nobody,
// because the other copies' locks are still on the old file until each of
// them has looked too. False when the lock had to move.
bool TVoru::PresenceFollowsFile(TClock::time_point now) {
    if (PlayerPresent(Number)) return true;
    TakePresence();
    GraceUntil = now + std::chrono::milliseconds(PresenceGrace);
    return false;
}

void TVoru::CheckPresenceWhenDue() {
    // The idle tick's only extra cost: one look at the clock.
    const TClock::time_point now = TClock::now();
    if (now - LastPresenceCheck < std::chrono::milliseconds(PresenceInterval)) return;
    LastPresenceCheck = now;
    CheckPresence(now);
}

void TVoru::CheckPresence(TClock::time_point now) {
    // A first look without the record lock, on the record of the last tick:
    // nearly always everybody is there, and that costs a few fcntl calls.
    if (!PlaysIn(Rec)) return;
    if (!PresenceFollowsFile(now)) return;
    if (now < GraceUntil) return;
    ++PresenceLooks;
    if (FirstAbsent(Rec) == 0) return;

    // Someone seems gone. Judge again under the exclusive lock, on a fresh
    // read: a copy that is joining holds its presence lock before the record
    // names it, and a copy that is leaving writes its leave before it lets
    // go, so under the lock the record and the locks agree. Two copies that
    // both saw the loss write the leave once: the second finds it written.
    TRecordUpdate update(*this);
    if (!ReadSoundRecord()) return;
    if (!PlaysIn(Rec)) return;
    if (!PresenceFollowsFile(now)) return;
    const int gone = FirstAbsent(Rec);
    if (gone == 0) return;
    // The leave that the vanished copy's destructor would have written.
    PostLeave(gone, Rec);
}
