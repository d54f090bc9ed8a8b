#include "cards/FocusMark.h"

#include "cards/Card.h"

#include <QPainter>

TFocusMark::TFocusMark(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    hide();
}

void TFocusMark::MarkCard(TCard* card) {
    if (!card) {
        hide();
        return;
    }
    if (parentWidget() != card) setParent(card);
    setGeometry(0, 0, TCard::CardWidth, TCard::CardHeight);
    show();
    raise();
}

TCard* TFocusMark::MarkedCard() const {
    return isHidden() ? nullptr : qobject_cast<TCard*>(parentWidget());
}

// A frame two pixels wide just inside the card's black outline: the face
// stays readable, and the mark is plain at every size of the card.
void TFocusMark::paintEvent(QPaintEvent*) {
    if (Applies && !Applies(MarkedCard())) return;
    QPainter painter(this);
    const QColor color = FrameColor();
    const int w = width(), h = height();
    painter.fillRect(1, 1, w - 2, 2, color);
    painter.fillRect(1, h - 3, w - 2, 2, color);
    painter.fillRect(1, 3, 2, h - 6, color);
    painter.fillRect(w - 3, 3, 2, h - 6, color);
}
