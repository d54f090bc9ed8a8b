#pragma once
// A card-sized drawing surface. Shapes are drawn without antialiasing at four
// times the image's size and averaged down with integer arithmetic, so edges
// come out smooth and a run gives the same pixels on every machine: Qt only
// ever fills opaque solid spans, and every blend is our own integer average.
// The image is the card's size times `factor`: 1 for the 71 x 96 bitmaps, 2
// for the ones that high-density screens show, drawn from the same shapes.

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <memory>

class TArtCanvas {
  public:
    static constexpr int Width = 71;
    static constexpr int Height = 96;
    static constexpr int Scale = 4;

    explicit TArtCanvas(QColor background, int factor = 1);
    ~TArtCanvas();
    TArtCanvas(const TArtCanvas&) = delete;
    TArtCanvas& operator=(const TArtCanvas&) = delete;

    // The painter works in card pixels whatever the factor: (0, 0) is the
    // top-left corner of pixel (0, 0), (71, 96) the bottom-right corner of
    // the card.
    QPainter& P() { return *Painter; }
    // 1 for the card's size, 2 for the images of high-density screens.
    int Factor() const { return FFactor; }

    // Filled shapes in one opaque colour.
    void Fill(const QPainterPath& path, QColor color);
    void Rect(double x, double y, double w, double h, QColor color);
    void Ellipse(double cx, double cy, double rx, double ry, QColor color);
    // A stroked line or curve of the given width, with round ends.
    void Line(double x1, double y1, double x2, double y2, double width, QColor color);
    void Stroke(const QPainterPath& path, double width, QColor color);
    // Whole card pixels, set exactly (used for the pixel-drawn indices); at
    // factor 2 a card pixel is a block of 2 x 2.
    void Pixel(int x, int y, QColor color);
    // A shape with a thin dark edge around it; the edge makes small shapes
    // read at the card's size.
    void Outlined(const QPainterPath& path, QColor fill, QColor edgeColor, double edge = 0.8);
    // Fills the rectangle from `top` colour at its upper edge to `bottom`
    // colour at its lower edge, one solid line of the fine grid at a time.
    void VerticalGradient(double x, double y, double w, double h, QColor top, QColor bottom);

    // The finished card at its real size, 71 x 96 times the factor,
    // Format_RGB32. Ends the drawing: nothing drawn afterwards reaches the
    // result.
    QImage Result();

  private:
    QImage Big;
    std::unique_ptr<QPainter> Painter;
    int FFactor = 1;
};

// A shape given around (0, 0) in units, placed at (x, y), scaled and turned
// clockwise by `degrees`.
QPainterPath Placed(const QPainterPath& unit, double x, double y, double scale, double degrees = 0,
                    bool mirrored = false);
QPainterPath EllipsePath(double cx, double cy, double rx, double ry);
QPainterPath PolygonPath(std::initializer_list<QPointF> points);

// The colour a fraction t of the way from a to b (t from 0 to 1).
QColor Mix(QColor a, QColor b, double t);

// Colours are given as 0xRRGGBB throughout the art.
inline QColor Rgb(unsigned rgb) {
    return QColor::fromRgb((rgb >> 16) & 255, (rgb >> 8) & 255, rgb & 255);
}
