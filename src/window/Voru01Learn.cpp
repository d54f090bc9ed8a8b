// Learning the game at the table: the rules window (F1 and the Rules control
// in the button strip's free end), and the notes that show each bid, a deal
// that all passed and the result of the deal just scored (TTableNotes).

#include "Voru01.h"

#include "ErrorReport.h"
#include "RulesWindow.h"
#include "TableNotes.h"
#include "Voru01Keys.h"

void TForm1::SetUpLearning() {
    Notes = new TTableNotes(this);
    // The strip's free end, after Play: shown always, as the rules apply
    // before a game as much as in one.
    RulesBtn = new QToolButton(CardsPanel3);
    RulesBtn->setObjectName("RulesBtn");
    RulesBtn->setText("Rules");
    RulesBtn->setAutoRaise(true);
    RulesBtn->setFocusPolicy(Qt::NoFocus);
    RulesBtn->setFont(SpeedButton1->font());
    RulesBtn->setToolTip("The rules of the game (F1)");
    RulesBtn->setGeometry(346, 207, 40, 25);
    connect(RulesBtn, &QToolButton::clicked, this, &TForm1::ShowRules);
    Keys->OnRules = [this] { ShowRules(); };
}

void TForm1::ShowRules() {
    Guarded([this] { TRulesWindow::ShowFor(this); });
}

void TForm1::ShowTableNotes(TAction action) {
    if (Notes) Notes->ShowAction(action);
}
