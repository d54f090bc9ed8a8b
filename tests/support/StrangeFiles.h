#pragma once
// Things other than a regular file that anyone who may write a shared folder
// can put there under the name of a file the game opens.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

enum class TStrange { LinkToFile, DanglingLink, Pipe, Folder, Device };

struct TStrangeCase {
    const char* What;
    TStrange Kind;
    QString KindText; // as the game names it
};

inline const TStrangeCase StrangeCases[] = {
    {"a link to a file outside the folder", TStrange::LinkToFile, "a symbolic link"},
    {"a link that leads nowhere", TStrange::DanglingLink, "a symbolic link"},
    {"a named pipe", TStrange::Pipe, "a named pipe"},
    {"a folder", TStrange::Folder, "a folder"},
    {"a device", TStrange::Device, "a device"},
};

// Makes `path` into the thing; a link points at `outside`. False when this
// machine does not let the test make it (a device needs the right to mknod).
inline bool MakeStrange(TStrange kind, const QString& path, const QString& outside) {
    const QByteArray name = QFile::encodeName(path);
    switch (kind) {
    case TStrange::LinkToFile:
    case TStrange::DanglingLink:
        return ::symlink(QFile::encodeName(outside).constData(), name.constData()) == 0;
    case TStrange::Pipe:
        return ::mkfifo(name.constData(), 0666) == 0;
    case TStrange::Folder:
        return QDir().mkdir(path);
    case TStrange::Device:
        // The same device as /dev/null: opening it has no effect.
        return ::mknod(name.constData(), S_IFCHR | 0666, makedev(1, 3)) == 0;
    }
    return false;
}

// The kind of a name itself, links not followed: a test sees that the name
// is still what it put there.
inline mode_t KindOf(const QString& path) {
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0) return 0;
    return st.st_mode & S_IFMT;
}
