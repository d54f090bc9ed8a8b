// The window's offer of computer players: while this copy has joined a game
// that still waits for players, "Add computer" in the button strip starts a
// computer player of the strength chosen beside it, which joins as the next
// player. The control shows only while it can be used.

#include "window/Voru01.h"

#include "platform/ErrorReport.h"
#include "platform/Exceptions.h"
#include "window/ComputerPlayers.h"
#include "window/Voru01Keys.h"

#include <QComboBox>

namespace {
constexpr TLevel OfferedLevels[] = {TLevel::Easy, TLevel::Normal, TLevel::Strong};
} // namespace

void TForm1::SetUpComputers() {
    Computers = new TComputerPlayers(this);
    connect(Computers, &TComputerPlayers::SeatFreed, this,
            [this] { Guarded([this] { ShowComputerControl(); }); });
    // In the strip's free place after "New game", flat like its buttons.
    AddComputerBtn = new QToolButton(CardsPanel3);
    AddComputerBtn->setObjectName("AddComputerBtn");
    AddComputerBtn->setText("Add computer");
    AddComputerBtn->setAutoRaise(true);
    AddComputerBtn->setToolTip("Add a computer player to this game (C)");
    QFont narrow = SpeedButton1->font();
    AddComputerBtn->setFont(narrow);
    AddComputerBtn->setGeometry(61, 207, 80, 25);
    // Neither control takes the keyboard focus: the game's keys belong to the
    // window whatever was clicked last, and a hidden control that kept the
    // focus would swallow them.
    AddComputerBtn->setFocusPolicy(Qt::NoFocus);
    Keys->AddComputerBtn = AddComputerBtn;
    ComputerLevelBox = new QComboBox(CardsPanel3);
    ComputerLevelBox->setObjectName("ComputerLevelBox");
    ComputerLevelBox->setFrame(false);
    ComputerLevelBox->setFont(narrow);
    ComputerLevelBox->setToolTip("The strength of the computer player");
    for (TLevel level : OfferedLevels)
        ComputerLevelBox->addItem(LevelCaption(level), int(level));
    SetComputerLevel(TLevel::Normal);
    ComputerLevelBox->setGeometry(143, 209, 66, 21);
    ComputerLevelBox->setFocusPolicy(Qt::NoFocus);
    connect(AddComputerBtn, &QToolButton::clicked, this, &TForm1::AddComputerBtnClick);
    ShowComputerControl();
}

void TForm1::SetComputerLevel(TLevel level) {
    const int index = ComputerLevelBox->findData(int(level));
    if (index >= 0) ComputerLevelBox->setCurrentIndex(index);
}

int TForm1::SeatsFree() const {
    return Playing->FreeSeats();
}

void TForm1::ShowComputerControl() {
    if (!AddComputerBtn) return;
    const bool offered = SeatsFree() > 0;
    AddComputerBtn->setVisible(offered);
    ComputerLevelBox->setVisible(offered);
}

void TForm1::AddComputer(TLevel level) {
    const int free = SeatsFree();
    // The control is hidden then; a click that came before it hid is told why
    // nothing starts.
    if (free == 0)
        throw Exception(Playing->Joined()
                            ? "No computer player can be added: every seat of this game is taken"
                            : "No computer player can be added: join a game first with New game");
    // Named by its strength and the seat it will take, short enough for the
    // name labels over the trick and the columns of the score sheet.
    const QString name = QString("%1 %2").arg(LevelCaption(level)).arg(4 - free);
    Playing->AddComputer(level, name);
}

void TForm1::AddComputersOnJoin() {
    for (int i = 0; i < ComputersOnJoin && SeatsFree() > 0; ++i)
        AddComputer(TLevel(ComputerLevelBox->currentData().toInt()));
}

void TForm1::AddComputerBtnClick() {
    Guarded([this] { AddComputer(TLevel(ComputerLevelBox->currentData().toInt())); });
    ShowComputerControl();
}
