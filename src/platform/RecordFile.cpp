#include "platform/RecordFile.h"

#include "platform/Exceptions.h"
#include "platform/FileKind.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {
// Codes of the run-time table that have no errno of their own.
constexpr int CodeReadBeyondEnd = 100;
constexpr int CodeDiskFull = 101;
constexpr int CodeNotOpen = 103;
constexpr int CodeWriteNotOpen = 5;
constexpr int CodeNegativeSeek = 131;
} // namespace

RecordFile::RecordFile(std::size_t recordSize) : RecordSize(recordSize) {
    // A write past the process's file-size limit (ulimit -f) raises SIGXFSZ,
    // which ends the program without a word. Ignored, the write fails with
    // EFBIG instead, and that is reported like any other failed write.
    static const bool signalIgnored = [] {
        std::signal(SIGXFSZ, SIG_IGN);
        return true;
    }();
    (void)signalIgnored;
}

RecordFile::~RecordFile() {
    CloseQuietly();
}

void RecordFile::Assign(const QString& fileName) {
    CloseQuietly();
    Name = fileName;
}

void RecordFile::Raise(int err) const {
    throw EInOutError(EInOutError::CodeForErrno(err));
}

void RecordFile::RequireOpen(int code) const {
    if (Fd < 0) throw EInOutError(code);
}

