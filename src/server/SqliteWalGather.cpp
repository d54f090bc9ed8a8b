/*
 * Stands between SQLite and the system's file layer and holds back the writes to a write-ahead log
 * so that they can go out together. SqliteWalGatherVfs finds the system VFS and registers one that
 * forwards to it; Open gives a WAL file, and no other, the methods in WalMethods. From then on
 * Write collects bytes in the file's TGathered and Flush moves them to the real file. Calls that
 * depend on the file's content or length flush first, so SQLite sees it as if nothing had been
 * held back; locks and shared memory pass straight through.
 */
#include "server/SqliteWalGather.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <sqlite3.h>
#include <vector>

namespace {

// A frame's header; its bytes 4 to 7 hold the database's size in pages
// after the commit for the frame that commits, and 0 for any other.
constexpr int FrameHeaderBytes = 24;
// What is gathered at most before it is written anyway.
constexpr sqlite3_int64 MaxGathered = 1 << 20;
constexpr std::size_t MaxWrite = 64 * 1024;

// Set before Vfs is registered, so every call that arrives through Vfs finds it filled in. It is
// passed on in place of the VFS pointer SQLite gives, as a VFS may keep data of its own in that
// struct.
sqlite3_vfs* System = nullptr;

// One unbroken run of bytes not yet in the file. Start is the file offset of Bytes[0] and means
// something only while Bytes is not empty.
struct TGathered {
    std::vector<char> Bytes;
    sqlite3_int64 Start = 0;
    // The header of a commit's last frame is gathered and its page is still to come.
    bool CommitDue = false;
};

// A WAL file: the system's file right after it, in the memory SQLite gives
// (the VFS asks for room for both).
struct TWalFile {
    // Must stay the first member: SQLite holds a pointer to it, and the methods cast that back to
    // TWalFile.
    sqlite3_file Base;
    sqlite3_file* Real;
    // Owned: made by Open once the system's open has succeeded, deleted by Close.
    TGathered* Gathered;
};

sqlite3_file* RealOf(sqlite3_file* file) {
    return reinterpret_cast<TWalFile*>(file)->Real;
}

// Writes the run in pieces: 150000 bytes go out as 65536, 65536 and 18928. It stops at the first
// piece that fails and empties the buffer even then, so the error goes to the call that caused the
// flush and the bytes are not tried again. With nothing gathered it makes no system call and
// returns SQLITE_OK.
int Flush(sqlite3_file* file) {
    TWalFile& f = *reinterpret_cast<TWalFile*>(file);
    TGathered& g = *f.Gathered;
    g.CommitDue = false;
    int rc = SQLITE_OK;
    // The system VFS writes less than 128 KiB a call.
    for (std::size_t at = 0; rc == SQLITE_OK && at < g.Bytes.size(); at += MaxWrite) {
        const std::size_t size = std::min(MaxWrite, g.Bytes.size() - at);
        rc = f.Real->pMethods->xWrite(f.Real, g.Bytes.data() + at, int(size),
                                      g.Start + sqlite3_int64(at));
    }
    g.Bytes.clear();
    return rc;
}

// The real file is closed and the buffer freed even when the last flush fails; the flush's error
// is then the one returned, as it came first.
int Close(sqlite3_file* file) {
    TWalFile& f = *reinterpret_cast<TWalFile*>(file);
    const int flushed = Flush(file);
    const int closed = f.Real->pMethods->xClose(f.Real);
    delete f.Gathered;
    f.Gathered = nullptr;
    return flushed != SQLITE_OK ? flushed : closed;
}

// The range asked for may still be in memory, where the system's read would not find it.
int Read(sqlite3_file* file, void* data, int amount, sqlite3_int64 offset) {
    if (const int rc = Flush(file); rc != SQLITE_OK) return rc;
    return RealOf(file)->pMethods->xRead(RealOf(file), data, amount, offset);
}

int Write(sqlite3_file* file, const void* data, int amount, sqlite3_int64 offset) {
    TGathered& g = *reinterpret_cast<TWalFile*>(file)->Gathered;
    const auto* bytes = static_cast<const char*>(data);
    const sqlite3_int64 end = g.Start + sqlite3_int64(g.Bytes.size());
    // A write joins the run if it starts inside it or right at its end and the run stays within 1
    // MiB. With Start 0 and 4152 bytes gathered, a header of 24 bytes at offset 4152 joins and
    // makes 4176; one at offset 5000 would leave a gap, so the run is flushed and a new one starts
    // there.
    if (!g.Bytes.empty() && offset >= g.Start && offset <= end &&
        offset + amount <= g.Start + MaxGathered) {
        // Next to what is gathered, or over part of it.
        const std::size_t at = std::size_t(offset - g.Start);
        // Grows only when the write passes the end; one that lies wholly inside the run replaces
        // bytes and keeps the length.
        if (at + std::size_t(amount) > g.Bytes.size()) g.Bytes.resize(at + std::size_t(amount));
        std::memcpy(g.Bytes.data() + at, bytes, std::size_t(amount));
    } else {
        if (const int rc = Flush(file); rc != SQLITE_OK) return rc;
        // As large as a whole buffer, so gathering gains nothing. The flush above has already put
        // the earlier bytes in the file, which keeps the order of writes.
        if (amount >= MaxGathered)
            return RealOf(file)->pMethods->xWrite(RealOf(file), data, amount, offset);
        g.Start = offset;
        g.Bytes.assign(bytes, bytes + amount);
    }
    // A frame header is known by its size alone: the log's own header has 32 bytes and a page at
    // least 512, so neither is mistaken for one.
    if (amount == FrameHeaderBytes) {
        // Only zero or not matters, so the byte order need not be known: a database of 10 pages
        // gives 0, 0, 0, 10 and marks a commit. The flush waits for the page, which SQLite writes
        // next.
        g.CommitDue = (bytes[4] | bytes[5] | bytes[6] | bytes[7]) != 0;
        return SQLITE_OK;
    }
    // The commit's last frame is complete: the commit goes to the file now.
    return g.CommitDue ? Flush(file) : SQLITE_OK;
}

// Flushed before the cut: bytes written after it could make the file longer again.
int Truncate(sqlite3_file* file, sqlite3_int64 size) {
    if (const int rc = Flush(file); rc != SQLITE_OK) return rc;
    return RealOf(file)->pMethods->xTruncate(RealOf(file), size);
}

// A sync covers only what the system has been given, so gathered bytes must go first or they would
// not be made durable.
int Sync(sqlite3_file* file, int flags) {
    if (const int rc = Flush(file); rc != SQLITE_OK) return rc;
    return RealOf(file)->pMethods->xSync(RealOf(file), flags);
}

int FileSize(sqlite3_file* file, sqlite3_int64* size) {
    if (const int rc = Flush(file); rc != SQLITE_OK) return rc;
    return RealOf(file)->pMethods->xFileSize(RealOf(file), size);
}

int Lock(sqlite3_file* file, int level) {
    return RealOf(file)->pMethods->xLock(RealOf(file), level);
}

int Unlock(sqlite3_file* file, int level) {
    return RealOf(file)->pMethods->xUnlock(RealOf(file), level);
}

int CheckReservedLock(sqlite3_file* file, int* out) {
    return RealOf(file)->pMethods->xCheckReservedLock(RealOf(file), out);
}

// An operation may concern the file's content or size, so it gets the file with nothing held back.
int FileControl(sqlite3_file* file, int op, void* arg) {
    if (const int rc = Flush(file); rc != SQLITE_OK) return rc;
    return RealOf(file)->pMethods->xFileControl(RealOf(file), op, arg);
}

int SectorSize(sqlite3_file* file) {
    return RealOf(file)->pMethods->xSectorSize(RealOf(file));
}

int DeviceCharacteristics(sqlite3_file* file) {
    return RealOf(file)->pMethods->xDeviceCharacteristics(RealOf(file));
}

int ShmMap(sqlite3_file* file, int region, int size, int extend, void volatile** out) {
    return RealOf(file)->pMethods->xShmMap(RealOf(file), region, size, extend, out);
}

int ShmLock(sqlite3_file* file, int offset, int n, int flags) {
    return RealOf(file)->pMethods->xShmLock(RealOf(file), offset, n, flags);
}

void ShmBarrier(sqlite3_file* file) {
    RealOf(file)->pMethods->xShmBarrier(RealOf(file));
}

int ShmUnmap(sqlite3_file* file, int deleteFlag) {
    return RealOf(file)->pMethods->xShmUnmap(RealOf(file), deleteFlag);
}

// A mapping shows the file itself and not the buffer, hence the flush. The null set first tells
// SQLite to fall back on xRead.
int Fetch(sqlite3_file* file, sqlite3_int64 offset, int amount, void** out) {
    *out = nullptr;
    if (const int rc = Flush(file); rc != SQLITE_OK) return rc;
    return RealOf(file)->pMethods->xFetch(RealOf(file), offset, amount, out);
}

int Unfetch(sqlite3_file* file, sqlite3_int64 offset, void* at) {
    return RealOf(file)->pMethods->xUnfetch(RealOf(file), offset, at);
}

// Filled by position, so the order must be that of sqlite3_io_methods. The 3 promises SQLite the
// shared memory methods, which WAL needs, and the two for mapping.
const sqlite3_io_methods WalMethods = {3,
                                       Close,
                                       Read,
                                       Write,
                                       Truncate,
                                       Sync,
                                       FileSize,
                                       Lock,
                                       Unlock,
                                       CheckReservedLock,
                                       FileControl,
                                       SectorSize,
                                       DeviceCharacteristics,
                                       ShmMap,
                                       ShmLock,
                                       ShmBarrier,
                                       ShmUnmap,
                                       Fetch,
                                       Unfetch};

int Open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags) {
    if (!(flags & SQLITE_OPEN_WAL))
        // Any other file is the system's own, in the same memory.
        return System->xOpen(System, name, file, flags, outFlags);
    TWalFile& f = *reinterpret_cast<TWalFile*>(file);
    // SQLite calls xClose after a failed open if the methods are set. Null until everything is
    // ready keeps Close from running without a Gathered.
    f.Base.pMethods = nullptr;
    f.Real = reinterpret_cast<sqlite3_file*>(&f + 1);
    const int rc = System->xOpen(System, name, f.Real, flags, outFlags);
    if (rc != SQLITE_OK) return rc;
    // The system's methods this one calls (version 3: with shared memory
    // and mapping).
    if (!f.Real->pMethods || f.Real->pMethods->iVersion < 3) {
        if (f.Real->pMethods) f.Real->pMethods->xClose(f.Real);
        return SQLITE_CANTOPEN;
    }
    f.Gathered = new TGathered;
    f.Base.pMethods = &WalMethods;
    return SQLITE_OK;
}

