/*
 * Names file types in words and reads a whole regular file into memory. The file is opened first
 * and its type checked on the descriptor, then read in blocks until end of file. Failures come
 * back as text in Problem with Read still false, not as exceptions.
 */
#include "platform/FileKind.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

QString FileKindText(mode_t mode) {
    if (S_ISREG(mode)) return "a regular file";
    if (S_ISLNK(mode)) return "a symbolic link";
    if (S_ISFIFO(mode)) return "a named pipe";
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a regular file";
}

TRegularFileText ReadRegularFile(const QString& fileName) {
    TRegularFileText result;
    const QByteArray path = QFile::encodeName(fileName);
    int fd;
    do {
        // O_NOCTTY keeps a terminal device from becoming the controlling terminal, and O_CLOEXEC
        // keeps the descriptor out of programs started meanwhile.
        fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        // Saved at once, because later calls may overwrite errno.
        const int err = errno;
        if (err == ENOENT)
            result.Problem = "the file is missing";
        else
            result.Problem =
                QString("it cannot be opened: %1").arg(QString::fromLocal8Bit(strerror(err)));
        return result;
    }
    struct stat st {};
    if (::fstat(fd, &st) < 0 || !S_ISREG(st.st_mode)) {
        result.Problem = QString("it is %1, not a regular file").arg(FileKindText(st.st_mode));
        ::close(fd);
        return result;
    }
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            result.Problem =
                QString("it cannot be read: %1").arg(QString::fromLocal8Bit(strerror(errno)));
            // Drops the blocks already read, so a failed result carries no partial file.
            result.Bytes.clear();
            ::close(fd);
            return result;
        }
        if (n == 0) break;
        result.Bytes.append(buffer, n);
    }
    ::close(fd);
    // Set only after end of file was reached; an empty file also counts as read, with empty Bytes.
    result.Read = true;
    return result;
}
