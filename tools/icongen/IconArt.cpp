#include "IconArt.h"

#include "ArtCanvas.h"
#include "SuitShapes.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace {
// The icon is laid out on a 256-unit square; the painter scales it to the size.
constexpr double Units = 256;
// A card in the proportions of the card images, 71 x 96.
constexpr double CardW = 104, CardH = CardW * 96 / 71;

const QColor Outline(0, 0, 0);
const QColor Face(255, 255, 255);
const QColor BackField = Rgb(0x1B4A96); // the first back design's blue
const QColor BackDark = Rgb(0x0E2A5C);
const QColor BackLight = Rgb(0xE8F0FC);

// A card's outline around its own centre, with the corners cut by one step as
// on the card images.
QPainterPath CardShape(double cut) {
    const double x = -CardW / 2, y = -CardH / 2;
    return PolygonPath({{x + cut, y},
                        {x + CardW - cut, y},
                        {x + CardW, y + cut},
                        {x + CardW, y + CardH - cut},
                        {x + CardW - cut, y + CardH},
                        {x + cut, y + CardH},
                        {x, y + CardH - cut},
                        {x, y + cut}});
}

// The line width of the outline: about one pixel of the icon, whatever its size.
double Edge(double scale) {
    return std::max(1.0, 2.2 * scale) / scale;
}

void DrawBack(QPainter& p, double scale) {
    const double edge = Edge(scale);
    p.setPen(QPen(Outline, edge));
    p.setBrush(Face);
    p.drawPath(CardShape(5));
    const double inset = 7;
    const QRectF field(-CardW / 2 + inset, -CardH / 2 + inset, CardW - 2 * inset,
                       CardH - 2 * inset);
    p.setPen(Qt::NoPen);
    p.setBrush(BackField);
    p.drawRect(field);
    // A lattice of small diamonds, as the blue back has, where there is room.
    if (scale >= 0.25) {
        p.save();
        p.setClipRect(field);
        p.setBrush(BackLight);
        const QPainterPath diamond = SuitPath(ArtDiamonds, 9);
        for (double y = field.top() + 8, row = 0; y < field.bottom(); y += 14, ++row)
            for (double x = field.left() + (int(row) % 2 ? 14 : 6); x < field.right(); x += 16)
                p.drawPath(diamond.translated(x, y));
        p.restore();
    }
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(BackDark, std::max(edge, 3.0)));
    p.drawRect(field.adjusted(1.5, 1.5, -1.5, -1.5));
}

void DrawAce(QPainter& p, double scale, int suit) {
    p.setPen(QPen(Outline, Edge(scale)));
    p.setBrush(Face);
    p.drawPath(CardShape(5));
    p.setPen(Qt::NoPen);
    p.setBrush(SuitColor(suit));
    // The big sign of an ace; the corner signs only where they can be seen.
    p.drawPath(SuitPath(suit, CardW * 0.62));
    if (scale >= 0.18) {
        const double small = CardW * 0.16;
        p.drawPath(SuitPath(suit, small).translated(-CardW / 2 + 14, -CardH / 2 + 16));
        QTransform turned;
        turned.rotate(180);
        p.drawPath(turned.map(SuitPath(suit, small)).translated(CardW / 2 - 14, CardH / 2 - 16));
    }
}
} // namespace

QImage DrawIcon(int size) {
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const double scale = size / Units;
    p.scale(scale, scale);
    // The cards turn about a point below the fan, as a hand of cards is held.
    const QPointF pivot(Units / 2, Units * 0.98);
    struct Card {
        double Degrees;
        int Suit; // -1: the back
    };
    const Card cards[] = {{-22, -1}, {0, ArtSpades}, {22, ArtHearts}};
    for (const Card& card : cards) {
        p.save();
        p.translate(pivot);
        p.rotate(card.Degrees);
        p.translate(0, -(pivot.y() - Units * 0.40));
        if (card.Suit < 0)
            DrawBack(p, scale);
        else
            DrawAce(p, scale, card.Suit);
        p.restore();
    }
    p.end();
    return image;
}
