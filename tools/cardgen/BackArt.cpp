/*
 * Draws one card back, chosen by number, and returns it as an image. DrawBack sets up a white
 * canvas, clips its painter to the field and hands the canvas to one drawing function, or to
 * DrawBackScene for numbers it has no case for; then it lifts the clip, takes the result and
 * passes it through ApplyOutline. The drawing functions keep nothing between calls and paint back
 * to front, so the order of their statements decides what covers what. Many of them run their
 * patterns past the field and count on the clip, so they need DrawBack's setup.
 */
#include "BackArt.h"
#include "CardArt.h"

#include <QTransform>
#include <cmath>

// The patterned backs: two lattices, two of fishes, two of leaves and one of
// roses. The scenes are in BackScenes.cpp.

namespace {

void Standard1(TArtCanvas& canvas) {
    // A blue diamond lattice with a light dot in every diamond.
    canvas.Rect(Back::X, Back::Y, Back::W, Back::H, Rgb(0x1B4A96));
    const QColor line = Rgb(0x5E93DE);
    // Each c gives two lines at 45 degrees, one falling to the right and one to the left. The
    // left-going ones reach the field's lower right corner (68, 93) only at c = 161, so c has to
    // run that far; the right-going ones need c down to -90 for the lower left corner (3, 93).
    for (double c = -100; c < 170; c += 7) {
        canvas.Line(c, 0, c + 100, 100, 0.9, line);
        canvas.Line(c, 0, c - 100, 100, 0.9, line);
    }
    for (double y = 0; y < 100; y += 7)
        for (double x = -3.5; x < 80; x += 7) {
            // y / 7 is the row number, and odd rows move by half a step: y = 7 is row 1 with dots
            // at x = 0, 7, 14, while y = 14 is row 2 with dots at 3.5 and 10.5.
            const double dx = (int(y / 7) % 2) ? 3.5 : 0;
            canvas.Ellipse(x + dx + 0.0, y + 3.5 + 0.0, 0.9, 0.9, Rgb(0xCFE0FA));
        }
    // A border is centred on its inset, so these three cover 0 to 1, 2 to 3 and 3 to 4 units from
    // the edge. Between 1 and 2 the lattice shows through.
    BackBorder(canvas, Rgb(0x0E2A5C), 0.5, 1.0);
    BackBorder(canvas, Rgb(0xE8F0FC), 2.5, 1.0);
    BackBorder(canvas, Rgb(0x0E2A5C), 3.5, 1.0);
}

void Standard2(TArtCanvas& canvas) {
    // Red ground with rows of small four-leaved rosettes, every other row
    // shifted by half a step.
    canvas.Rect(Back::X, Back::Y, Back::W, Back::H, Rgb(0xA3162B));
    const QColor petal = Rgb(0xF6BCC4), heart = Rgb(0xF2C230);
    for (int row = 0; row < 14; ++row) {
        const double y = Back::Y + 4 + row * 7;
        // Column -1 serves the shifted rows: there x = 3 + 4 - 8 + 4 = 3, so half a rosette shows
        // at the left edge. In the other rows it falls at x = -1 and is clipped away.
        for (int col = -1; col < 10; ++col) {
            const double x = Back::X + 4 + col * 8 + (row % 2 ? 4 : 0);
            for (auto [dx, dy] : {std::pair{-1.6, 0.0}, {1.6, 0.0}, {0.0, -1.6}, {0.0, 1.6}})
                canvas.Ellipse(x + dx, y + dy, 1.25, 1.25, petal);
            canvas.Ellipse(x, y, 0.8, 0.8, heart);
        }
    }
    BackBorder(canvas, Rgb(0x5C0A16), 0.5, 1.0);
    BackBorder(canvas, heart, 2.0, 1.0);
    BackBorder(canvas, Rgb(0x5C0A16), 3.0, 1.0);
}

// A fish around (x, y), `length` long, facing left or right.
void Fish(TArtCanvas& canvas, double x, double y, double length, bool facingRight, QColor body,
          QColor stripe, bool striped = true) {
    // The shape below spans -1 to 1, so half the length is the scale that makes the fish `length`
    // units long.
    const double s = length / 2;
    QPainterPath shape;
    shape.moveTo(-1.0, 0); // the nose, at the left in units
    shape.cubicTo(-0.7, -0.62, 0.25, -0.62, 0.55, -0.1);
    shape.lineTo(1.0, -0.48);
    shape.lineTo(0.9, 0);
    shape.lineTo(1.0, 0.48);
    shape.lineTo(0.55, 0.1);
    shape.cubicTo(0.25, 0.62, -0.7, 0.62, -1.0, 0);
    shape.closeSubpath();
    const QColor ink = Rgb(0x10202A);
    canvas.Outlined(Placed(shape, x, y, s, 0, facingRight), body, ink, 0.7);
    if (striped) {
        // The stripes grow with the fish but are at least 1 wide: a length of 30 gives about 2.1,
        // a length of 14 exactly 1.
        for (double u : {-0.45, 0.05}) {
            QPainterPath band(QPointF(u, -0.5));
            band.cubicTo(u + 0.12, -0.2, u + 0.12, 0.2, u, 0.5);
            canvas.Stroke(Placed(band, x, y, s, 0, facingRight), std::max(1.0, length / 14),
                          stripe);
        }
    }
    QPainterPath fin(QPointF(-0.2, -0.42));
    fin.lineTo(0.15, -0.78);
    fin.lineTo(0.3, -0.38);
    fin.closeSubpath();
    canvas.Outlined(Placed(fin, x, y, s, 0, facingRight), body, ink, 0.5);
    // The eye is placed in canvas units rather than through Placed, so its side must be chosen
    // here. A fish of length 30 facing left has s = 15 and its eye 9.75 to the left of x. The
    // lower limit of 0.9 leaves room for the fixed pupil of 0.55 in small fish.
    const double eyeX = facingRight ? x + 0.65 * s : x - 0.65 * s;
    canvas.Ellipse(eyeX, y - 0.12 * s, std::max(0.9, 0.1 * s), std::max(0.9, 0.1 * s), Qt::white);
    // The pupil sits a little towards the nose.
    canvas.Ellipse(eyeX + (facingRight ? 0.2 : -0.2), y - 0.12 * s, 0.55, 0.55, ink);
}

void Bubble(TArtCanvas& canvas, double x, double y, double r) {
    QPainterPath ring;
    ring.addEllipse(QPointF(x, y), r, r);
    canvas.Stroke(ring, 0.6, Rgb(0xDDF6FF));
    canvas.Ellipse(x - r * 0.35, y - r * 0.35, 0.45, 0.45, Qt::white);
}

// A strand rooted at the field's lower edge, y = 93. The two control points pull to opposite
// sides, which gives an S-shaped bend, and a negative sway mirrors it. With height 30 the tip is
// at y = 63, half the sway away from x.
void Weed(TArtCanvas& canvas, double x, double height, double sway, QColor color) {
    QPainterPath weed(QPointF(x, Back::Y + Back::H));
    const double top = Back::Y + Back::H - height;
    weed.cubicTo(x + sway, Back::Y + Back::H - height / 3, x - sway, top + height / 3, x + sway / 2,
                 top);
    canvas.Stroke(weed, 1.6, color);
}

void Fishes1(TArtCanvas& canvas) {
    // Under water: light from the surface, weed and a sandy floor, three fish.
    canvas.VerticalGradient(Back::X, Back::Y, Back::W, Back::H, Rgb(0x4CC3E6), Rgb(0x0A3A70));
    for (double y : {8.0, 13.0}) {
        QPainterPath wave(QPointF(0, y));
        // Nine pieces of 8 units, each starting where the last one ended, carry the wave to x =
        // 72, past the field's right edge at 68.
        for (double x = 0; x < 72; x += 8)
            wave.cubicTo(x + 2, y - 1.6, x + 6, y + 1.6, x + 8, y);
        canvas.Stroke(wave, 0.7, Rgb(0xA6E6F6));
    }
    // Both centres lie below the field's lower edge at 93, so only the tops show, from y = 88 and
    // 89 down. The weed is drawn later and stands in front of the sand.
    canvas.Ellipse(20, 98, 30, 10, Rgb(0xD8C08A));
    canvas.Ellipse(58, 100, 24, 11, Rgb(0xC9AE74));
    Weed(canvas, 9, 30, 4, Rgb(0x2E8B57));
    Weed(canvas, 14, 22, -3, Rgb(0x3CB371));
    Weed(canvas, 60, 34, -4, Rgb(0x2E8B57));
    Weed(canvas, 64, 20, 3, Rgb(0x3CB371));
    Fish(canvas, 38, 50, 30, false, Rgb(0xF57C1F), Qt::white);
    Fish(canvas, 22, 27, 15, true, Rgb(0xFFD23F), Rgb(0x1A6FB0));
    Fish(canvas, 50, 76, 14, false, Rgb(0xE84A5F), Rgb(0xFFE0E6));
    Bubble(canvas, 19, 46, 1.6);
    Bubble(canvas, 16, 40, 1.1);
    Bubble(canvas, 18, 35, 0.8);
    Bubble(canvas, 55, 28, 1.3);
    Bubble(canvas, 57, 22, 0.9);
    BackBorder(canvas, Rgb(0x06284F), 0.5, 1.0);
}

void Fishes2(TArtCanvas& canvas) {
    // A tiling of small fish in rows that swim in turn left and right.
    canvas.Rect(Back::X, Back::Y, Back::W, Back::H, Rgb(0x0D5E6B));
    const QColor colors[] = {Rgb(0xF2B233), Rgb(0xF47C5A), Rgb(0xF8E7C0)};
    for (int row = 0; row < 9; ++row) {
        const double y = Back::Y + 6 + row * 10;
        QPainterPath wave(QPointF(0, y + 5));
        for (double x = 0; x < 72; x += 6)
            wave.cubicTo(x + 1.5, y + 4, x + 4.5, y + 6, x + 6, y + 5);
        canvas.Stroke(wave, 0.6, Rgb(0x2A8C96));
        for (int col = -1; col < 5; ++col) {
            const double x = Back::X + 8 + col * 16 + (row % 2 ? 8 : 0);
            // Adding 3 keeps the index from going negative, as % in C++ takes the sign of its left
            // side: row 0, column -1 gives (0 - 1 + 3) % 3 = 2. The stripe colour has no effect
            // here, since striped is false.
            Fish(canvas, x, y, 11, row % 2 == 0, colors[(row + col + 3) % 3], Rgb(0x0D5E6B), false);
        }
    }
    BackBorder(canvas, Rgb(0xF2B233), 1.5, 1.0);
    BackBorder(canvas, Rgb(0x06343B), 0.5, 1.0);
}

// Two mirrored curves from the tip at (0, -1) to the base at (0, 1). Size and turn come from
// Placed.
QPainterPath LeafShape() {
    QPainterPath leaf(QPointF(0, -1));
    leaf.cubicTo(0.62, -0.55, 0.55, 0.45, 0, 1);
    leaf.cubicTo(-0.55, 0.45, -0.62, -0.55, 0, -1);
    leaf.closeSubpath();
    return leaf;
}

void Leaf(TArtCanvas& canvas, double x, double y, double size, double degrees, QColor fill,
          QColor vein) {
    canvas.Outlined(Placed(LeafShape(), x, y, size, degrees), fill, Rgb(0x1B3A16), 0.6);
    // The rib ends at 1.25, a quarter unit beyond the leaf's base, and so forms the stalk too. It
    // needs the same place, size and angle as the leaf to stay on its axis.
    QPainterPath rib(QPointF(0, -0.8));
    rib.lineTo(0, 1.25);
    canvas.Stroke(Placed(rib, x, y, size, degrees), 0.5, vein);
}

void Leaves1(TArtCanvas& canvas) {
    // Green sprigs on a pale ground: a stem with leaves on both sides,
    // repeated in slanting rows.
    canvas.Rect(Back::X, Back::Y, Back::W, Back::H, Rgb(0xEAF4DC));
    const QColor greens[] = {Rgb(0x2E7D32), Rgb(0x4CAF50), Rgb(0x7CB342)};
    for (int row = 0; row < 5; ++row) {
        for (int col = -1; col < 3; ++col) {
            const double x = Back::X + 12 + col * 24 + (row % 2 ? 12 : 0);
            const double y = Back::Y + 6 + row * 20;
            QPainterPath stem(QPointF(x - 7, y + 14));
            stem.cubicTo(x - 2.5, y + 9.5, x + 1, y + 4.5, x + 5, y - 2.5);
            canvas.Stroke(stem, 0.9, Rgb(0x5D4037));
            // The leaves take c, c + 1 and c + 2 modulo 3, so every sprig shows all three greens,
            // in an order that shifts from one sprig to the next.
            const int c = (row + col + 3) % 3;
            Leaf(canvas, x - 5.5, y + 7.5, 4.4, -65, greens[c], Rgb(0xC5E1A5));
            Leaf(canvas, x + 2, y + 10.5, 4.2, 120, greens[(c + 1) % 3], Rgb(0xC5E1A5));
            Leaf(canvas, x + 5, y - 1.5, 4.6, 30, greens[(c + 2) % 3], Rgb(0xC5E1A5));
        }
    }
    BackBorder(canvas, Rgb(0x2E7D32), 0.5, 1.0);
    BackBorder(canvas, Rgb(0x7CB342), 2.0, 0.8);
}

// A maple leaf of unit size: three big lobes, two small ones at the base
// beside the stalk, each lobe with a tooth on either side.
QPainterPath MapleShape() {
    struct TLobe {
        double Angle, Length;
    };
    // With y growing downwards the angles run clockwise, and -90 is the top. They must stay in
    // rising order, because the outline is drawn lobe by lobe.
    const TLobe lobes[] = {{-90, 1.0}, {-28, 0.92}, {38, 0.55}, {142, 0.55}, {208, 0.92}};
    auto polar = [](double degrees, double r) {
        const double a = degrees * M_PI / 180;
        return QPointF(r * std::cos(a), r * std::sin(a));
    };
    QPainterPath leaf;
    for (int i = 0; i < 5; ++i) {
        const double a = lobes[i].Angle, l = lobes[i].Length;
        // Across a lobe the radius goes 0.5, 0.72, 0.62, 1 and back again, as fractions of its
        // length. The dip to 0.62 is what makes the tooth at 12 degrees stand out.
        const QPointF points[] = {
            polar(a - 20, 0.5 * l), polar(a - 12, 0.72 * l), polar(a - 6, 0.62 * l), polar(a, l),
            polar(a + 6, 0.62 * l), polar(a + 12, 0.72 * l), polar(a + 20, 0.5 * l)};
        for (const QPointF& p : points) {
            // On an empty path lineTo would start from the origin and pull the leaf's centre into
            // the outline, so the very first point is a moveTo.
            if (leaf.elementCount() == 0)
                leaf.moveTo(p);
            else
                leaf.lineTo(p);
        }
        // The notch before the next lobe; the deepest one, at the bottom,
        // is where the stalk joins.
        const double next = i < 4 ? lobes[i + 1].Angle : 270;
        // After the last lobe, next is 270, the top lobe's -90 plus a full turn, so the midpoint
        // is (208 + 270) / 2 = 239, at the upper left. With -90 it would be 59, on the opposite
        // side of the leaf. For i = 2 the midpoint is (38 + 142) / 2 = 90, straight down.
        leaf.lineTo(polar((a + next) / 2, i == 2 ? 0.12 : 0.3));
    }
    leaf.closeSubpath();
    return leaf;
}

void Leaves2(TArtCanvas& canvas) {
    // Autumn: maple leaves scattered on dark earth.
    canvas.VerticalGradient(Back::X, Back::Y, Back::W, Back::H, Rgb(0x5A3A22), Rgb(0x3A2414));
    struct TLeaf {
        double X, Y, Size, Angle;
        unsigned Color;
    };
    const TLeaf leaves[] = {
        {12, 10, 8, -20, 0xE8731A}, {34, 8, 7, 25, 0xF2B705},    {56, 12, 8, -5, 0xC62828},
        {22, 25, 9, 40, 0xC62828},  {48, 29, 10, -35, 0xE8731A}, {8, 38, 7, 10, 0xF2B705},
        {32, 45, 11, 5, 0xE8731A},  {60, 46, 8, 60, 0xF2B705},   {15, 58, 9, -45, 0xC62828},
        {46, 62, 9, 20, 0xA0522D},  {28, 70, 8, 70, 0xF2B705},   {62, 74, 7, -25, 0xE8731A},
        {10, 81, 8, 15, 0xE8731A},  {38, 85, 9, -10, 0xC62828},  {56, 91, 7, 35, 0xF2B705},
        {22, 94, 7, -60, 0xA0522D},
    };
    // Drawn in table order, so a later entry lies on top where leaves meet. All shades come from
    // one colour; a higher factor for darker() gives a darker tone, so the veins (135) are
    // lightest, then the stalk (160), then the outline (200).
    for (const TLeaf& l : leaves) {
        const QColor fill = Rgb(l.Color);
        QPainterPath stalk(QPointF(0, 0.4));
        stalk.lineTo(0, 1.25);
        canvas.Stroke(Placed(stalk, l.X, l.Y, l.Size, l.Angle), 0.8, fill.darker(160));
        canvas.Outlined(Placed(MapleShape(), l.X, l.Y, l.Size, l.Angle), fill, fill.darker(200),
                        0.6);
        for (double a : {0.0, -72.0, 72.0}) {
            QPainterPath vein(QPointF(0, 0.3));
            vein.lineTo(0, -0.7);
            canvas.Stroke(Placed(vein, l.X, l.Y, l.Size, l.Angle + a), 0.35, fill.darker(135));
        }
    }
    BackBorder(canvas, Rgb(0xE8731A), 1.5, 1.0);
    BackBorder(canvas, Rgb(0x24160C), 0.5, 1.0);
}

void Rose(TArtCanvas& canvas, double x, double y, double r) {
    const QColor outer = Rgb(0xB0102A), inner = Rgb(0xD8233E), dark = Rgb(0x5E0614);
    // Five outer petals round a cup, a spiral of petal edges in the middle.
    for (int k = 0; k < 5; ++k) {
        // The first petal points up, and each one overlaps the one before. For r = 11 the petal
        // centres lie 5.28 out and reach 5.28 + 6.05 = 11.33, slightly more than r.
        const double a = (-90 + 72 * k) * M_PI / 180;
        canvas.Outlined(
            EllipsePath(x + 0.48 * r * std::cos(a), y + 0.48 * r * std::sin(a), 0.55 * r, 0.55 * r),
            outer, dark, 0.6);
    }
    canvas.Outlined(EllipsePath(x, y, 0.62 * r, 0.6 * r), inner, dark, 0.6);
    QPainterPath spiral;
    spiral.moveTo(x, y);
    // Radius and angle grow together, giving 1.6 turns made of short straight pieces. The spiral
    // ends at 0.48 r, inside the cup drawn before it.
    for (double t = 0; t <= 1.0; t += 0.02) {
        const double angle = t * 3.2 * M_PI, rr = 0.48 * r * t;
        spiral.lineTo(x + rr * std::cos(angle), y + rr * std::sin(angle) * 0.95);
    }
    canvas.Stroke(spiral, std::max(0.55, r / 14), dark);
    canvas.Ellipse(x - 0.25 * r, y - 0.3 * r, 0.12 * r, 0.09 * r, Rgb(0xF27A8A));
}

void Roses(TArtCanvas& canvas) {
    // A bouquet: one large rose in the middle, four smaller ones round it,
    // leaves between them, on a dark green ground with a fine lattice.
    canvas.Rect(Back::X, Back::Y, Back::W, Back::H, Rgb(0x133A24));
    for (double c = -100; c < 170; c += 9) {
        canvas.Line(c, 0, c + 100, 100, 0.5, Rgb(0x1E5235));
        canvas.Line(c, 0, c - 100, 100, 0.5, Rgb(0x1E5235));
    }
    const QColor leafGreen = Rgb(0x3E9B4F), vein = Rgb(0xA5D6A7);
    // These four come before the large rose, which is drawn last and covers the ends of their
    // stalks.
    Leaf(canvas, Back::CX - 13, Back::CY - 2, 5, -70, leafGreen, vein);
    Leaf(canvas, Back::CX + 13, Back::CY + 2, 5, 110, leafGreen, vein);
    Leaf(canvas, Back::CX - 2, Back::CY + 15, 5, 200, leafGreen, vein);
    Leaf(canvas, Back::CX + 2, Back::CY - 15, 5, 20, leafGreen, vein);
    for (auto [dx, dy] : {std::pair{-16.0, -26.0}, {16.0, -26.0}, {-16.0, 26.0}, {16.0, 26.0}}) {
        // The sign of dx * dy tells the diagonals apart: (-16, -26) gives 416 and 135 degrees,
        // (16, -26) gives -416 and 45.
        Leaf(canvas, Back::CX + dx * 1.45, Back::CY + dy * 0.72, 3.6, dx * dy > 0 ? 135 : 45,
             leafGreen, vein);
        Rose(canvas, Back::CX + dx, Back::CY + dy, 7);
    }
    Rose(canvas, Back::CX, Back::CY, 11);
    BackBorder(canvas, Rgb(0xC8102E), 1.5, 1.0);
    BackBorder(canvas, Rgb(0x0A2014), 0.5, 1.0);
}

} // namespace

