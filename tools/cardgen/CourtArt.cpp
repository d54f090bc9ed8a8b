#include "CardArt.h"
#include "SuitShapes.h"

#include <QTransform>

// The jacks, queens and kings share one frame: a double-ended picture, the
// upper half drawn once and repeated turned round below the middle line.
// Each rank has its own headwear, hair, robe and emblem so they are told
// apart at a glance: the king a spiked crown, a white beard, an ermine
// collar and a sceptre; the queen a tiara, long hair, a necklace and a rose;
// the jack a feathered cap, a striped doublet and a halberd.

namespace {

constexpr double FrameLeft = 13, FrameTop = 11, FrameWidth = 45, FrameHeight = 74;
constexpr double Middle = FrameTop + FrameHeight / 2; // 48
constexpr double HeadX = 35.5, HeadY = 26.5;          // centre of the face
constexpr double Shoulder = 35.5;                     // where the robe begins

struct TCourtColors {
    QColor Robe, RobeDark, Trim, TrimDark, Ink, Skin, Hair, Accent, Ground;
};

TCourtColors ColorsFor(int suit, int value) {
    TCourtColors c;
    if (IsRedSuit(suit)) {
        c.Robe = Rgb(0xC8142A);
        c.RobeDark = Rgb(0x8A0C1C);
    } else {
        c.Robe = Rgb(0x2C2C34);
        c.RobeDark = Rgb(0x5A5A66);
    }
    // Each suit has its own jewels and a faint tint behind the picture.
    switch (suit) {
    case ArtSpades:
        c.Accent = Rgb(0x2A5AC8);
        c.Ground = Rgb(0xEDF1F8);
        break;
    case ArtDiamonds:
        c.Accent = Rgb(0x1E9A8A);
        c.Ground = Rgb(0xFFF6E2);
        break;
    case ArtClubs:
        c.Accent = Rgb(0x2E9E48);
        c.Ground = Rgb(0xEEF5EC);
        break;
    default:
        c.Accent = Rgb(0x8A3FB8);
        c.Ground = Rgb(0xFFEFF0);
        break;
    }
    c.Trim = Rgb(0xF2C230);
    c.TrimDark = Rgb(0xB8860B);
    c.Ink = Rgb(0x1A1410);
    c.Skin = Rgb(0xF9DCC0);
    c.Hair = value == 13 ? Rgb(0xECECEC) : value == 12 ? Rgb(0xB8742A) : Rgb(0x6A3E1C);
    return c;
}

// Shoulders and robe, from the neck down to the middle line, each rank with
// its own pattern and collar.
void DrawRobe(TArtCanvas& canvas, const TCourtColors& c, int value) {
    QPainterPath robe(QPointF(17.5, Middle + 1));
    robe.lineTo(18.5, Shoulder + 6);
    robe.cubicTo(19, Shoulder + 1.5, 24, Shoulder, 30, Shoulder - 0.5);
    robe.lineTo(41, Shoulder - 0.5);
    robe.cubicTo(47, Shoulder, 52, Shoulder + 1.5, 52.5, Shoulder + 6);
    robe.lineTo(53.5, Middle + 1);
    robe.closeSubpath();
    canvas.Outlined(robe, c.Robe, c.Ink, 0.9);
    QPainter& p = canvas.P();
    p.save();
    p.setClipPath(robe, Qt::IntersectClip);
    if (value == 11) {
        // The jack's doublet: broad stripes.
        for (double x = 19; x < 53; x += 4)
            canvas.Rect(x, Shoulder, 1.6, Middle - Shoulder + 1, c.RobeDark);
    } else if (value == 12) {
        // The queen's gown: a gold lattice.
        for (double k = -20; k < 40; k += 6) {
            canvas.Line(14 + k, Shoulder, 14 + k + 14, Middle + 1, 0.45, c.Trim);
            canvas.Line(57 - k, Shoulder, 57 - k - 14, Middle + 1, 0.45, c.Trim);
        }
    } else {
        // The king's robe: gold dots.
        for (double y = Shoulder + 3.5; y < Middle + 1; y += 3.5)
            for (double x = 20 + (int(y) % 2) * 1.75; x < 52; x += 3.5)
                canvas.Ellipse(x, y, 0.6, 0.6, c.Trim);
    }
    p.restore();
    // A band of trim down the front.
    canvas.Outlined(
        PolygonPath({{33.5, Shoulder}, {37.5, Shoulder}, {37.5, Middle + 1}, {33.5, Middle + 1}}),
        c.Trim, c.TrimDark, 0.5);
    for (double y = Shoulder + 4; y < Middle; y += 4)
        canvas.Ellipse(35.5, y, 0.9, 0.9, c.Accent);
    if (value == 13) {
        // Ermine over the shoulders: white fur with black tails.
        QPainterPath cape(QPointF(19, Shoulder + 5.5));
        cape.cubicTo(20, Shoulder + 0.8, 26, Shoulder - 0.6, 35.5, Shoulder - 0.8);
        cape.cubicTo(45, Shoulder - 0.6, 51, Shoulder + 0.8, 52, Shoulder + 5.5);
        cape.cubicTo(45, Shoulder + 4, 40, Shoulder + 5, 35.5, Shoulder + 6);
        cape.cubicTo(31, Shoulder + 5, 26, Shoulder + 4, 19, Shoulder + 5.5);
        canvas.Outlined(cape, Qt::white, c.Ink, 0.7);
        for (double x : {23.0, 28.0, 43.0, 48.0})
            canvas.Rect(x, Shoulder + 2.2, 0.9, 1.6, c.Ink);
    } else if (value == 12) {
        // A pearl necklace.
        for (double t = 0; t <= 1.0001; t += 1.0 / 6) {
            const double x = 31 + 9 * t, y = Shoulder + 1.2 + 2.4 * (1 - (2 * t - 1) * (2 * t - 1));
            canvas.Ellipse(x, y, 0.8, 0.8, Qt::white);
        }
    } else {
        // A plain gold collar.
        QPainterPath collar(QPointF(29, Shoulder - 0.3));
        collar.cubicTo(31, Shoulder + 3.2, 40, Shoulder + 3.2, 42, Shoulder - 0.3);
        collar.closeSubpath();
        canvas.Outlined(collar, c.Trim, c.Ink, 0.6);
    }
}

void DrawFace(TArtCanvas& canvas, const TCourtColors& c, int value) {
    canvas.Outlined(
        PolygonPath({{32.8, HeadY + 4}, {38.2, HeadY + 4}, {38.2, Shoulder}, {32.8, Shoulder}}),
        c.Skin, c.Ink, 0.6);
    canvas.Outlined(EllipsePath(HeadX, HeadY, 5.6, 6.6), c.Skin, c.Ink, 0.8);
    // Eyes, brows, nose and mouth on whole pixels so they stay sharp.
    const QColor eye = Rgb(0x20304A);
    canvas.Rect(33, HeadY - 1, 1, 1.5, eye);
    canvas.Rect(37, HeadY - 1, 1, 1.5, eye);
    canvas.Rect(32.5, HeadY - 2.6, 2, 0.7, c.Ink);
    canvas.Rect(36.5, HeadY - 2.6, 2, 0.7, c.Ink);
    canvas.Rect(35.1, HeadY, 0.8, 2.2, Rgb(0xD09878));
    canvas.Rect(34, HeadY + 3.3, 3, 0.9, Rgb(0xC62838));
    canvas.Ellipse(32.3, HeadY + 1.8, 0.9, 0.6, Rgb(0xF4B0A0));
    canvas.Ellipse(38.7, HeadY + 1.8, 0.9, 0.6, Rgb(0xF4B0A0));
    if (value == 13) {
        // The king's beard and moustache.
        QPainterPath beard(QPointF(30.2, HeadY + 0.5));
        beard.cubicTo(30, HeadY + 7, 32.5, HeadY + 9.5, 35.5, HeadY + 10);
        beard.cubicTo(38.5, HeadY + 9.5, 41, HeadY + 7, 40.8, HeadY + 0.5);
        beard.cubicTo(39.5, HeadY + 3.5, 38, HeadY + 4.8, 35.5, HeadY + 4.8);
        beard.cubicTo(33, HeadY + 4.8, 31.5, HeadY + 3.5, 30.2, HeadY + 0.5);
        canvas.Outlined(beard, c.Hair, c.Ink, 0.7);
        QPainterPath moustache(QPointF(32, HeadY + 3.6));
        moustache.cubicTo(33.5, HeadY + 2, 35, HeadY + 2.2, 35.5, HeadY + 2.8);
        moustache.cubicTo(36, HeadY + 2.2, 37.5, HeadY + 2, 39, HeadY + 3.6);
        moustache.cubicTo(37.5, HeadY + 3.6, 36.3, HeadY + 3.7, 35.5, HeadY + 3.7);
        moustache.cubicTo(34.7, HeadY + 3.7, 33.5, HeadY + 3.6, 32, HeadY + 3.6);
        canvas.Outlined(moustache, c.Hair, c.Ink, 0.5);
    }
}

void DrawKingHead(TArtCanvas& canvas, const TCourtColors& c) {
    canvas.Outlined(EllipsePath(30.2, HeadY - 1, 1.8, 3.6), c.Hair, c.Ink, 0.6);
    canvas.Outlined(EllipsePath(40.8, HeadY - 1, 1.8, 3.6), c.Hair, c.Ink, 0.6);
    DrawFace(canvas, c, 13);
    // A crown of five spikes on a jewelled band.
    const double b = HeadY - 4; // lower edge of the band
    QPainterPath crown = PolygonPath({{29, b},
                                      {27.8, b - 10},
                                      {31.4, b - 5.5},
                                      {33.5, b - 11.5},
                                      {35.5, b - 6},
                                      {37.5, b - 11.5},
                                      {39.6, b - 5.5},
                                      {43.2, b - 10},
                                      {42, b}});
    canvas.Outlined(crown, c.Trim, c.Ink, 0.8);
    canvas.Outlined(
        PolygonPath({{28.7, b - 3.3}, {42.3, b - 3.3}, {42.1, b + 0.3}, {28.9, b + 0.3}}),
        c.TrimDark, c.Ink, 0.6);
    canvas.Ellipse(31.7, b - 1.5, 0.9, 0.9, c.Accent);
    canvas.Ellipse(35.5, b - 1.5, 1.0, 1.0, Rgb(0x2E9E48));
    canvas.Ellipse(39.3, b - 1.5, 0.9, 0.9, c.Accent);
    for (auto [x, y] :
         {std::pair{27.8, b - 10.2}, {33.5, b - 11.7}, {37.5, b - 11.7}, {43.2, b - 10.2}})
        canvas.Outlined(EllipsePath(x, y, 0.8, 0.8), c.Trim, c.Ink, 0.4);
}

void DrawQueenHead(TArtCanvas& canvas, const TCourtColors& c) {
    // Long hair falling to the shoulders behind the face.
    QPainterPath hair(QPointF(HeadX, HeadY - 7.5));
    hair.cubicTo(29.5, HeadY - 7.5, 29.5, HeadY - 1, 28.5, HeadY + 4);
    hair.cubicTo(28, HeadY + 7, 27.5, Shoulder + 1, 29, Shoulder + 2);
    hair.lineTo(42, Shoulder + 2);
    hair.cubicTo(43.5, Shoulder + 1, 43, HeadY + 7, 42.5, HeadY + 4);
    hair.cubicTo(41.5, HeadY - 1, 41.5, HeadY - 7.5, HeadX, HeadY - 7.5);
    canvas.Outlined(hair, c.Hair, c.Ink, 0.8);
    DrawFace(canvas, c, 12);
    // Fringe over the brow.
    QPainterPath fringe(QPointF(29.9, HeadY - 1.5));
    fringe.cubicTo(30, HeadY - 7.8, 41, HeadY - 7.8, 41.1, HeadY - 1.5);
    fringe.cubicTo(39, HeadY - 4.5, 32, HeadY - 4.5, 29.9, HeadY - 1.5);
    canvas.Outlined(fringe, c.Hair, c.Ink, 0.5);
    // A tiara of three arches with a jewel.
    const double b = HeadY - 5.5;
    QPainterPath tiara(QPointF(29.5, b));
    tiara.cubicTo(30, b - 3.5, 32.5, b - 3.8, 33, b - 2.8);
    tiara.cubicTo(33.5, b - 7, 37.5, b - 7, 38, b - 2.8);
    tiara.cubicTo(38.5, b - 3.8, 41, b - 3.5, 41.5, b);
    tiara.cubicTo(37.5, b - 1.3, 33.5, b - 1.3, 29.5, b);
    canvas.Outlined(tiara, c.Trim, c.Ink, 0.7);
    canvas.Ellipse(35.5, b - 4.4, 1.1, 1.1, c.Accent);
    canvas.Ellipse(31.3, b - 1.8, 0.6, 0.6, Qt::white);
    canvas.Ellipse(39.7, b - 1.8, 0.6, 0.6, Qt::white);
}

void DrawJackHead(TArtCanvas& canvas, const TCourtColors& c) {
    // Short hair curling out below the cap.
    canvas.Outlined(EllipsePath(30.2, HeadY, 2.0, 3.6), c.Hair, c.Ink, 0.6);
    canvas.Outlined(EllipsePath(40.8, HeadY, 2.0, 3.6), c.Hair, c.Ink, 0.6);
    DrawFace(canvas, c, 11);
    // A feather sweeping back from the cap.
    const double b = HeadY - 4;
    QPainterPath feather(QPointF(39.5, b - 2.5));
    feather.cubicTo(42, b - 8, 46, b - 10, 49, b - 10);
    feather.cubicTo(47, b - 7.5, 44.5, b - 4.5, 41.5, b - 1.5);
    canvas.Outlined(feather, Qt::white, c.Ink, 0.6);
    canvas.Line(40.5, b - 2.2, 47.5, b - 9.2, 0.4, Rgb(0x9A9A9A));
    // A flat cap with a gold band.
    QPainterPath cap(QPointF(27, b + 0.3));
    cap.cubicTo(27, b - 7.5, 44, b - 7.5, 44, b + 0.3);
    cap.closeSubpath();
    canvas.Outlined(cap, c.Robe, c.Ink, 0.8);
    canvas.Outlined(
        PolygonPath({{28.6, b - 1.6}, {42.4, b - 1.6}, {42.4, b + 0.4}, {28.6, b + 0.4}}), c.Trim,
        c.Ink, 0.5);
    canvas.Ellipse(35.5, b - 0.6, 0.9, 0.9, c.Accent);
}

// The emblem held up at the figure's left hand, on the picture's right.
void DrawEmblem(TArtCanvas& canvas, const TCourtColors& c, int value, double x) {
    if (value == 13) {
        // A gold sceptre topped with an orb and cross.
        canvas.Outlined(
            PolygonPath(
                {{x - 0.9, 19}, {x + 0.9, 19}, {x + 0.9, Middle + 1}, {x - 0.9, Middle + 1}}),
            c.Trim, c.Ink, 0.6);
        canvas.Outlined(EllipsePath(x, 17, 2.6, 2.6), c.Trim, c.Ink, 0.7);
        canvas.Rect(x - 0.5, 11.5, 1, 4, c.Ink);
        canvas.Rect(x - 1.8, 12.6, 3.6, 1, c.Ink);
    } else if (value == 12) {
        // A rose on a long stem.
        canvas.Line(x, 21, x - 1, Middle + 1, 1.1, Rgb(0x2E7D32));
        QPainterPath leaf(QPointF(x - 0.5, 29));
        leaf.cubicTo(x - 4.5, 27, x - 5.5, 24.5, x - 5, 23.5);
        leaf.cubicTo(x - 2.5, 24, x - 0.8, 26, x - 0.5, 29);
        canvas.Outlined(leaf, Rgb(0x43A047), c.Ink, 0.4);
        canvas.Outlined(EllipsePath(x, 18, 3.6, 3.4), Rgb(0xE0203A), c.Ink, 0.7);
        QPainterPath swirl(QPointF(x - 1.6, 18));
        swirl.cubicTo(x - 1.6, 16, x + 1.6, 16, x + 1.6, 18);
        swirl.cubicTo(x + 1.6, 19.5, x - 0.5, 19.8, x - 0.4, 18.3);
        canvas.Stroke(swirl, 0.5, Rgb(0x7A0010));
    } else {
        // A halberd: shaft, axe blade and spike.
        canvas.Line(x, 13, x, Middle + 1, 1.4, Rgb(0x6D4C2A));
        canvas.Outlined(PolygonPath({{x, 10.5}, {x + 1.2, 14}, {x - 1.2, 14}}), Rgb(0xD0D4DA),
                        c.Ink, 0.5);
        QPainterPath blade(QPointF(x + 0.6, 15));
        blade.cubicTo(x + 4, 14.5, x + 5, 17, x + 4.8, 20);
        blade.cubicTo(x + 3.5, 19, x + 2, 19, x + 0.6, 19.5);
        blade.closeSubpath();
        canvas.Outlined(blade, Rgb(0xD0D4DA), c.Ink, 0.5);
    }
}

void DrawHalf(TArtCanvas& canvas, int suit, int value, const TCourtColors& c) {
    const double emblemX = 49.5;
    DrawEmblem(canvas, c, value, emblemX);
    DrawRobe(canvas, c, value);
    if (value == 13)
        DrawKingHead(canvas, c);
    else if (value == 12)
        DrawQueenHead(canvas, c);
    else
        DrawJackHead(canvas, c);
    // The hand that holds the emblem, in front of the robe.
    canvas.Outlined(EllipsePath(emblemX - 0.3, 41.5, 2.0, 1.8), c.Skin, c.Ink, 0.6);
    // The suit's sign, large, in the space beside the head: the spade and the
    // club, the heart and the diamond of one rank are told apart by it at a
    // glance, not only by the corner index.
    DrawSuit(canvas, suit, 20.5, 21.5, 12, false, SuitColor(suit));
}

} // namespace

void DrawCourtPicture(TArtCanvas& canvas, int suit, int value) {
    const TCourtColors c = ColorsFor(suit, value);
    QPainter& p = canvas.P();
    canvas.Rect(FrameLeft, FrameTop, FrameWidth, FrameHeight, c.Ground);
    for (bool turned : {false, true}) {
        p.save();
        if (turned) {
            p.translate(TArtCanvas::Width, TArtCanvas::Height);
            p.rotate(180);
        }
        p.setClipRect(QRectF(FrameLeft, FrameTop, FrameWidth, Middle - FrameTop));
        DrawHalf(canvas, suit, value, c);
        p.restore();
    }
    // The frame, on whole pixels, in the suit's colour.
    const QColor line = SuitColor(suit);
    canvas.Rect(FrameLeft, FrameTop, FrameWidth, 1, line);
    canvas.Rect(FrameLeft, FrameTop + FrameHeight - 1, FrameWidth, 1, line);
    canvas.Rect(FrameLeft, FrameTop, 1, FrameHeight, line);
    canvas.Rect(FrameLeft + FrameWidth - 1, FrameTop, 1, FrameHeight, line);
}
