#pragma once
// The program's exception classes. Every failure the program reports travels
// as one of these; the error report shows its message.

#include <QString>
#include <stdexcept>
#include <string>

class Exception : public std::runtime_error {
  public:
    explicit Exception(const QString& message) : std::runtime_error(message.toStdString()) {}
    QString Message() const { return QString::fromStdString(what()); }
};

// A failure of the file of records, with the error code of the run-time table.
// The table's codes are small numbers that errno values share (5 is "File
// access denied" in the table and EIO to the system, 101 "Disk full" and
// ENETUNREACH), so a system error without a meaning in the table is carried
// as SystemCodeBase + errno: no system error is ever read as a table entry.
class EInOutError : public Exception {
  public:
    static constexpr int SystemCodeBase = 1000;

    explicit EInOutError(int code) : Exception(MessageFor(code)), ErrorCode(code) {}
    // A failure whose own words say more than the table's message.
    EInOutError(int code, const QString& message) : Exception(message), ErrorCode(code) {}
    const int ErrorCode;

    // The message the run-time table gives for a code; a system error's says
    // its errno ("I/O error 11").
    static QString MessageFor(int code);
    // Maps an errno value onto the code of the table that means the same,
    // or SystemCode(err) when the table has none.
    static int CodeForErrno(int err);
    static constexpr int SystemCode(int err) { return SystemCodeBase + err; }
};

// The name of the game file is taken by something other than a regular file:
// a symbolic link, a named pipe, a device, a folder. A shared folder can hold
// such a thing put there by anyone who may write it; the file is never opened
// through it, and nothing is written.
class ENotRegularFile : public EInOutError {
  public:
    ENotRegularFile(const QString& fileName, const QString& kind);
    // A regular file that has more names than one (hard links): a write
    // through this name would change the file under every other name too.
    static ENotRegularFile HardLinked(const QString& fileName, unsigned long links);

  private:
    explicit ENotRegularFile(const QString& message) : EInOutError(5, message) {}
};

// A text that should have been a whole number in decimal.
class EConvertError : public Exception {
  public:
    using Exception::Exception;
};

// Decimal text to integer, as the card set file needs it: surrounding blanks
// are allowed, anything else raises "'%s' is not a valid integer value".
int StrToInt(const QString& text);
