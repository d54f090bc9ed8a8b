/*
 * Builds the suit signs in two ways: as smooth outlines that scale to a given width, and as fixed
 * patterns of pixels for the card corners. Outlines start in a unit box, are scaled by SuitPath
 * and placed by DrawSuit. Patterns are tables of text rows that DrawRows copies to the canvas one
 * pixel at a time. Index values reach their pattern through IndexText, whose string is the key
 * into the glyph table.
 */
#include "SuitShapes.h"

#include <QTransform>
#include <cstring>

namespace {

// The shapes are drawn in a box from -1 to 1 across; the height is about
// the same. Curves are cubic so they stay round at every size.
QPainterPath Heart() {
    // Starts at the notch and runs clockwise, the left half mirroring the right, so a changed x on
    // one side needs its negative on the other.
    QPainterPath p(QPointF(0, -0.50));
    p.cubicTo(0.18, -0.98, 0.98, -1.02, 1.0, -0.36);
    p.cubicTo(1.02, 0.16, 0.42, 0.50, 0, 1.0);
    p.cubicTo(-0.42, 0.50, -1.02, 0.16, -1.0, -0.36);
    p.cubicTo(-0.98, -1.02, -0.18, -0.98, 0, -0.50);
    p.closeSubpath();
    return p;
}

// Spans only -0.80 to 0.80 across, so SuitPath with width 10 gives a diamond 8 wide and 10.5 high.
QPainterPath Diamond() {
    QPainterPath p(QPointF(0, -1.05));
    p.cubicTo(0.25, -0.62, 0.52, -0.30, 0.80, 0);
    p.cubicTo(0.52, 0.30, 0.25, 0.62, 0, 1.05);
    p.cubicTo(-0.25, 0.62, -0.52, 0.30, -0.80, 0);
    p.cubicTo(-0.52, -0.30, -0.25, -0.62, 0, -1.05);
    p.closeSubpath();
    return p;
}

QPainterPath Spade() {
    QPainterPath p(QPointF(0, -1.05));
    p.cubicTo(0.30, -0.62, 1.02, -0.30, 1.0, 0.22);
    // The lobe curls back to x = 0.08, leaving a neck 0.16 wide from which the foot flares out;
    // one outline covers both.
    p.cubicTo(0.98, 0.72, 0.36, 0.80, 0.08, 0.42);
    p.cubicTo(0.10, 0.70, 0.22, 0.92, 0.46, 1.02);
    p.lineTo(-0.46, 1.02);
    p.cubicTo(-0.22, 0.92, -0.10, 0.70, -0.08, 0.42);
    p.cubicTo(-0.36, 0.80, -0.98, 0.72, -1.0, 0.22);
    p.cubicTo(-1.02, -0.30, -0.30, -0.62, 0, -1.05);
    p.closeSubpath();
    return p;
}

QPainterPath Club() {
    QPainterPath p;
    // The parts overlap, and the default odd-even rule would leave holes there. Winding fill needs
    // them to run the same way round: Qt's ellipses go clockwise, and so does the stem below.
    p.setFillRule(Qt::WindingFill);
    const double r = 0.45;
    p.addEllipse(QPointF(0, -0.53), r, r);
    p.addEllipse(QPointF(-0.54, 0.17), r, r);
    p.addEllipse(QPointF(0.54, 0.17), r, r);
    // The side lobes' centres are 1.08 apart but their radii add up to 0.90, so this disc closes
    // the gap between them.
    QPainterPath middle;
    middle.addEllipse(QPointF(0, 0.0), 0.3, 0.3);
    p.addPath(middle);
    QPainterPath stem(QPointF(0.1, 0.1));
    stem.cubicTo(0.12, 0.62, 0.22, 0.90, 0.46, 1.02);
    stem.lineTo(-0.46, 1.02);
    stem.cubicTo(-0.22, 0.90, -0.12, 0.62, -0.1, 0.1);
    stem.closeSubpath();
    p.addPath(stem);
    return p;
}

// Glyphs of the indices, '#' a pixel of ink. Strokes are two pixels wide
// so the value reads at a glance even at this size.
struct TGlyph {
    const char* Text;
    // Rows of one glyph must be equally long, as IndexGlyphWidth measures only the first.
    const char* Rows[IndexGlyphHeight];
};

// The "A" must stay first, because GlyphOf falls back to it; the other entries may stand in any
// order.
const TGlyph Glyphs[] = {
    {"A",
     {"..##..", ".####.", "##..##", "##..##", "##..##", "######", "##..##", "##..##", "##..##"}},
    {"2",
     {".####.", "##..##", "....##", "....##", "...##.", "..##..", ".##...", "##....", "######"}},
    {"3",
     {".####.", "##..##", "....##", "...##.", "..###.", "....##", "....##", "##..##", ".####."}},
    {"4",
     {"...##.", "..###.", ".####.", "##.##.", "##.##.", "######", "...##.", "...##.", "...##."}},
    {"5",
     {"######", "##....", "##....", "#####.", "....##", "....##", "....##", "##..##", ".####."}},
    {"6",
     {".####.", "##..##", "##....", "#####.", "##..##", "##..##", "##..##", "##..##", ".####."}},
    {"7",
     {"######", "....##", "....##", "...##.", "...##.", "..##..", "..##..", "..##..", "..##.."}},
    {"8",
     {".####.", "##..##", "##..##", "##..##", ".####.", "##..##", "##..##", "##..##", ".####."}},
    {"9",
     {".####.", "##..##", "##..##", "##..##", "##..##", ".#####", "....##", "##..##", ".####."}},
    {"10",
     {".##..###.", "###.##.##", ".##.##.##", ".##.##.##", ".##.##.##", ".##.##.##", ".##.##.##",
      ".##.##.##", ".##..###."}},
    {"J",
     {"..####", "....##", "....##", "....##", "....##", "....##", "##..##", "##..##", ".####."}},
    {"Q",
     {".####.", "##..##", "##..##", "##..##", "##..##", "##..##", "##.###", ".####.", "....##"}},
    {"K",
     {"##..##", "##..##", "##.##.", "####..", "###...", "####..", "##.##.", "##..##", "##..##"}},
};

const char* const SmallSpade[SmallSuitSize] = {"....#....", "...###...", "..#####..",
                                               ".#######.", "#########", "#########",
                                               ".##.#.##.", "....#....", "..#####.."};
const char* const SmallClub[SmallSuitSize] = {"...###...", "..#####..", "..#####..",
                                              ".##.#.##.", "#########", "#########",
                                              ".##.#.##.", "....#....", "..#####.."};

void DrawRows(TArtCanvas& canvas, const char* const* rows, int height, int x, int y, bool turned,
              QColor color) {
    for (int row = 0; row < height; ++row) {
        // Runs to the end of the string, so the 6-column glyphs and the 9-column "10" share this
        // loop.
        for (int col = 0; rows[row][col]; ++col) {
            if (rows[row][col] != '#') continue;
            const int px = x + col, py = y + row;
            // Mirroring both axes is a half turn. Pixels count from 0, hence the -1: px 0 lands on
            // Width - 1.
            if (turned)
                canvas.Pixel(TArtCanvas::Width - 1 - px, TArtCanvas::Height - 1 - py, color);
            else
                canvas.Pixel(px, py, color);
        }
    }
}

// Compares the text itself, not pointers. A value outside 1 to 13 yields "?", which matches no
// entry.
const TGlyph& GlyphOf(int value) {
    const char* text = IndexText(value);
    for (const TGlyph& g : Glyphs)
        if (std::strcmp(g.Text, text) == 0) return g;
    return Glyphs[0];
}

} // namespace

