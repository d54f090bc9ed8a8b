/*
 * Draws card art as opaque shapes on an image four times too large in each direction, then
 * averages it down to the finished card. The shape methods build a path and pass it to Fill, and
 * the painter's scaling lets them work in card pixels. Result ends the painter before it reads the
 * large image, so all drawing must come first.
 */
#include "ArtCanvas.h"

#include <QTransform>

// At factor 2 the large image is 568 x 768, so one card pixel covers 8 x 8 of its pixels.
TArtCanvas::TArtCanvas(QColor background, int factor)
    : Big(Width * factor * Scale, Height * factor * Scale, QImage::Format_RGB32), FFactor(factor) {
    Big.fill(background.rgb());
    Painter = std::make_unique<QPainter>(&Big);
    Painter->setRenderHint(QPainter::Antialiasing, false);
    Painter->scale(Scale * factor, Scale * factor);
}

// Members go in reverse order of declaration, so the painter is destroyed before the image it
// paints on.
TArtCanvas::~TArtCanvas() = default;

void TArtCanvas::Fill(const QPainterPath& path, QColor color) {
    Painter->fillPath(path, color);
}

void TArtCanvas::Rect(double x, double y, double w, double h, QColor color) {
    QPainterPath p;
    p.addRect(x, y, w, h);
    Fill(p, color);
}

void TArtCanvas::Ellipse(double cx, double cy, double rx, double ry, QColor color) {
    QPainterPath p;
    p.addEllipse(QPointF(cx, cy), rx, ry);
    Fill(p, color);
}

void TArtCanvas::Line(double x1, double y1, double x2, double y2, double width, QColor color) {
    QPainterPath p(QPointF(x1, y1));
    p.lineTo(x2, y2);
    Stroke(p, width, color);
}

void TArtCanvas::Stroke(const QPainterPath& path, double width, QColor color) {
    QPainterPathStroker stroker;
    stroker.setWidth(width);
    stroker.setCapStyle(Qt::RoundCap);
    stroker.setJoinStyle(Qt::RoundJoin);
    QPainterPath outline = stroker.createStroke(path);
    // A stroke's outline can overlap itself; the odd-even rule would leave holes there.
    outline.setFillRule(Qt::WindingFill);
    Fill(outline, color);
}

void TArtCanvas::Pixel(int x, int y, QColor color) {
    Rect(x, y, 1, 1, color);
}

void TArtCanvas::Outlined(const QPainterPath& path, QColor fill, QColor edgeColor, double edge) {
    // The stroke is centred on the path and the fill then covers its inner half, so an edge of 0.8
    // shows about 0.4 outside the shape.
    Stroke(path, edge, edgeColor);
    Fill(path, fill);
}

void TArtCanvas::VerticalGradient(double x, double y, double w, double h, QColor top,
                                  QColor bottom) {
    const int lines = int(h * Scale + 0.5);
    // A height of 10 gives 40 strips of 0.25; dividing by lines - 1 makes the last one exactly
    // `bottom`, and a single strip avoids dividing by zero.
    for (int i = 0; i < lines; ++i)
        Rect(x, y + double(i) / Scale, w, 1.0 / Scale,
             Mix(top, bottom, lines > 1 ? double(i) / (lines - 1) : 0));
}

QPainterPath Placed(const QPainterPath& unit, double x, double y, double scale, double degrees,
                    bool mirrored) {
    QTransform t;
    // Points meet these steps in reverse: scaled and mirrored, then turned, then moved.
    t.translate(x, y);
    t.rotate(degrees);
    t.scale(mirrored ? -scale : scale, scale);
    return t.map(unit);
}

QPainterPath EllipsePath(double cx, double cy, double rx, double ry) {
    QPainterPath p;
    p.addEllipse(QPointF(cx, cy), rx, ry);
    return p;
}

QPainterPath PolygonPath(std::initializer_list<QPointF> points) {
    QPainterPath p;
    p.addPolygon(QPolygonF(QList<QPointF>(points)));
    p.closeSubpath();
    return p;
}

QColor Mix(QColor a, QColor b, double t) {
    auto channel = [t](int x, int y) { return int(x + (y - x) * t + 0.5); };
    return QColor(channel(a.red(), b.red()), channel(a.green(), b.green()),
                  channel(a.blue(), b.blue()));
}

QImage TArtCanvas::Result() {
    // The check lets Result be called again.
    if (Painter->isActive()) Painter->end();
    const int width = Big.width() / Scale, height = Big.height() / Scale;
    QImage small(width, height, QImage::Format_RGB32);
    constexpr int n = Scale * Scale;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            int r = 0, g = 0, b = 0;
            for (int sy = 0; sy < Scale; ++sy) {
                const QRgb* line = reinterpret_cast<const QRgb*>(Big.constScanLine(y * Scale + sy));
                for (int sx = 0; sx < Scale; ++sx) {
                    const QRgb c = line[x * Scale + sx];
                    r += qRed(c);
                    g += qGreen(c);
                    b += qBlue(c);
                }
            }
            // Adding n / 2 rounds to nearest: 4 white samples of 16 on black give (1020 + 8) / 16
            // = 64.
            small.setPixel(x, y, qRgb((r + n / 2) / n, (g + n / 2) / n, (b + n / 2) / n));
        }
    }
    return small;
}
