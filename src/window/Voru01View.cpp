// How the table is shown, as its player sets it: the View control at the top
// of the right part opens a menu with the hand sorted in the game's order.
// The settings are kept for the next window in a file of this user's.

#include "Voru01.h"

#include "ErrorReport.h"
#include "Voru01Keys.h"

#include <QDir>
#include <QMenu>
#include <QSettings>
#include <QSignalBlocker>
#include <QStandardPaths>

namespace {
const QString SortKey = "view/sortedHand";
} // namespace

QString TForm1::DefaultWindowSettingsFile() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .filePath("voru/window.ini");
}

void TForm1::SetUpView() {
    if (WindowSettingsFile.isEmpty()) WindowSettingsFile = DefaultWindowSettingsFile();
    // Above the score sheet, between the talon and the pool: a free place
    // in every step of the game.
    ViewBtn = new QToolButton(CardsPanel3);
    ViewBtn->setObjectName("ViewBtn");
    ViewBtn->setText("View");
    ViewBtn->setAutoRaise(true);
    ViewBtn->setFocusPolicy(Qt::NoFocus);
    ViewBtn->setFont(SpeedButton1->font());
    ViewBtn->setToolTip("How the table is shown: the sorted hand");
    ViewBtn->setPopupMode(QToolButton::InstantPopup);
    ViewBtn->setGeometry(184, 4, 44, 20);
    ViewMenu = new QMenu(ViewBtn);
    ViewMenu->setObjectName("ViewMenu");
    SortHandAction = ViewMenu->addAction("Sorted hand");
    SortHandAction->setObjectName("SortHandAction");
    SortHandAction->setCheckable(true);
    SortHandAction->setToolTip("Trumps first, then spades, clubs and hearts, each by rank");
    ViewBtn->setMenu(ViewMenu);

    LoadWindowSettings();
    connect(SortHandAction, &QAction::toggled, this, [this](bool on) {
        Guarded([this, on] {
            QSettings saved(WindowSettingsFile, QSettings::IniFormat);
            saved.setValue(SortKey, on);
            FResortHand = on;
            if (Playing->HasDeal()) ShowHand();
        });
    });
}

void TForm1::LoadWindowSettings() {
    const QSettings settings(WindowSettingsFile, QSettings::IniFormat);
    const QSignalBlocker quiet(SortHandAction);
    SortHandAction->setChecked(settings.value(SortKey, true).toBool());
}

bool TForm1::SortsHand() const {
    return SortHandAction && SortHandAction->isChecked();
}
