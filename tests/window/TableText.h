#pragma once
// Everything of a window's table that a step of the game changes, as one
// text: two windows that show the same table give the same text.

#include "WindowTestSupport.h"

#include <QTextStream>

// A card control as the player sees it: its face, or a back.
inline QString CardText(const TCard* card) {
    if (card->isHidden()) return "hidden";
    return card->ShowDeck() ? QString("back") : QString::number(CodeOf(card));
}

// Everything of the table that an action changes, as one text.
inline QString TableOf(const TForm1& w) {
    QString text;
    QTextStream s(&text);
    s << "hand";
    for (TCard* card : VisibleHand(w))
        s << ' ' << CodeOf(card);
    s << " | cards " << w.RokaCards->Cards.Count() << " | talon/last";
    for (const TCard* card : {w.MCard1, w.MCard2, w.MCard3})
        s << ' ' << CardText(card);
    s << " | trick";
    for (const TCard* card : {w.GCard1, w.GCard2, w.GCard3})
        s << ' ' << CardText(card);
    s << " | buttons";
    for (const QToolButton* b : {w.DialBtn, w.TakeBtn, w.PassBtn, w.SoloBtn, w.PlayBtn, w.OkBtn})
        s << ' ' << b->objectName() << (b->isHidden() ? "-" : "+") << (b->isEnabled() ? "e" : "d");
    s << " | status " << w.Label5->text() << " | pool " << w.Label6->text() << " | points "
      << w.Label8->text() << " | names";
    for (const QLabel* l : {w.Label1, w.Label2, w.Label3})
        s << ' ' << l->palette().color(QPalette::WindowText).name()
          << (IsTransparent(l) ? "" : "*");
    s << " | click "
      << (w.RokaCards->Cards.Count() > 0 && bool(w.RokaCards->Cards.Card(0)->OnClick)) << " dbl "
      << bool(w.RokaCards->OnCardDblClick()) << " talon " << bool(w.MCard1->OnClick);
    return text;
}
