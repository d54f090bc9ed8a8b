#include "window/Application.h"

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
    // A message may carry a player's name or a line of a file: it is shown as
    // it stands, never read as markup.
    QMessageBox box(QMessageBox::Critical, QCoreApplication::applicationName(), ReportText(text),
                    QMessageBox::Ok, QApplication::activeWindow());
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

TErrorReporter MessageBoxReporter() {
    return [](const QString& message) { ShowErrorBox(message); };
}
