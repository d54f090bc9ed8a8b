#include "PaintBox.h"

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