// Strokes a rectangle whose centre line lies `inset` inside the field, so the border reaches from
// inset - width / 2 to inset + width / 2; the default arguments cover 1 to 2 units. If the inset
// is less than half the width, the outer part leaves the field and is clipped.
void BackBorder(TArtCanvas& canvas, QColor color, double inset, double width) {
    QPainterPath frame;
    frame.addRect(Back::X + inset, Back::Y + inset, Back::W - 2 * inset, Back::H - 2 * inset);
    QPainterPathStroker stroker;
    stroker.setWidth(width);
    // Mitred joins keep the corners square; the stroker's default bevel would cut them off.
    stroker.setJoinStyle(Qt::MiterJoin);
    canvas.Fill(stroker.createStroke(frame), color);
}

QImage DrawBack(int design, int factor) {
    TArtCanvas canvas(Qt::white, factor);
    QPainter& p = canvas.P();
    p.save();
    // The canvas starts white, and this clip keeps the 3-unit margin that way however far a
    // pattern runs.
    p.setClipRect(QRectF(Back::X, Back::Y, Back::W, Back::H));
    switch (design) {
    case 0:
        Standard1(canvas);
        break;
    case 1:
        Standard2(canvas);
        break;
    case 2:
        Fishes1(canvas);
        break;
    case 3:
        Fishes2(canvas);
        break;
    case 5:
        Leaves1(canvas);
        break;
    case 6:
        Leaves2(canvas);
        break;
    case 8:
        Roses(canvas);
        break;
    default:
        // Scenes 4, 7, 9 and 10 arrive here, and so does any unknown number, which ends up as the
        // hand.
        DrawBackScene(canvas, design);
        break;
    }
    // Balances the save above, so the painter is unclipped again when the result is taken.
    p.restore();
    QImage image = canvas.Result();
    ApplyOutline(image, Qt::white);
    return image;
}