int Delete(sqlite3_vfs*, const char* name, int syncDir) {
    return System->xDelete(System, name, syncDir);
}

int Access(sqlite3_vfs*, const char* name, int flags, int* out) {
    return System->xAccess(System, name, flags, out);
}

int FullPathname(sqlite3_vfs*, const char* name, int size, char* out) {
    return System->xFullPathname(System, name, size, out);
}

void* DlOpen(sqlite3_vfs*, const char* name) {
    return System->xDlOpen(System, name);
}

void DlError(sqlite3_vfs*, int size, char* out) {
    System->xDlError(System, size, out);
}

void (*DlSym(sqlite3_vfs*, void* handle, const char* symbol))(void) {
    return System->xDlSym(System, handle, symbol);
}

void DlClose(sqlite3_vfs*, void* handle) {
    System->xDlClose(System, handle);
}

int Randomness(sqlite3_vfs*, int size, char* out) {
    return System->xRandomness(System, size, out);
}

int Sleep(sqlite3_vfs*, int us) {
    return System->xSleep(System, us);
}

int CurrentTime(sqlite3_vfs*, double* out) {
    return System->xCurrentTime(System, out);
}

int LastError(sqlite3_vfs*, int size, char* out) {
    return System->xGetLastError(System, size, out);
}

int CurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* out) {
    return System->xCurrentTimeInt64(System, out);
}

// SQLite keeps the pointer it is given at registration, so this must live as long as the program.
sqlite3_vfs Vfs;

} // namespace

// Threads that arrive together wait for the one registration. Its outcome is kept: after a failure
// every later call returns null too, without another try.
const char* SqliteWalGatherVfs() {
    static std::once_flag once;
    static bool registered = false;
    std::call_once(once, [] {
        System = sqlite3_vfs_find(nullptr);
        // xCurrentTimeInt64, forwarded below, exists only from version 2 on.
        if (!System || System->iVersion < 2) return;
        Vfs = sqlite3_vfs{};
        Vfs.iVersion = 2;
        // SQLite allocates this much for each file, which is what lets Open put the system's file
        // right behind TWalFile.
        Vfs.szOsFile = int(sizeof(TWalFile)) + System->szOsFile;
        Vfs.mxPathname = System->mxPathname;
        Vfs.zName = "voru-wal-gather";
        Vfs.xOpen = Open;
        Vfs.xDelete = Delete;
        Vfs.xAccess = Access;
        Vfs.xFullPathname = FullPathname;
        Vfs.xDlOpen = DlOpen;
        Vfs.xDlError = DlError;
        Vfs.xDlSym = DlSym;
        Vfs.xDlClose = DlClose;
        Vfs.xRandomness = Randomness;
        Vfs.xSleep = Sleep;
        Vfs.xCurrentTime = CurrentTime;
        Vfs.xGetLastError = LastError;
        Vfs.xCurrentTimeInt64 = CurrentTimeInt64;
        // The 0 leaves the default VFS as it is: only a connection that names this one uses it.
        registered = sqlite3_vfs_register(&Vfs, 0) == SQLITE_OK;
    });
    return registered ? Vfs.zName : nullptr;
}
