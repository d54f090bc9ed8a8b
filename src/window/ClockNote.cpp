/*
 * Words the sentence for a move that a computer made and shows it on one reused label, which a
 * single-shot timer hides again.
 */
#include "window/ClockNote.h"

#include <QLabel>
#include <QTimer>
#include <QWidget>
#include <algorithm>

TClockNote::TClockNote(QWidget* table) : QObject(table) {
    Label = new QLabel(table);
    Label->setObjectName("ClockNote");
    Label->setTextFormat(Qt::PlainText);
    Label->setAlignment(Qt::AlignCenter);
    Label->setStyleSheet("background: #7a1010; color: white; padding: 1px 6px;");
    Label->hide();
    Timer = new QTimer(this);
    Timer->setSingleShot(true);
    connect(Timer, &QTimer::timeout, Label, &QLabel::hide);
}

QString TClockNote::Text(int seat, int me, const QString& name, const QString& request) {
    const QString did = request == "deal"      ? QString("dealt")
                        : request == "bid"     ? QString("bid")
                        : request == "layAway" ? QString("laid two cards away")
                        : request == "play"    ? QString("played a card")
                        : request == "ok"      ? QString("pressed OK")
                                               : QString("moved");
    if (seat == me) return QString("Your time ran out: a computer %1 for you.").arg(did);
    const QString who = name.trimmed().isEmpty() ? QString("Player %1").arg(seat) : name.trimmed();
    // Both parts go into one arg call, so a name that holds "%2" is not filled in.
    return QString("The time of %1 ran out: a computer %2 for them.").arg(who, did);
}

void TClockNote::Show(int seat, int me, const QString& name, const QString& request) {
    Label->setText(Text(seat, me, name, request));
    const QWidget* table = Label->parentWidget();
    // The label is never wider than the table. With a table 600 wide and a hint of 400 it starts
    // at 100; with a table 300 wide it starts at 0.
    const int width = std::min(table->width(), Label->sizeHint().width());
    Label->setGeometry((table->width() - width) / 2, 0, width, Label->sizeHint().height());
    Label->raise();
    Label->show();
    // Starting a running timer restarts it, so a second note gets its full 6 seconds.
    Timer->start(ShownMs);
}
