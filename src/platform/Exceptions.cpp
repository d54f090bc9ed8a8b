/*
 * Turns failure codes and system errors into exceptions whose message is ready to show. An errno
 * goes through CodeForErrno to a table code or an offset system code, and MessageFor later turns
 * that code into words. StrToInt raises its own exception type for text that is no decimal
 * integer.
 */
#include "platform/Exceptions.h"

#include <cerrno>

QString EInOutError::MessageFor(int code) {
    switch (code) {
    case 2:
        return "File not found";
    case 3:
        return "Invalid filename";
    case 4:
        return "Too many open files";
    case 5:
        return "File access denied";
    case 100:
        return "Read beyond end of file";
    case 101:
        return "Disk full";
    default:
        // The offset comes off again for display: 1011 reads "I/O error 11", while an unlisted
        // table code such as 103 keeps its number.
        return QString("I/O error %1").arg(code >= SystemCodeBase ? code - SystemCodeBase : code);
    }
}

int EInOutError::CodeForErrno(int err) {
    switch (err) {
    case ENOENT:
        return 2;
    case ENAMETOOLONG:
    case ENOTDIR:
    case EISDIR:
    case ELOOP:
    case EINVAL:
        return 3;
    case EMFILE:
    case ENFILE:
        return 4;
    case EACCES:
    case EPERM:
    case EROFS:
        return 5;
    case ENOSPC:
    case EDQUOT:
        return 101;
    default:
        return SystemCode(err);
    }
}

// Code 5 makes handlers that look only at ErrorCode see an access denial. Both values go into one
// arg call, so a "%2" inside the file name is not replaced.
ENotRegularFile::ENotRegularFile(const QString& fileName, const QString& kind)
    : EInOutError(5, QString("The game file %1 is %2, not a regular file. The game opens only a "
                             "regular file of that name and has written nothing. Remove it, or "
                             "play in another folder with --dir")
                         .arg(fileName, kind)) {}

ENotRegularFile ENotRegularFile::HardLinked(const QString& fileName, unsigned long links) {
    return ENotRegularFile(
        QString("The game file %1 has %2 names (hard links), so writing it would "
                "change a file elsewhere too. The game opens only a file with "
                "one name and has written nothing. Remove it, or play in "
                "another folder with --dir")
            .arg(fileName)
            .arg(links));
}

int StrToInt(const QString& text) {
    bool ok = false;
    // Base 10 is fixed, so "010" gives 10 and "0x10" fails, as do empty text and values beyond
    // int.
    const int value = text.trimmed().toInt(&ok, 10);
    if (!ok) throw EConvertError(QString("'%1' is not a valid integer value").arg(text));
    return value;
}
