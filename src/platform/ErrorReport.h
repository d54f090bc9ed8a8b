#pragma once
// The program's one error report. Every place where Qt calls into our code
// (a timer tick, a click, a paint, the window's creation) runs its body through
// Guarded, so no exception ever crosses Qt's event dispatch; the report shows
// the message with a full stop added, and the program goes on.

#include <QString>
#include <functional>

using TErrorReporter = std::function<void(const QString& message)>;

// Installs the reporter (the window shows a message box; headless programs
// print). Returns the one it replaces. The default prints to standard error.
TErrorReporter SetErrorReporter(TErrorReporter reporter);

// The message as the report shows it: with a full stop when it lacks one.
QString ReportText(const QString& message);

// Hands a message to the installed reporter.
void ReportError(const QString& message);

// Runs body; an exception it raises is reported instead of passed on.
// Returns false when the body failed.
bool Guarded(const std::function<void()>& body);
