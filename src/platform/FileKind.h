#pragma once
// What a name in a folder stands for, in words, and the reading of a file
// that may only be a regular one.
//
// A shared folder holds what anyone who may write it put there. A named pipe
// blocks whoever opens it for reading, a device may never end, a link may lead
// anywhere: such a file is recognised on the opened descriptor (fstat), never
// by looking at the name first, so nothing can be swapped in between.

#include <QByteArray>
#include <QString>
#include <sys/stat.h>

// "a symbolic link", "a named pipe", "a folder", "a device", "a socket", or
// "a regular file", for the type bits of st_mode.
QString FileKindText(mode_t mode);

struct TRegularFileText {
    bool Read = false; // the file was a regular file and was read whole
    QString
        Problem; // why not: "the file is missing", "it is a named pipe, not a regular file", ...
    QByteArray Bytes;
};

// Opens the file without blocking (O_NONBLOCK, so a named pipe or a device
// answers at once), checks the opened descriptor, and reads it only when it is
// a regular file. Links are followed: reading through one changes nothing.
TRegularFileText ReadRegularFile(const QString& fileName);
