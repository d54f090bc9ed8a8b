#include "Application.h"

#include <QMessageBox>
#include <exception>

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool TApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        ReportError(QString::fromStdString(e.what()));
    } catch (...) {
        ReportError("Unknown error");
    }
    return false;
}

void ShowErrorBox(const QString& text) {
    QMessageBox::critical(QApplication::activeWindow(), QCoreApplication::applicationName(),
                          ReportText(text));
}

TErrorReporter MessageBoxReporter() {
    return [](const QString& message) { ShowErrorBox(message); };
}
