#include "cards/Card.h"

#include "cards/FloodFill.h"
#include "platform/ErrorReport.h"
#include "platform/Exceptions.h"

#include <QHash>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <algorithm>

// The images live in a static library, so the linker keeps them only when
// something names their initialiser.
static void InitCardResources() {
    Q_INIT_RESOURCE(cards);
}

namespace {

const char* const BackNames[] = {"STD1",    "STD2",  "FISHES1", "FISHES2", "BEACH",  "LEAVES1",
                                 "LEAVES2", "ROBOT", "ROSES",   "SHELL",   "CASTLE", "HAND"};
const char SuitLetters[] = {'S', 'D', 'C', 'H'};

} // namespace

TCard::TCard(QWidget* parent) : QWidget(parent) {
    resize(CardWidth, CardHeight);
}

void TCard::SetValue(TCardValue v) {
    FValue = std::clamp<TCardValue>(v, 1, 13);
    RepaintNow();
}

void TCard::SetSuit(TCardSuit s) {
    FSuit = s;
    RepaintNow();
}

void TCard::SetShowDeck(bool b) {
    FShowDeck = b;
    RepaintNow();
}

void TCard::SetDeckType(TDecks d) {
    FDeckType = d;
    RepaintNow();
}

// A hidden card draws nothing; it shows its current look once it is shown.
void TCard::RepaintNow() {
    if (isVisible()) repaint();
}

QString TCard::ImageName() const {
    if (FShowDeck)
        return std::size_t(FDeckType) < std::size(BackNames) ? BackNames[FDeckType] : QString();
    // A suit outside the four has no letter, so its name matches no image.
    const QString letter =
        std::size_t(FSuit) < std::size(SuitLetters) ? QString(SuitLetters[FSuit]) : QString();
    return letter + QString::number(FValue);
}

QImage TCard::LoadImage(const QString& name, int factor) {
    static QHash<QString, QImage> decoded;
    const QString file = factor == 2 ? name + "@2x" : name;
    if (auto found = decoded.constFind(file); found != decoded.constEnd()) return *found;
    static const bool resourcesReady = (InitCardResources(), true);
    (void)resourcesReady;
    QImage image;
    if (name.isEmpty() || name.contains('/') || name.contains('@') ||
        !image.load(":/cards/" + file + ".bmp"))
        throw Exception("Resource " + name + " not found");
    image = image.convertToFormat(QImage::Format_RGB32);
    // Qt reads the ratio from the "@2x" in the name; the pixels are what count.
    image.setDevicePixelRatio(1);
    decoded.insert(file, image);
    return image;
}

void TCard::paintEvent(QPaintEvent*) {
    Guarded([this] { PaintCard(); });
    // Whatever size a layout or a caller gave the card, it is a card's size
    // from its first paint on.
    if (width() != CardWidth || height() != CardHeight) resize(CardWidth, CardHeight);
}

void TCard::PaintCard() {
    if (!isVisible()) return;
    // On a screen of high density the image drawn at twice the size gives
    // the screen's own pixels, where the card's size would be scaled up.
    // Shown in a scene under a scale (the program's zoom), the painter
    // carries that scale: the screen pixels per card pixel count, not the
    // screen's density alone.
    QPainter painter(this);
    const qreal scale = std::max(devicePixelRatioF(), painter.deviceTransform().m11());
    const int factor = scale > 1 ? 2 : 1;
    QImage image = LoadImage(ImageName(), factor);
    // The pixels outside the outline take the window's colour, so the card
    // looks rounded against the window. The outline of every image cuts each
    // corner off, so the corner point itself lies outside it.
    const QRgb form = window()->palette().color(QPalette::Window).rgb();
    const int right = image.width() - 1, bottom = image.height() - 1;
    for (QPoint corner : {QPoint(0, 0), QPoint(right, 0), QPoint(0, bottom), QPoint(right, bottom)})
        FloodFill(image, corner, qRgb(0, 0, 0), form);
    image.setDevicePixelRatio(factor);
    // At exactly twice the size every image pixel is one screen pixel; at
    // other ratios the larger image is scaled smoothly.
    if (factor > 1 && scale != factor) painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QPointF(0, 0), image);
}

void TCard::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) FPressed = true;
}

void TCard::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    const bool click = FPressed && rect().contains(event->position().toPoint());
    FPressed = false;
    if (click) Fire(OnClick);
}

// The press of a double click comes as this event; its release is no click.
void TCard::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) Fire(OnDblClick);
}

void TCard::Fire(const TNotifyEvent& handler) {
    if (!handler) return;
    // The handler may replace the card's handlers or free the card itself,
    // so it runs from a copy and the card is checked before it is touched.
    const TNotifyEvent call = handler;
    QPointer<TCard> self(this);
    ++FHandlerDepth;
    Guarded([&] { call(this); });
    if (self) --FHandlerDepth;
}
