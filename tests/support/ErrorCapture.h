#pragma once
// The one capture of error reports for tests: while it lives, every message
// handed to the error report is kept here instead of shown, and the reporter
// before it comes back when it ends, however the test ends.

#include "platform/ErrorReport.h"

#include <QStringList>

class TCapturedErrors {
  public:
    QStringList Messages;

    TCapturedErrors() {
        Old = SetErrorReporter([this](const QString& message) { Messages << message; });
    }
    ~TCapturedErrors() { SetErrorReporter(Old); }
    TCapturedErrors(const TCapturedErrors&) = delete;
    TCapturedErrors& operator=(const TCapturedErrors&) = delete;

  private:
    TErrorReporter Old;
};
