#include "window/ZoomedWindow.h"

#include "window/Voru01.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QScreen>

namespace {
const QSize TableSize(572, 386);
} // namespace

TZoomedWindow::TZoomedWindow(TForm1* form)
    : Form(form), Scene(new QGraphicsScene(this)), Proxy(new QGraphicsProxyWidget) {
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setBackgroundBrush(form->palette().color(QPalette::Window));
    // The table's own minimum and fixed size go: this window sizes it.
    form->setMinimumSize(TableSize);
    form->setMaximumSize(TableSize);
    // The table's own windows (the name question, the review, the rules,
    // the boxes) open as windows of their own, not inside the scene; its
    // menus and lists pop up over it, scaled with it.
    form->setWindowFlag(Qt::BypassGraphicsProxyWidget);
    Proxy->setWidget(form);
    Proxy->setWindowFlags(Qt::Widget);
    // The table's own place on the screen is this window's.
    const QPoint place = form->pos();
    Proxy->setPos(0, 0);
    Scene->addItem(Proxy);
    Scene->setSceneRect(QRectF(QPointF(0, 0), QSizeF(TableSize)));
    setScene(Scene);
    setWindowTitle(form->windowTitle());
    connect(form, &QWidget::windowTitleChanged, this, &QWidget::setWindowTitle);
    setMinimumSize(TableSize);
    resize(TableSize);
    move(place);
    form->OnZoom = [this](int percent) { SetZoom(percent); };
    form->Host = this;

    SetZoom(form->Zoom());
}

TZoomedWindow::~TZoomedWindow() {
    Proxy->setWidget(nullptr);
}

qreal TZoomedWindow::Scale() const {
    return transform().m11();
}

void TZoomedWindow::SetZoom(int percent) {
    FZoom = std::clamp(percent, MinZoom, MaxZoom);
    if (isMaximized() || isFullScreen()) showNormal();
    QSize size = TableSize * FZoom / 100;
    // Never past the screen: the table stays whole on it.
    if (const QScreen* where = screen()) size = size.boundedTo(where->availableGeometry().size());
    resize(size);
    Fit();
}

void TZoomedWindow::Fit() {
    const qreal scale =
        std::min(qreal(width()) / TableSize.width(), qreal(height()) / TableSize.height());
    // A zoom of whole percents keeps the scale it names exactly; a window the
    // player resized or maximized takes what fits.
    const qreal zoomed = FZoom / 100.0;
    const qreal shown = std::abs(scale - zoomed) < 0.01 ? zoomed : scale;
    setTransform(QTransform::fromScale(shown, shown));
    setAlignment(Qt::AlignCenter);
    centerOn(QPointF(TableSize.width() / 2.0, TableSize.height() / 2.0));
}

void TZoomedWindow::resizeEvent(QResizeEvent* event) {
    QGraphicsView::resizeEvent(event);
    Fit();
}

void TZoomedWindow::closeEvent(QCloseEvent* event) {
    // The table asks whether to leave a game that runs.
    if (!Form->close()) {
        event->ignore();
        return;
    }
    QGraphicsView::closeEvent(event);
}
