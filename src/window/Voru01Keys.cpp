#include "window/Voru01Keys.h"

#include "cards/FocusMark.h"
#include "ui_Voru01.h"

#include <QApplication>
#include <QKeyEvent>
#include <algorithm>

TWindowKeys::TWindowKeys(QWidget* window, Ui_TForm1& controls, TCard* const& selectedCard,
                         const QPointer<QWidget>& host)
    : QObject(window), Window(window), Controls(controls), SelectedCard(selectedCard), Host(host) {
    // Keys are heard wherever they land in the window: a key goes to the
    // widget that has the focus, and a control that took it (or kept it while
    // hidden) must not cut the player off from the game.
    qApp->installEventFilter(this);
    // The buttons take no keyboard focus of their own, as the flat speed
    // buttons of the layout never did: Space and Enter reach the window and
    // mean the hand, never whichever button had been tabbed to.
    for (QToolButton* button : window->findChildren<QToolButton*>())
        button->setFocusPolicy(Qt::NoFocus);
    const std::pair<QToolButton*, const char*> tips[] = {
        {Controls.SpeedButton1, "Join a game (N)"},
        {Controls.DialBtn, "Deal the cards (D)"},
        {Controls.TakeBtn, "Take the talon (T)"},
        {Controls.SoloBtn, "Play solo (S)"},
        {Controls.PassBtn, "Pass (P)"},
        {Controls.PlayBtn, "Start the play (Enter)"},
        {Controls.OkBtn, "Go on to the next trick (Enter)"}};
    // A tooltip the window set already (the game folder's) stays, above the key.
    for (const auto& [button, tip] : tips) {
        const QString before = button->toolTip();
        button->setToolTip(before.isEmpty() ? QString(tip) : before + "\n" + tip);
    }
}

bool TWindowKeys::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    // The table's own window, or the program's window that shows it scaled.
    if (!widget || (widget->window() != Window && widget->window() != Host)) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    // Keys held with Control, Alt or Meta belong to the desktop, not the game.
    if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
    return HandleKey(key->key(), key->isAutoRepeat());
}

bool TWindowKeys::HandleKey(int key, bool autoRepeat) {
    switch (key) {
    case Qt::Key_Left:
        MoveFocus(-1);
        return true;
    case Qt::Key_Right:
        MoveFocus(+1);
        return true;
    default:
        break;
    }
    // A held key moves the mark on; it never gives a command twice.
    if (autoRepeat) return false;
    switch (key) {
    case Qt::Key_Space:
        if (TCard* card = FocusedCard()) card->Click();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (Press(Controls.OkBtn)) return true;
        if (Press(Controls.PlayBtn)) {
            // The talon is laid away: the mark goes back to the hand.
            if (!FocusedCard()) MoveFocus(+1);
            return true;
        }
        PlayFocusedCard();
        return true;
    case Qt::Key_D:
        return Press(Controls.DialBtn), true;
    case Qt::Key_T:
        return Press(Controls.TakeBtn), true;
    case Qt::Key_S:
        return Press(Controls.SoloBtn), true;
    case Qt::Key_P:
        return Press(Controls.PassBtn), true;
    case Qt::Key_N:
        return Press(Controls.SpeedButton1), true;
    case Qt::Key_C:
        if (AddComputerBtn) Press(AddComputerBtn);
        return true;
    case Qt::Key_R:
        if (OnReview) OnReview();
        return true;
    case Qt::Key_F1:
        if (OnRules) OnRules();
        return true;
    case Qt::Key_H:
        if (OnHint) OnHint();
        return true;
    case Qt::Key_O:
        if (OnOnline) OnOnline();
        return true;
    default:
        return false;
    }
}

// A click on the button, when the mouse could click it now.
bool TWindowKeys::Press(QToolButton* button) {
    if (!button->isVisible() || !button->isEnabled()) return false;
    button->click();
    return true;
}

TCard* TWindowKeys::FocusedCard() const {
    if (!Mark) return nullptr;
    TCard* card = Mark->MarkedCard();
    return InRing(card) ? card : nullptr;
}

bool TWindowKeys::InRing(const TCard* card) const {
    if (!card || !card->isVisible()) return false;
    const std::vector<TCard*> ring = FocusRing();
    return std::find(ring.begin(), ring.end(), card) != ring.end();
}

std::vector<TCard*> TWindowKeys::FocusRing() const {
    std::vector<TCard*> ring;
    for (TCard* card : Controls.RokaCards->Cards.Objects)
        if (!card->isHidden()) ring.push_back(card);
    // The talon answers to clicks only in the taker's copy, before Play.
    for (TCard* card : {Controls.MCard1, Controls.MCard3})
        if (card->OnClick && !card->isHidden()) ring.push_back(card);
    return ring;
}

// From no mark, Right starts at the first card and Left at the last; the mark
// runs round from one end to the other.
void TWindowKeys::MoveFocus(int step) {
    const std::vector<TCard*> ring = FocusRing();
    if (ring.empty()) return;
    const int n = int(ring.size());
    const auto at = std::find(ring.begin(), ring.end(), FocusedCard());
    const int index =
        at == ring.end() ? (step > 0 ? 0 : n - 1) : (int(at - ring.begin()) + step + n) % n;
    Focus(ring[std::size_t(index)]);
}

void TWindowKeys::Focus(TCard* card) {
    if (!Mark) {
        Mark = new TFocusMark(Window);
        // The talon leaves the ring at Play; its mark goes with it.
        Mark->Applies = [this](const TCard* marked) { return InRing(marked); };
    }
    Mark->MarkCard(card);
}

// The marked card is played as a double click plays it: the window's own
// handler, with its follow rule and its silent refusal, and only while that
// handler is attached. A double click comes after a click that settles a
// lifted card; here a card lifted elsewhere is laid down first, as a click on
// it would, so that no card stays lifted after the play.
void TWindowKeys::PlayFocusedCard() {
    TCard* card = FocusedCard();
    if (!card || !card->OnDblClick) return;
    const std::vector<TCard*> ring = FocusRing();
    const auto place = std::find(ring.begin(), ring.end(), card) - ring.begin();
    if (SelectedCard && SelectedCard != card) SelectedCard->Click();
    QPointer<TCard> played(card);
    card->DblClick();
    if (!played || !played->isHidden()) return;
    // The mark goes on to the card that now stands where the played one stood.
    const std::vector<TCard*> rest = FocusRing();
    if (!rest.empty())
        Focus(rest[std::size_t(std::min<std::ptrdiff_t>(place, std::ptrdiff_t(rest.size()) - 1))]);
}
