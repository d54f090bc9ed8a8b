// Learning the game at the table: the rules window (F1 and the Rules control
// in the button strip's free end), and the notes that show each bid, a deal
// that all passed and the result of the deal just scored (TTableNotes).

#include "window/Voru01.h"

#include "ai/Hint.h"
#include "platform/ErrorReport.h"
#include "window/DealReview.h"
#include "window/HintSearch.h"
#include "window/RulesWindow.h"
#include "window/TableNotes.h"
#include "window/Voru01Keys.h"

void TForm1::SetUpLearning() {
    Notes = new TTableNotes(this, *this, PlayerLabels, Playing, LastDeal);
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

    // A hint: what the strongest computer player would choose here, from
    // this player's view alone. It only shows; the player still chooses.
    HintBtn = new QToolButton(CardsPanel1);
    HintBtn->setObjectName("HintBtn");
    HintBtn->setText("Hint");
    HintBtn->setAutoRaise(true);
    HintBtn->setFocusPolicy(Qt::NoFocus);
    HintBtn->setFont(SpeedButton1->font());
    HintBtn->setToolTip("What the strong computer player would do in your place (H)");
    HintBtn->setGeometry(136, 182, 44, 22);
    connect(HintBtn, &QToolButton::clicked, this, &TForm1::ShowHint);
    Keys->OnHint = [this] { ShowHint(); };
}

void TForm1::ShowHint() {
    Guarded([this] {
        const TStep step = Playing->Step();
        if (!Playing->HasDeal() ||
            (step != TStep::Choose && step != TStep::LayAway && step != TStep::PlayCard)) {
            SetStatus("No hint now: it is not your move");
            return;
        }
        if (!Hints) Hints = new THintSearch(this);
        // The answer comes later, on this thread; by then the player may
        // have moved (or the window may play another game): a hint for a
        // moment that has passed is not shown.
        const TPlayedSeat* asking = Playing;
        Hints->Ask(
            Playing->View(), Playing->Phase(), HintSeed,
            [this, asking](const THint& hint, const TPlayerView& view) {
                const TStep now = Playing->Step();
                if (Playing != asking || !Playing->HasDeal() ||
                    (now != TStep::Choose && now != TStep::LayAway && now != TStep::PlayCard) ||
                    !(Playing->View() == view))
                    return;
                ShowHintOf(hint);
            });
    });
}

void TForm1::ShowHintOf(const THint& hint) {
    Guarded([&] {
        switch (hint.Kind) {
        case THint::TKind::Bid:
            SetStatus(hint.Bid == TBid::Pass   ? QString("Hint: pass")
                      : hint.Bid == TBid::Solo ? QString("Hint: solo")
                                               : QString("Hint: take"));
            break;
        case THint::TKind::LayAway:
            SetStatus(QString("Hint: lay away %1 and %2")
                          .arg(CardText(hint.First), CardText(hint.Second)));
            break;
        case THint::TKind::Card:
            SetStatus(QString("Hint: play %1").arg(CardText(hint.Card)));
            for (TCard* card : RokaCards->Cards.Objects)
                if (!card->isHidden() && CodeOf(card) == hint.Card) Keys->MarkCard(card);
            break;
        case THint::TKind::None:
            SetStatus("No hint now: it is not your move");
            break;
        }
    });
}

void TForm1::ShowRules() {
    Guarded([this] { TRulesWindow::ShowFor(this); });
}

void TForm1::ShowTableNotes(TSeatStage stage) {
    if (Notes) Notes->ShowStep(stage);
}
