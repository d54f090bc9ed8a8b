#pragma once
// A file of fixed-size records over POSIX calls, with the run-time library's
// error codes: every failing step raises EInOutError.
//
// Besides the plain steps it offers open-file-description locks on a byte
// range. Such a lock belongs to this one open of the file: two handles in one
// process exclude each other like two processes do, and closing the handle
// releases every lock taken through it.

#include <QString>
#include <cstddef>
#include <sys/types.h>

class RecordFile {
  public:
    // The first one makes the process ignore SIGXFSZ (see RecordFile.cpp).
    explicit RecordFile(std::size_t recordSize);
    ~RecordFile();
    RecordFile(const RecordFile&) = delete;
    RecordFile& operator=(const RecordFile&) = delete;

    void Assign(const QString& fileName); // binds the handle to a name
    const QString& FileName() const { return Name; }
    bool IsOpen() const { return Fd >= 0; }

    // Each of these closes a handle that is still open first. The name must be
    // a regular file with one name: a symbolic link is never followed, and a
    // named pipe, a device, a folder or a file with hard links by that name
    // raises ENotRegularFile.
    void Open();         // the existing file, read and write, shared with everyone
    void Create();       // created, or truncated to length 0
    void OpenOrCreate(); // the existing file as it is, or a new empty one

    void Seek(long record);  // not open: code 103
    void Read(void* record); // short read: code 100 (the bytes that arrived stay); not open: 103
    void Write(const void* record); // short write: code 101; not open: code 5
    void Close();                   // not open: code 103
    void Truncate();                // cuts the file to length 0; not open: 103
    // Closes without raising; a handle that is not open is left alone.
    void CloseQuietly() noexcept;

    // Locks on the bytes of record 0. A lock that cannot be had within
    // LockTimeoutMs raises EInOutError; not open: code 103. Taking a lock while
    // one is held converts it.
    enum class TLock { None, Shared, Exclusive };
    void LockExclusive() { LockRange(TLock::Exclusive, 0, off_t(RecordSize)); }
    void LockShared() { LockRange(TLock::Shared, 0, off_t(RecordSize)); }
    void Unlock(); // releases the lock on record 0; no-op when none is held
    void UnlockQuietly() noexcept;
    TLock Held() const { return HeldLock; }
    int LockTimeoutMs = 2000;

    // Waits for a lock of the given kind on [start, start + length), in short
    // pauses up to LockTimeoutMs. The range may lie behind the end of the
    // file: such a lock guards no data, it only tells other opens that this
    // one is there. Held() speaks of record 0 only.
    void LockRange(TLock kind, off_t start, off_t length);
    // True when another open of the file (in this process or another) holds a
    // lock on [start, start + length) that would keep an exclusive lock out.
    // The locks of this open do not count. Not open: code 103.
    bool LockedElsewhere(off_t start, off_t length) const;

  private:
    void OpenWith(int flags);
    void Raise(int err) const;
    void RequireOpen(int code) const;

    const std::size_t RecordSize;
    QString Name;
    int Fd = -1;
    off_t Position = 0;
    TLock HeldLock = TLock::None;
};
