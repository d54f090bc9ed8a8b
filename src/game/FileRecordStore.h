#pragma once
// The record in the shared file "Voru.rec": the file of fixed-size records
// with its open-file-description locks, and presence as a shared lock on the
// player's byte behind the record, held through a second open of the file
// (see docs/game-file.md).

#include "game/RecordStore.h"
#include "platform/RecordFile.h"

class TFileRecordStore : public TRecordStore {
  public:
    // The byte whose shared lock shows player n present.
    static constexpr off_t PresenceByte(int player) { return 199 + player; }

    void Bind(const QString& name) override;
    void SetLockWait(int ms) override;
    void Open() override { File.Open(); }
    void OpenOrCreate() override { File.OpenOrCreate(); }
    bool IsOpen() const override { return File.IsOpen(); }
    void Close() override { File.Close(); }
    void CloseQuietly() noexcept override { File.CloseQuietly(); }
    void Truncate() override { File.Truncate(); }
    void Read(TGameRecord& rec) override;
    void Write(const TGameRecord& rec) override;
    void LockExclusive() override { File.LockExclusive(); }
    void LockShared() override { File.LockShared(); }
    void UnlockQuietly() noexcept override { File.UnlockQuietly(); }
    bool HoldsExclusive() const override { return File.Held() == RecordFile::TLock::Exclusive; }
    bool PlayerPresent(int player) const override;
    void TakePresence(int player) override;
    void DropPresence() noexcept override { Presence.CloseQuietly(); }

  private:
    RecordFile File{GameRecordSize};
    // Kept open while joined: it carries the presence lock, which the record
    // handle cannot, since every read and write closes that.
    RecordFile Presence{GameRecordSize};
};
