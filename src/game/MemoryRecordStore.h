#pragma once
// A record kept in memory and shared by the copies of one process: a store
// for tests that play several TVoru against each other without a file. It
// models what the file gives them: one record that may be missing or short,
// an exclusive or shared lock per handle, and each player's presence held by
// a handle of its own. Everything runs on one thread, so a lock held by
// another handle is never waited for: the step fails at once with code 11,
// as the file does once its wait is over.

#include "game/RecordStore.h"

#include <QByteArray>
#include <map>
#include <memory>

// What the copies share.
struct TMemoryRecord {
    bool Exists = false;
    QByteArray Bytes;              // shorter than a record while none is written
    std::map<int, bool> Locks;     // handle -> exclusive
    std::multimap<int, int> Shown; // player -> handle that shows it present
    int NextHandle = 1;
};

class TMemoryRecordStore : public TRecordStore {
  public:
    explicit TMemoryRecordStore(std::shared_ptr<TMemoryRecord> record);
    ~TMemoryRecordStore() override;

    void Bind(const QString&) override { CloseQuietly(); }
    void SetLockWait(int) override {}
    void Open() override;
    void OpenOrCreate() override;
    bool IsOpen() const override { return Handle != 0; }
    void Close() override;
    void CloseQuietly() noexcept override;
    void Truncate() override;
    void Read(TGameRecord& rec) override;
    void Write(const TGameRecord& rec) override;
    void LockExclusive() override { Lock(true); }
    void LockShared() override { Lock(false); }
    void UnlockQuietly() noexcept override;
    bool HoldsExclusive() const override;
    bool PlayerPresent(int player) const override;
    void TakePresence(int player) override;
    void DropPresence() noexcept override;

  private:
    void Require(int code) const;
    void Lock(bool exclusive);

    std::shared_ptr<TMemoryRecord> Shared;
    int Handle = 0;         // 0: closed
    int PresenceHandle = 0; // 0: no presence shown
};
