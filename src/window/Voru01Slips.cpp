// Nothing lost by a slip: closing the window while a game runs asks first,
// the name asked for is the one this window used last, a name the file game
// cannot hold in full is kept as far as it can be and the player is told, and
// a name too long for its label is shortened with an ellipsis there (the
// whole name in its tooltip).

#include "window/Voru01.h"

#include "game/GameRecord.h"

#include <QCloseEvent>
#include <QMessageBox>
#include <QSettings>

namespace {
const QString LastNameKey = "names/last";
} // namespace

bool TForm1::GameRuns() const {
    return Playing->Joined();
}

void TForm1::closeEvent(QCloseEvent* event) {
    if (GameRuns()) {
        const bool leave =
            LeaveQuery ? LeaveQuery()
                       : QMessageBox::question(this, "VORU",
                                               "Leave the game? The other players' game ends.",
                                               QMessageBox::Yes | QMessageBox::No,
                                               QMessageBox::No) == QMessageBox::Yes;
        if (!leave) {
            event->ignore();
            return;
        }
    }
    QWidget::closeEvent(event);
}

QString TForm1::LastName() const {
    return QSettings(WindowSettingsFile, QSettings::IniFormat).value(LastNameKey).toString();
}

void TForm1::KeepLastName(const QString& name) {
    QSettings settings(WindowSettingsFile, QSettings::IniFormat);
    settings.setValue(LastNameKey, name);
}

QString FileGameName(const QString& name) {
    // The record holds a name in single bytes: every character of Latin-1
    // stays, anything else (an emoji, a letter of another script) goes, and
    // the rest up to the record's length.
    QString kept;
    for (const QChar c : name)
        if (c.unicode() < 0x100) kept += c;
    kept = kept.simplified().left(MaxNameLength).trimmed();
    return kept.isEmpty() && !name.trimmed().isEmpty() ? QString("?") : kept;
}

void TForm1::SetNameLabel(QLabel* label, const QString& name) {
    label->setProperty("fullName", name);
    const QFontMetrics metrics(label->font());
    label->setText(metrics.elidedText(name, Qt::ElideRight, label->width()));
    label->setToolTip(label->text() == name ? QString() : name);
}

QString TForm1::NameShown(const QLabel* label) {
    const QVariant full = label->property("fullName");
    return full.isValid() ? full.toString() : label->text();
}