namespace {
// Opens the file by its own name only: never through a symbolic link
// (O_NOFOLLOW), and only when the opened descriptor is a regular file. The
// game folder may be shared, and a link or a pipe put there under the game
// file's name must not make this copy write into another file or hang.
// A second name (a hard link) is refused the same way: through it, a write
// to the game file would change a file somewhere else that shares its data.
// O_NONBLOCK keeps the open of a named pipe or a device from waiting; it
// changes nothing for a regular file. Returns the descriptor, or -1 with
// errno set, or -1 with `kind` naming what the name stands for, or -1 with
// `links` above 1.
int OpenRegular(const QString& name, int flags, QString& kind, nlink_t& links) {
    const QByteArray path = QFile::encodeName(name);
    int fd;
    do {
        // 0666: read and write for everyone that the umask allows, so three
        // users sharing one folder can all play.
        fd = ::open(path.constData(), flags | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        // With O_NOFOLLOW, ELOOP means the name itself is a link; a folder
        // cannot be opened for writing.
        if (errno == ELOOP) kind = FileKindText(S_IFLNK);
        if (errno == EISDIR) kind = FileKindText(S_IFDIR);
        return -1;
    }
    struct stat st {};
    if (::fstat(fd, &st) < 0) {
        const int err = errno;
        ::close(fd);
        errno = err;
        return -1;
    }
    if (!S_ISREG(st.st_mode)) {
        kind = FileKindText(st.st_mode);
        ::close(fd);
        return -1;
    }
    if (st.st_nlink > 1) {
        links = st.st_nlink;
        ::close(fd);
        return -1;
    }
    return fd;
}
} // namespace

void RecordFile::OpenWith(int flags) {
    CloseQuietly();
    QString kind;
    nlink_t links = 0;
    Fd = OpenRegular(Name, flags, kind, links);
    if (Fd < 0) {
        if (!kind.isEmpty()) throw ENotRegularFile(Name, kind);
        if (links > 1) throw ENotRegularFile::HardLinked(Name, links);
        Raise(errno);
    }
    Position = 0;
}

void RecordFile::Open() {
    OpenWith(O_RDWR);
}

void RecordFile::Create() {
    OpenWith(O_RDWR | O_CREAT | O_TRUNC);
}

void RecordFile::OpenOrCreate() {
    OpenWith(O_RDWR | O_CREAT);
}

void RecordFile::Seek(long record) {
    RequireOpen(CodeNotOpen);
    if (record < 0) throw EInOutError(CodeNegativeSeek);
    Position = off_t(record) * off_t(RecordSize);
}

void RecordFile::Read(void* record) {
    RequireOpen(CodeNotOpen);
    auto* bytes = static_cast<char*>(record);
    std::size_t done = 0;
    while (done < RecordSize) {
        const ssize_t n = ::pread(Fd, bytes + done, RecordSize - done, Position + off_t(done));
        if (n < 0) {
            if (errno == EINTR) continue;
            Raise(errno);
        }
        if (n == 0) break; // end of file
        done += std::size_t(n);
    }
    if (done < RecordSize) throw EInOutError(CodeReadBeyondEnd);
    Position += off_t(RecordSize);
}

void RecordFile::Write(const void* record) {
    RequireOpen(CodeWriteNotOpen);
    const auto* bytes = static_cast<const char*>(record);
    std::size_t done = 0;
    while (done < RecordSize) {
        const ssize_t n = ::pwrite(Fd, bytes + done, RecordSize - done, Position + off_t(done));
        if (n < 0) {
            if (errno == EINTR) continue;
            Raise(errno);
        }
        if (n == 0) throw EInOutError(CodeDiskFull);
        done += std::size_t(n);
    }
    Position += off_t(RecordSize);
}

void RecordFile::Truncate() {
    RequireOpen(CodeNotOpen);
    int rc;
    do {
        rc = ::ftruncate(Fd, 0);
    } while (rc < 0 && errno == EINTR);
    if (rc < 0) Raise(errno);
}

void RecordFile::Close() {
    RequireOpen(CodeNotOpen);
    const int fd = Fd;
    Fd = -1;
    HeldLock = TLock::None; // closing the description drops its locks
    // On Linux the descriptor is gone even when close reports EINTR; only a
    // real failure (EIO on a network file) is an error worth raising.
    if (::close(fd) < 0 && errno != EINTR) Raise(errno);
}

void RecordFile::CloseQuietly() noexcept {
    if (Fd < 0) return;
    ::close(Fd);
    Fd = -1;
    HeldLock = TLock::None;
}

void RecordFile::LockRange(TLock kind, off_t start, off_t length) {
    RequireOpen(CodeNotOpen);
    struct flock fl {};
    fl.l_type = kind == TLock::Exclusive ? F_WRLCK : F_RDLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = start;
    fl.l_len = length;
    fl.l_pid = 0; // required for open-file-description locks

    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(LockTimeoutMs);
    // The other copies hold the lock for one read and one write, a few
    // microseconds: start with short pauses and grow them, so a waiting copy
    // neither spins nor sleeps far past the moment the lock comes free.
    auto pause = std::chrono::microseconds(50);
    constexpr auto longestPause = std::chrono::microseconds(2000);
    for (;;) {
        if (::fcntl(Fd, F_OFD_SETLK, &fl) == 0) {
            if (start == 0 && length == off_t(RecordSize)) HeldLock = kind;
            return;
        }
        const int err = errno;
        if (err == EINTR) continue;
        if (err != EAGAIN && err != EACCES) Raise(err);
        if (Clock::now() >= deadline) Raise(err);
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, longestPause);
    }
}

bool RecordFile::LockedElsewhere(off_t start, off_t length) const {
    RequireOpen(CodeNotOpen);
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = start;
    fl.l_len = length;
    fl.l_pid = 0;
    if (::fcntl(Fd, F_OFD_GETLK, &fl) < 0) Raise(errno);
    return fl.l_type != F_UNLCK;
}

void RecordFile::Unlock() {
    if (Fd < 0 || HeldLock == TLock::None) return;
    struct flock fl {};
    fl.l_type = F_UNLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = 0;
    fl.l_len = off_t(RecordSize);
    fl.l_pid = 0;
    HeldLock = TLock::None;
    if (::fcntl(Fd, F_OFD_SETLK, &fl) < 0) Raise(errno);
}

void RecordFile::UnlockQuietly() noexcept {
    try {
        Unlock();
    } catch (...) {
        // Unlocking a range we hold cannot fail on a local file; if it does,
        // the next close drops the lock anyway.
    }
}
