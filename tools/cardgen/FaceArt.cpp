#include "CardArt.h"
#include "SuitShapes.h"

namespace {

constexpr double PipWidth = 13;
constexpr double ColumnLeft = 22, ColumnMiddle = 35.5, ColumnRight = 49;
constexpr double RowTop = 16, RowSpan = 64; // the pip rows run from 16 to 80

struct TPip {
    double X; // column
    double T; // 0 top row .. 1 bottom row
};

// Conventional pip layouts: the sides hold pairs, the middle column the odd
// pips; pips in the lower half are turned, so the card reads both ways up.
std::vector<TPip> PipLayout(int value) {
    const double L = ColumnLeft, M = ColumnMiddle, R = ColumnRight;
    switch (value) {
    case 2:
        return {{M, 0}, {M, 1}};
    case 3:
        return {{M, 0}, {M, 0.5}, {M, 1}};
    case 4:
        return {{L, 0}, {R, 0}, {L, 1}, {R, 1}};
    case 5:
        return {{L, 0}, {R, 0}, {M, 0.5}, {L, 1}, {R, 1}};
    case 6:
        return {{L, 0}, {R, 0}, {L, 0.5}, {R, 0.5}, {L, 1}, {R, 1}};
    case 7:
        return {{L, 0}, {R, 0}, {M, 0.25}, {L, 0.5}, {R, 0.5}, {L, 1}, {R, 1}};
    case 8:
        return {{L, 0}, {R, 0}, {M, 0.25}, {L, 0.5}, {R, 0.5}, {M, 0.75}, {L, 1}, {R, 1}};
    case 9:
        return {{L, 0},       {R, 0},       {L, 1 / 3.0}, {R, 1 / 3.0}, {M, 0.5},
                {L, 2 / 3.0}, {R, 2 / 3.0}, {L, 1},       {R, 1}};
    case 10:
        return {{L, 0},       {R, 0},       {M, 1 / 6.0}, {L, 1 / 3.0}, {R, 1 / 3.0},
                {L, 2 / 3.0}, {R, 2 / 3.0}, {M, 5 / 6.0}, {L, 1},       {R, 1}};
    default:
        return {};
    }
}

// The value and a small suit sign in the top-left corner, and the same
// turned round in the bottom-right corner.
void DrawIndices(TArtCanvas& canvas, int suit, int value) {
    const QColor ink = SuitColor(suit);
    const int w = IndexGlyphWidth(value);
    const int x = 3 + (9 - w) / 2, y = 4;
    for (bool turned : {false, true}) {
        DrawIndexGlyph(canvas, value, x, y, turned, ink);
        const double cx = 7.0, cy = 19.5;
        // At the card's own size the black signs are drawn by pixels, so the
        // spade and the club read apart; red ones and the larger images keep
        // the drawn shapes.
        if (canvas.Factor() == 1 && DrawSmallSuitGlyph(canvas, suit, 3, 15, turned, ink)) continue;
        if (turned)
            DrawSuit(canvas, suit, TArtCanvas::Width - cx, TArtCanvas::Height - cy, 8, true, ink);
        else
            DrawSuit(canvas, suit, cx, cy, 8, false, ink);
    }
}

void DrawPips(TArtCanvas& canvas, int suit, int value) {
    for (const TPip& pip : PipLayout(value))
        DrawSuit(canvas, suit, pip.X, RowTop + RowSpan * pip.T, PipWidth, pip.T > 0.5,
                 SuitColor(suit));
}

void DrawAce(TArtCanvas& canvas, int suit) {
    const QColor ink = SuitColor(suit);
    if (suit == ArtSpades) {
        // The ace of spades carries the deck's ornament: a large spade in a
        // ring of fine lines.
        QPainterPath ring;
        ring.addEllipse(QPointF(35.5, 48), 23, 23);
        canvas.Stroke(ring, 0.8, ink);
        DrawSuit(canvas, suit, 35.5, 48, 32, false, ink);
        return;
    }
    DrawSuit(canvas, suit, 35.5, 48, 30, false, ink);
}

} // namespace

QImage DrawFace(int suit, int value, int factor) {
    TArtCanvas canvas(Qt::white, factor);
    if (value == 1)
        DrawAce(canvas, suit);
    else if (value <= 10)
        DrawPips(canvas, suit, value);
    else
        DrawCourtPicture(canvas, suit, value);
    DrawIndices(canvas, suit, value);
    QImage image = canvas.Result();
    ApplyOutline(image, Qt::white);
    return image;
}

void ApplyOutline(QImage& image, QColor outside) {
    const int f = image.width() / TArtCanvas::Width;
    const int w = TArtCanvas::Width, h = TArtCanvas::Height;
    // One card pixel: a block of f x f image pixels.
    auto set = [&](int x, int y, QRgb color) {
        for (int sy = 0; sy < f; ++sy)
            for (int sx = 0; sx < f; ++sx)
                image.setPixel(x * f + sx, y * f + sy, color);
    };
    const QRgb black = qRgb(0, 0, 0);
    for (int x = 0; x < w; ++x) {
        set(x, 0, black);
        set(x, h - 1, black);
    }
    for (int y = 0; y < h; ++y) {
        set(0, y, black);
        set(w - 1, y, black);
    }
    // Each corner: the corner pixel and its neighbours along both edges lie
    // outside; the pixel diagonally inside closes the outline.
    for (int cx : {0, w - 1}) {
        for (int cy : {0, h - 1}) {
            const int dx = cx == 0 ? 1 : -1, dy = cy == 0 ? 1 : -1;
            set(cx, cy, outside.rgb());
            set(cx + dx, cy, outside.rgb());
            set(cx, cy + dy, outside.rgb());
            set(cx + dx, cy + dy, black);
        }
    }
}
