/*
 * Moves the record through one open of the file and holds the presence lock through another.
 */
#include "game/FileRecordStore.h"

void TFileRecordStore::Bind(const QString& name) {
    File.Assign(name);
    Presence.Assign(name);
}

void TFileRecordStore::SetLockWait(int ms) {
    File.LockTimeoutMs = ms;
    Presence.LockTimeoutMs = ms;
}

void TFileRecordStore::Read(TGameRecord& rec) {
    File.Seek(0);
    File.Read(&rec);
}

void TFileRecordStore::Write(const TGameRecord& rec) {
    File.Seek(0);
    File.Write(&rec);
}

bool TFileRecordStore::PlayerPresent(int player) const {
    // Asked through File, so this copy's own presence lock, held by Presence, is seen as well.
    return File.LockedElsewhere(PresenceByte(player), 1);
}

void TFileRecordStore::TakePresence(int player) {
    Presence.Open();
    Presence.LockRange(RecordFile::TLock::Shared, PresenceByte(player), 1);
}
