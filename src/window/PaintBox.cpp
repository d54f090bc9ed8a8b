#include "window/PaintBox.h"

#include <QMouseEvent>
#include <QPainter>

TPaintBox::TPaintBox(QWidget* parent) : QWidget(parent) {
    // Nothing of the box's own is painted: the gradient behind it stays visible.
    setAttribute(Qt::WA_NoSystemBackground);
    setAutoFillBackground(false);
}

void TPaintBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setFont(font());
    FCanvas = &painter;
    // The handler guards itself; the canvas must not outlive this paint in any case.
    struct Reset {
        QPainter*& canvas;
        ~Reset() { canvas = nullptr; }
    } reset{FCanvas};
    emit Paint();
}

void TPaintBox::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) emit MouseDown(event->position().toPoint());
    QWidget::mousePressEvent(event);
}