// The unit box is 2 across, so width 20 scales by 10. Any suit not named here becomes a heart.
QPainterPath SuitPath(int suit, double width) {
    QPainterPath unit = suit == ArtSpades     ? Spade()
                        : suit == ArtDiamonds ? Diamond()
                        : suit == ArtClubs    ? Club()
                                              : Heart();
    return QTransform::fromScale(width / 2, width / 2).map(unit);
}

void DrawSuit(TArtCanvas& canvas, int suit, double cx, double cy, double width, bool turned,
              QColor color) {
    QTransform t;
    // Qt applies the later call to the points first: the sign turns about its own centre, then
    // moves. Unlike the pixel glyphs, its position isn't mirrored, so the caller passes the final
    // centre.
    t.translate(cx, cy);
    if (turned) t.rotate(180);
    canvas.Fill(t.map(SuitPath(suit, width)), color);
}

bool IsRedSuit(int suit) {
    return suit == ArtDiamonds || suit == ArtHearts;
}

QColor SuitColor(int suit) {
    return IsRedSuit(suit) ? Rgb(0xD0121E) : Rgb(0x111111);
}

// Values count from 1, so 11 reads texts[10], "J".
const char* IndexText(int value) {
    static const char* texts[] = {"A", "2", "3", "4", "5", "6", "7", "8", "9", "10", "J", "Q", "K"};
    return value >= 1 && value <= 13 ? texts[value - 1] : "?";
}

int IndexGlyphWidth(int value) {
    return int(std::strlen(GlyphOf(value).Rows[0]));
}

void DrawIndexGlyph(TArtCanvas& canvas, int value, int x, int y, bool turned, QColor color) {
    DrawRows(canvas, GlyphOf(value).Rows, IndexGlyphHeight, x, y, turned, color);
}

bool DrawSmallSuitGlyph(TArtCanvas& canvas, int suit, int x, int y, bool turned, QColor color) {
    const char* const* rows = suit == ArtSpades  ? SmallSpade
                              : suit == ArtClubs ? SmallClub
                                                 : nullptr;
    // DrawRows reads the rows unchecked, so suits without a pattern must leave here.
    if (!rows) return false;
    DrawRows(canvas, rows, SmallSuitSize, x, y, turned, color);
    return true;
}
