// How the table is shown, as its player sets it: the View control at the top
// of the right part opens a menu with the hand sorted in the game's order and
// the zoom (the program's window, TZoomedWindow, scales the table by it).
// The settings are kept for the next window in a file of this user's.

#include "window/Voru01.h"

#include "platform/ErrorReport.h"
#include "window/TurnCall.h"
#include "window/Voru01Keys.h"

#include <QActionGroup>
#include <QDir>
#include <QMenu>
#include <QSettings>
#include <QSignalBlocker>
#include <QStandardPaths>

namespace {
const QString SortKey = "view/sortedHand";
const QString ZoomKey = "view/zoom";
constexpr int ZoomSteps[] = {100, 125, 150, 175, 200, 250, 300};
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
    ViewMenu->addSeparator();
    auto* zooms = new QActionGroup(this);
    for (int percent : ZoomSteps) {
        QAction* action = ViewMenu->addAction(QString("Zoom %1 %").arg(percent));
        action->setCheckable(true);
        action->setData(percent);
        zooms->addAction(action);
        connect(action, &QAction::triggered, this, [this, percent] { SetZoom(percent); });
    }
    ZoomInAction = ViewMenu->addAction("Zoom in");
    ZoomInAction->setShortcuts({QKeySequence::ZoomIn, QKeySequence(Qt::CTRL | Qt::Key_Equal)});
    connect(ZoomInAction, &QAction::triggered, this, [this] { StepZoom(1); });
    ZoomOutAction = ViewMenu->addAction("Zoom out");
    ZoomOutAction->setShortcut(QKeySequence::ZoomOut);
    connect(ZoomOutAction, &QAction::triggered, this, [this] { StepZoom(-1); });
    // The keys work wherever the table is shown, in its own window or
    // scaled in the program's.
    addAction(ZoomInAction);
    addAction(ZoomOutAction);
    ViewBtn->setMenu(ViewMenu);
    ViewBtn->setToolTip("How the table is shown: the sorted hand and the zoom");

    LoadWindowSettings();
    connect(SortHandAction, &QAction::toggled, this, [this](bool on) {
        Guarded([this, on] {
            QSettings saved(WindowSettingsFile, QSettings::IniFormat);
            saved.setValue(SortKey, on);
            FResortHand = on;
            if (Playing->HasDeal()) ShowHand(Playing->SeatState());
        });
    });
}

void TForm1::LoadWindowSettings() {
    const QSettings settings(WindowSettingsFile, QSettings::IniFormat);
    const QSignalBlocker quiet(SortHandAction);
    SortHandAction->setChecked(settings.value(SortKey, true).toBool());
    FZoom = std::clamp(settings.value(ZoomKey, 100).toInt(), ZoomSteps[0], ZoomSteps[6]);
    for (QAction* action : ViewMenu->actions())
        if (action->data().isValid()) action->setChecked(action->data().toInt() == FZoom);
    if (TurnCall) TurnCall->LoadSetting(WindowSettingsFile);
}

void TForm1::SetZoom(int percent) {
    FZoom = std::clamp(percent, ZoomSteps[0], ZoomSteps[6]);
    for (QAction* action : ViewMenu->actions())
        if (action->data().isValid()) action->setChecked(action->data().toInt() == FZoom);
    QSettings(WindowSettingsFile, QSettings::IniFormat).setValue(ZoomKey, FZoom);
    if (OnZoom) OnZoom(FZoom);
}

void TForm1::StepZoom(int step) {
    const auto at = std::find(std::begin(ZoomSteps), std::end(ZoomSteps), FZoom);
    const int index = at == std::end(ZoomSteps) ? 0 : int(at - std::begin(ZoomSteps));
    SetZoom(ZoomSteps[std::clamp(index + step, 0, int(std::size(ZoomSteps)) - 1)]);
}

bool TForm1::SortsHand() const {
    return SortHandAction && SortHandAction->isChecked();
}
