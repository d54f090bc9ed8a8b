/*
 * Keeps one process-wide callback for failure messages, at first a print to standard error, and
 * turns exceptions leaving a guarded body into calls of it.
 */
#include "platform/ErrorReport.h"

#include <cstdio>
#include <exception>

namespace {
// Built on first use, so reporting works even during static initialisation.
TErrorReporter& Reporter() {
    static TErrorReporter reporter = [](const QString& message) {
        std::fprintf(stderr, "%s\n", qPrintable(message));
    };
    return reporter;
}
} // namespace

TErrorReporter SetErrorReporter(TErrorReporter reporter) {
    TErrorReporter old = std::move(Reporter());
    Reporter() = std::move(reporter);
    return old;
}

QString ReportText(const QString& message) {
    if (message.endsWith('.')) return message;
    return message + '.';
}

void ReportError(const QString& message) {
    // With an empty reporter installed, the message is dropped silently.
    if (Reporter()) Reporter()(ReportText(message));
}

bool Guarded(const std::function<void()>& body) {
    try {
        body();
        return true;
    } catch (const std::exception& e) {
        ReportError(QString::fromStdString(e.what()));
    } catch (...) {
        ReportError("Unknown error");
    }
    return false;
}
