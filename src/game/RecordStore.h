#pragma once
// Where the record of a game lives, apart from the game: the shared file with
// its locks and presence (TFileRecordStore), or a record in memory shared by
// the copies of one process (TMemoryRecordStore, for tests). TVoru reaches
// its record through this interface only, so another store takes no change
// of the deal.
//
// A store is one copy's handle on the record: opening and closing it, reading
// and writing the whole record, a lock on the record that keeps the other
// copies out (exclusive) or their writes out (shared), and the presence of
// the players. Every failure raises EInOutError with the run-time codes, as
// the file does.

#include "game/GameRecord.h"

#include <QString>

class TRecordStore {
  public:
    virtual ~TRecordStore() = default;

    // Names the record (the path of the file); closes what is open.
    virtual void Bind(const QString& name) = 0;
    // How long a lock is waited for before the step fails, in ms.
    virtual void SetLockWait(int ms) = 0;

    virtual void Open() = 0;         // the existing record; 2 when there is none
    virtual void OpenOrCreate() = 0; // the existing record as it is, or an empty one
    virtual bool IsOpen() const = 0;
    virtual void Close() = 0; // not open: code 103; drops the record lock
    virtual void CloseQuietly() noexcept = 0;
    virtual void Truncate() = 0; // empties the record; not open: 103

    // The whole record. Read: fewer bytes than a record, code 100 (the bytes
    // that did arrive are in `rec`); not open: 103. Write: not open: 5.
    virtual void Read(TGameRecord& rec) = 0;
    virtual void Write(const TGameRecord& rec) = 0;

    virtual void LockExclusive() = 0;
    virtual void LockShared() = 0;
    virtual void UnlockQuietly() noexcept = 0;
    virtual bool HoldsExclusive() const = 0;

    // Whether some other handle than this one's record handle (the own
    // presence included) shows player n present. Not open: 103.
    virtual bool PlayerPresent(int player) const = 0;
    // Shows player n present for as long as the handle lives or until
    // DropPresence, through a handle of its own that Close leaves alone.
    virtual void TakePresence(int player) = 0;
    virtual void DropPresence() noexcept = 0;
};
