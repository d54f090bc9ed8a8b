#pragma once
// A file of fixed-size records over POSIX calls, with the run-time library's
// error codes: every failing step raises EInOutError.

#include <QString>
#include <cstddef>

class RecordFile {
public:
    explicit RecordFile(std::size_t recordSize) : RecordSize(recordSize) {}
    ~RecordFile();
    RecordFile(const RecordFile&) = delete;
    RecordFile& operator=(const RecordFile&) = delete;

    void Assign(const QString& fileName); // binds the handle to a name
    const QString& FileName() const { return Name; }
    bool IsOpen() const { return Fd >= 0; }

    void Open();   // existing file, read and write, shared; closes a handle still open first
    void Create(); // created or truncated to length 0; closes a handle still open first
    void Seek(long record);
    void Read(void* record);        // short read: code 100
    void Write(const void* record); // short write: code 101; not open: code 5
    void Close();                   // not open: code 103

    // Open-file-description locks on the record's bytes, waiting at most
    // LockTimeoutMs; a lock that cannot be had raises EInOutError.
    void LockExclusive();
    void LockShared();
    void Unlock();
    int LockTimeoutMs = 2000;

    int Handle() const { return Fd; }

private:
    const std::size_t RecordSize;
    QString Name;
    int Fd = -1;
    long Position = 0;
};
