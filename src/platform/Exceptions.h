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
class EInOutError : public Exception {
public:
    explicit EInOutError(int code) : Exception(MessageFor(code)), ErrorCode(code) {}
    const int ErrorCode;

    // The message the run-time table gives for a code.
    static QString MessageFor(int code);
    // Maps an errno value onto the nearest code of the table.
    static int CodeForErrno(int err);
};

// A text that should have been a whole number in decimal.
class EConvertError : public Exception {
public:
    using Exception::Exception;
};

// Decimal text to integer, as the card set file needs it: surrounding blanks
// are allowed, anything else raises "'%s' is not a valid integer value".
int StrToInt(const QString& text);
