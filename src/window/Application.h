#pragma once
// The program's application object. Every exception that still reaches Qt's
// event dispatch is caught here and shown in the error box, and the program
// goes on, as it does for the errors the handlers report themselves.

#include "platform/ErrorReport.h"

#include <QApplication>

class TApplication : public QApplication {
    Q_OBJECT
  public:
    TApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;
};

// The error box: a critical message box with the report's text (the message
// with a full stop added), titled with the program's name.
void ShowErrorBox(const QString& text);

// The reporter that the program installs with SetErrorReporter.
TErrorReporter MessageBoxReporter();
