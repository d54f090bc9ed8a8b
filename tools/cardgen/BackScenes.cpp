/*
 * Paints the scenes that fill the field of a card back. DrawBackScene picks one drawing function
 * by number, and each works straight on the caller's canvas in fixed coordinates, where the field
 * runs from (3, 3) to (68, 93). A scene is layered like a paper cut-out, background first and
 * nearer things later, so moving a statement changes what hides what. Several repeated or turned
 * shapes are built around the origin and then set in place with Placed or a transform. The field
 * clip comes from the caller's painter; no scene sets it, though several paint past the edges and
 * depend on it.
 */
#include "BackArt.h"
#include "CardArt.h"
#include "SuitShapes.h"

#include <QTransform>
#include <cmath>

// The backs that show a scene: a beach, a robot, a shell, a castle and a
// hand holding cards.

namespace {

// Outline colour of the beach, robot, castle and hand; the shell uses its own browns instead.
const QColor Ink = Rgb(0x1A1A22);

void Beach(TArtCanvas& canvas) {
    // Sky, sun and clouds.
    canvas.VerticalGradient(Back::X, Back::Y, Back::W, 50, Rgb(0x5DB8EC), Rgb(0xD8F1FB));
    canvas.Ellipse(52, 17, 9.5, 9.5, Rgb(0xFFF0A8));
    canvas.Ellipse(52, 17, 7, 7, Rgb(0xFFC928));
    for (auto [x, y, r] : {std::tuple{14.0, 19.0, 4.0}, {19.0, 16.5, 5.0}, {25.0, 19.0, 4.2}})
        canvas.Ellipse(x, y, r, r * 0.75, Qt::white);
    // A flat base for the cloud: it runs from y = 19 to 22.2, just past the lowest puff at 22.15,
    // and so hides the round undersides.
    canvas.Rect(11, 19, 17, 3.2, Qt::white);
    // Gulls.
    for (auto [x, y] : {std::pair{36.0, 27.0}, {42.0, 32.0}}) {
        QPainterPath gull(QPointF(x - 3, y - 1));
        gull.quadTo(x - 1.5, y - 2.5, x, y);
        gull.quadTo(x + 1.5, y - 2.5, x + 3, y - 1);
        canvas.Stroke(gull, 0.7, Ink);
    }
    // The sea with a few waves, then the sand with a wavy edge.
    canvas.VerticalGradient(Back::X, 52, Back::W, 16, Rgb(0x1B7FC0), Rgb(0x52C4E6));
    for (auto [x, y] :
         {std::pair{12.0, 56.0}, {34.0, 59.0}, {54.0, 55.0}, {22.0, 63.0}, {48.0, 64.0}})
        canvas.Line(x - 3, y, x + 3, y, 0.7, Rgb(0xE6F8FF));
    QPainterPath sand(QPointF(0, 68));
    sand.cubicTo(15, 64.5, 30, 70, 45, 66.5);
    sand.cubicTo(55, 64.5, 65, 67, 72, 66);
    sand.lineTo(72, 100);
    sand.lineTo(0, 100);
    sand.closeSubpath();
    canvas.Fill(sand, Rgb(0xEFD69C));
    // The same two curves as the sand's upper edge, but left open so that only the waterline gets
    // a white stroke. A change to one has to be made in the other.
    QPainterPath foam(QPointF(0, 68));
    foam.cubicTo(15, 64.5, 30, 70, 45, 66.5);
    foam.cubicTo(55, 64.5, 65, 67, 72, 66);
    canvas.Stroke(foam, 1.0, Qt::white);
    for (auto [x, y] :
         {std::pair{30.0, 80.0}, {40.0, 86.0}, {58.0, 78.0}, {20.0, 88.0}, {50.0, 90.0}})
        canvas.Ellipse(x, y, 0.7, 0.5, Rgb(0xC9A96A));
    // A beach umbrella: a dome of red and white panels on a slanting pole.
    canvas.Line(50.5, 62, 48, 87, 0.9, Rgb(0x6D4C41));
    QPainterPath dome(QPointF(37, 70.5));
    // The first curve is the top of the dome from left to right; the four after it run back along
    // the hem as scallops, meeting at x = 56.5, 50.5 and 44.
    dome.cubicTo(38, 60, 63, 58.5, 64, 69.5);
    dome.cubicTo(61.5, 68, 58.5, 68, 56.5, 70);
    dome.cubicTo(54.5, 68.2, 52, 68.2, 50.5, 70.2);
    dome.cubicTo(49, 68.4, 46, 68.4, 44, 70.4);
    dome.cubicTo(42, 68.6, 39.5, 68.8, 37, 70.5);
    dome.closeSubpath();
    canvas.Fill(dome, Rgb(0xE53935));
    {
        QPainter& p = canvas.P();
        p.save();
        // IntersectClip narrows the field clip to the dome. The default mode would replace the
        // field clip, and without the save and restore everything drawn afterwards would be
        // confined to the dome.
        p.setClipPath(dome, Qt::IntersectClip);
        // The two white panels fan out from the top and reach down to y = 72, below the hem, where
        // the clip trims them. Their lower corners match the hem's points at 44, 50.5 and 56.5,
        // and the red between them is the dome's own fill.
        canvas.Fill(PolygonPath({{50.5, 61}, {44, 72}, {50.5, 72}}), Qt::white);
        canvas.Fill(PolygonPath({{50.5, 61}, {56.5, 72}, {64.5, 72}}), Qt::white);
        p.restore();
    }
    // Stroked after the clip is lifted, because inside it the outer half of the line would be
    // lost.
    canvas.Stroke(dome, 0.6, Ink);
    canvas.Ellipse(50.5, 60.6, 0.9, 0.9, Ink);
    // A palm leaning over the sand.
    QPainterPath trunk(QPointF(13, 90));
    trunk.cubicTo(16, 75, 14, 58, 22, 42);
    // Two strokes along one path make an outlined trunk: 3.2 under 2.2 leaves a dark edge of 0.5
    // on each side. The robot's arms and claws use the same method.
    canvas.Stroke(trunk, 3.2, Rgb(0x5D4037));
    canvas.Stroke(trunk, 2.2, Rgb(0x8D6E4A));
    // Bark rings at fractions 0.15, 0.27 and so on up to 0.87 of the path, clear of the root and
    // the crown. pointAtPercent takes values from 0 to 1 only.
    for (double t = 0.15; t < 0.95; t += 0.12) {
        const QPointF p = trunk.pointAtPercent(t);
        canvas.Line(p.x() - 1.3, p.y(), p.x() + 1.3, p.y() - 0.4, 0.5, Rgb(0x5D4037));
    }
    for (double angle : {-160.0, -120.0, -75.0, -35.0, 10.0}) {
        // A frond drawn from its root at the origin to a tip at (13, 1.5), then turned by each
        // angle and moved to the crown at (22, 42), where the trunk ends.
        QPainterPath frond(QPointF(0, 0));
        frond.cubicTo(4, -3.5, 9, -3, 13, 1.5);
        frond.cubicTo(9, -1, 4, -0.5, 0, 0);
        canvas.Outlined(Placed(frond, 22, 42, 1.0, angle), Rgb(0x2E9E48), Rgb(0x14532D), 0.6);
    }
    canvas.Ellipse(21, 44, 1.4, 1.4, Rgb(0x6D4C41));
    canvas.Ellipse(23.5, 44.5, 1.4, 1.4, Rgb(0x6D4C41));
    BackBorder(canvas, Rgb(0x0E5A8A), 0.5, 1.0);
}

void Robot(TArtCanvas& canvas) {
    // A friendly robot on blueprint paper, waving.
    canvas.Rect(Back::X, Back::Y, Back::W, Back::H, Rgb(0x223A66));
    // The grid lines are filled strips 0.4 wide, 6 units apart both ways, painted before the robot
    // so that it covers them.
    for (double x = Back::X + 5; x < Back::X + Back::W; x += 6)
        canvas.Rect(x, Back::Y, 0.4, Back::H, Rgb(0x33507F));
    for (double y = Back::Y + 5; y < Back::Y + Back::H; y += 6)
        canvas.Rect(Back::X, y, Back::W, 0.4, Rgb(0x33507F));
    const QColor metal = Rgb(0xB8C4CC), metalDark = Rgb(0x78909C), panel = Rgb(0x37474F);
    // The shadow on the ground comes before the feet, which end at y = 85 and overlap its upper
    // part.
    canvas.Ellipse(35.5, 87, 20, 3, Rgb(0x17294A));
    // Antenna.
    canvas.Line(35.5, 12, 35.5, 19, 1.0, Ink);
    canvas.Outlined(EllipsePath(35.5, 11, 2.2, 2.2), Rgb(0xFF5252), Ink, 0.6);
    // Head with ears, eyes and a grille for a mouth.
    QPainterPath head;
    head.addRoundedRect(QRectF(24, 18, 23, 17), 3, 3);
    canvas.Outlined(head, metal, Ink, 0.9);
    canvas.Outlined(PolygonPath({{21, 22}, {24, 22}, {24, 30}, {21, 30}}), metalDark, Ink, 0.6);
    canvas.Outlined(PolygonPath({{47, 22}, {50, 22}, {50, 30}, {47, 30}}), metalDark, Ink, 0.6);
    for (double x : {30.0, 41.0}) {
        canvas.Outlined(EllipsePath(x, 25, 3.2, 3.2), Rgb(0x4DD0E1), Ink, 0.7);
        canvas.Ellipse(x, 25, 1.3, 1.3, Rgb(0x00363F));
        canvas.Ellipse(x - 0.8, 24.2, 0.6, 0.6, Qt::white);
    }
    QPainterPath mouth;
    mouth.addRoundedRect(QRectF(29, 30, 13, 3), 1, 1);
    canvas.Outlined(mouth, panel, Ink, 0.5);
    // Bars at x = 31, 33, 35, 37 and 39, inside the mouth that spans 29 to 42.
    for (double x = 31; x < 41; x += 2)
        canvas.Rect(x, 30.4, 0.5, 2.2, Rgb(0x90A4AE));
    // Neck and body with a panel of lamps and dials.
    canvas.Outlined(PolygonPath({{32, 35}, {39, 35}, {39, 38.5}, {32, 38.5}}), metalDark, Ink, 0.6);
    QPainterPath body;
    body.addRoundedRect(QRectF(21, 38, 29, 28), 3, 3);
    canvas.Outlined(body, metal, Ink, 0.9);
    QPainterPath chest;
    chest.addRoundedRect(QRectF(26, 42, 19, 13), 1.5, 1.5);
    canvas.Outlined(chest, panel, Ink, 0.6);
    canvas.Ellipse(30, 46, 1.6, 1.6, Rgb(0xFF5252));
    canvas.Ellipse(35.5, 46, 1.6, 1.6, Rgb(0xFFD740));
    canvas.Ellipse(41, 46, 1.6, 1.6, Rgb(0x69F0AE));
    for (double y : {50.5, 52.5})
        canvas.Rect(28.5, y, 14, 0.7, Rgb(0x90A4AE));
    for (double x : {27.0, 31.0, 35.0, 39.0})
        canvas.Rect(x + 1, 59, 2, 3, metalDark);
    // Arms: one hanging with a claw, one raised to wave.
    QPainterPath armDown(QPointF(22, 43));
    armDown.cubicTo(17, 47, 15, 53, 14, 60);
    canvas.Stroke(armDown, 4.2, Ink);
    canvas.Stroke(armDown, 2.8, metalDark);
    QPainterPath armUp(QPointF(49, 43));
    armUp.cubicTo(54, 41, 56, 36, 57, 30);
    canvas.Stroke(armUp, 4.2, Ink);
    canvas.Stroke(armUp, 2.8, metalDark);
    // One claw serves both hands: it opens downwards at 0 degrees for the hanging arm, and 180
    // degrees turns it up for the waving one.
    for (auto [x, y, a] : {std::tuple{14.0, 62.0, 0.0}, {57.0, 27.5, 180.0}}) {
        QPainterPath claw(QPointF(-2.5, -1));
        claw.cubicTo(-3, 2, -1.5, 3.5, -0.8, 3.5);
        // moveTo starts the second jaw without a line across from the first. The wrist ellipse is
        // drawn last and covers the upper ends of both.
        claw.moveTo(2.5, -1);
        claw.cubicTo(3, 2, 1.5, 3.5, 0.8, 3.5);
        canvas.Stroke(Placed(claw, x, y, 1.0, a), 1.6, Ink);
        canvas.Stroke(Placed(claw, x, y, 1.0, a), 0.8, metal);
        canvas.Outlined(EllipsePath(x, y, 2.2, 1.6), metalDark, Ink, 0.6);
    }
    // Legs and feet.
    for (double x : {26.0, 38.0}) {
        canvas.Outlined(PolygonPath({{x, 66}, {x + 7, 66}, {x + 7, 80}, {x, 80}}), metalDark, Ink,
                        0.7);
        canvas.Rect(x + 0.5, 71, 6, 0.8, Ink);
        QPainterPath foot;
        foot.addRoundedRect(QRectF(x - 2.5, 80, 12, 5), 2, 2);
        canvas.Outlined(foot, metal, Ink, 0.7);
    }
    BackBorder(canvas, Rgb(0x8FB3E8), 1.5, 0.8);
    BackBorder(canvas, Rgb(0x0F1F3D), 0.5, 1.0);
}

void Shell(TArtCanvas& canvas) {
    // A scallop shell lying on wet sand at the water's edge.
    canvas.VerticalGradient(Back::X, Back::Y, Back::W, Back::H, Rgb(0x7FD3E0), Rgb(0xF3DDB3));
    for (auto [x, y] : {std::pair{10.0, 12.0}, {24.0, 9.0}, {40.0, 13.0}, {57.0, 10.0}}) {
        QPainterPath wave(QPointF(x - 5, y));
        wave.cubicTo(x - 2.5, y - 2, x + 2.5, y - 2, x + 5, y);
        canvas.Stroke(wave, 0.7, Qt::white);
    }
    for (auto [x, y] :
         {std::pair{9.0, 80.0}, {16.0, 88.0}, {60.0, 84.0}, {52.0, 90.0}, {64.0, 74.0}})
        canvas.Ellipse(x, y, 0.8, 0.6, Rgb(0xC9A96A));
    const QPointF hinge(35.5, 72);
    const double radius = 32;
    const int ribs = 9;
    const double from = -160, to = -20; // degrees of the fan, measured from the hinge
    // Turns an angle and a distance from the hinge into a canvas point. Negative angles point up
    // because y grows downwards, so -90 is the middle of the fan; the factor 1.02 stretches it
    // slightly in height.
    auto at = [&](double degrees, double r) {
        const double a = degrees * M_PI / 180;
        return QPointF(hinge.x() + r * std::cos(a), hinge.y() + r * std::sin(a) * 1.02);
    };
    const QColor shellDark = Rgb(0xB85A34), shellLight = Rgb(0xFBD3B0), shellMid = Rgb(0xF39B6D);
    // The fan: each rib a wedge ending in a round scallop.
    QPainterPath outline(hinge);
    for (int i = 0; i < ribs; ++i) {
        // The fan's 140 degrees are split into nine ribs of about 15.6 degrees. One rib's a1 is
        // the next one's a0, so the scallops join without gaps.
        const double a0 = from + (to - from) * i / ribs, a1 = from + (to - from) * (i + 1) / ribs;
        const QPointF p0 = at(a0, radius), p1 = at(a1, radius), mid = at((a0 + a1) / 2, radius + 4);
        if (i == 0) outline.lineTo(p0);
        // A quadratic curve goes only halfway to its control point, so the control at radius 36
        // gives a scallop that bulges to about 34.
        outline.quadTo(mid, p1);
    }
    outline.closeSubpath();
    canvas.Outlined(outline, shellMid, shellDark, 1.0);
    for (int i = 0; i < ribs; ++i) {
        const double a0 = from + (to - from) * i / ribs, a1 = from + (to - from) * (i + 1) / ribs;
        const double am = (a0 + a1) / 2;
        QPainterPath rib(hinge);
        // The light rib covers 4 degrees either side of its middle, about half the wedge, so the
        // fan's own colour stays visible between ribs. Its bulge of 3.4 is less than the outline's
        // 4, which keeps it inside the scallop.
        rib.lineTo(at(am - 4, radius));
        rib.quadTo(at(am, radius + 3.4), at(am + 4, radius));
        rib.closeSubpath();
        canvas.Fill(rib, i % 2 ? shellLight : Rgb(0xFAC09A));
        QPainterPath groove(hinge);
        groove.lineTo(at(a0, radius));
        // The first rib has no groove, because its left side is already the fan's outline; nine
        // ribs make eight grooves.
        if (i > 0) canvas.Stroke(groove, 0.6, shellDark);
    }
    // Growth lines across the ribs.
    for (double r : {12.0, 19.0, 25.0}) {
        QPainterPath ring;
        ring.moveTo(at(from + 3, r));
        // The ring is approximated by straight pieces of 4 degrees. It starts at -157 and its last
        // point is at -25, so it stays within the fan's sides at -160 and -20.
        for (double a = from + 3; a <= to - 3; a += 4)
            ring.lineTo(at(a, r));
        canvas.Stroke(ring, 0.45, shellDark);
    }
    // The hinge's two ears.
    canvas.Outlined(PolygonPath({{27, 70}, {44, 70}, {41, 77}, {30, 77}}), shellMid, shellDark,
                    0.8);
    canvas.Line(35.5, 70.5, 35.5, 76.5, 0.5, shellDark);
    // A small starfish beside it.
    QPainterPath star;
    for (int i = 0; i < 10; ++i) {
        // Ten corners 36 degrees apart alternate between radius 4.2 and 1.6, which gives five arms
        // with the first pointing up.
        const double a = (-90 + i * 36) * M_PI / 180, r = i % 2 ? 1.6 : 4.2;
        const QPointF p(56 + r * std::cos(a), 84 + r * std::sin(a));
        if (i == 0)
            star.moveTo(p);
        else
            star.lineTo(p);
    }
    star.closeSubpath();
    canvas.Outlined(star, Rgb(0xF57C3A), Rgb(0x9E3A12), 0.6);
    BackBorder(canvas, Rgb(0xB85A34), 0.5, 1.0);
    BackBorder(canvas, Qt::white, 2.0, 0.8);
}

void Castle(TArtCanvas& canvas) {
    // A castle on a hill under a night sky with the moon and stars.
    canvas.VerticalGradient(Back::X, Back::Y, Back::W, Back::H, Rgb(0x0B1440), Rgb(0x3F5AA8));
    for (auto [x, y] : {std::pair{8.0, 9.0},
                        {18.0, 14.0},
                        {29.0, 7.0},
                        {40.0, 18.0},
                        {62.0, 26.0},
                        {12.0, 27.0},
                        {24.0, 34.0},
                        {57.0, 36.0},
                        {35.0, 11.0},
                        {64.0, 8.0}})
        canvas.Ellipse(x, y, 0.6, 0.6, Qt::white);
    canvas.Ellipse(54, 14, 6, 6, Rgb(0xFFF3B0));
    // A second disc in a dark sky tone covers part of the moon and leaves a crescent. It has to
    // follow the moon directly in this order.
    canvas.Ellipse(57, 12, 5.2, 5.2, Rgb(0x0E1848));
    canvas.Ellipse(35.5, 104, 48, 24, Rgb(0x2E6B34));
    canvas.Ellipse(8, 100, 22, 16, Rgb(0x245A2B));
    const QColor stone = Rgb(0xB0B4C0), stoneDark = Rgb(0x7D8292), roof = Rgb(0xC62828);
    auto block = [&](double x, double y, double w, double h) {
        canvas.Outlined(PolygonPath({{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}}), stone, Ink,
                        0.7);
    };
    auto battlements = [&](double x, double y, double w) {
        // Merlons 2.5 wide stand every 4 units while 2 units of room are left; the 0.01 absorbs
        // rounding. For x = 29 and w = 13 they start at 29, 33 and 37, as 41 + 2 passes 42.01.
        // Each is 2.7 high from y - 2.5, so it reaches 0.2 into the wall and leaves no gap.
        for (double bx = x; bx + 2 <= x + w + 0.01; bx += 4)
            block(bx, y - 2.5, 2.5, 2.7);
    };
    // Curtain wall with battlements, the keep behind it, two towers with roofs.
    block(29, 36, 13, 20);
    battlements(29, 36, 13);
    block(15, 52, 41, 26);
    battlements(15.5, 52, 40);
    for (auto [x, w] : {std::pair{10.0, 10.0}, {51.0, 10.0}}) {
        block(x, 42, w, 36);
        // The roof overhangs the tower by 1.2 on each side, and its base lies half a unit below
        // the tower's top edge to close the seam.
        canvas.Outlined(PolygonPath({{x - 1.2, 42.5}, {x + w / 2, 28}, {x + w + 1.2, 42.5}}), roof,
                        Ink, 0.7);
        canvas.Line(x + w / 2, 28, x + w / 2, 22, 0.6, Ink);
        canvas.Fill(
            PolygonPath({{x + w / 2 + 0.3, 22}, {x + w / 2 + 5, 23.5}, {x + w / 2 + 0.3, 25}}),
            Rgb(0xFFD54A));
        QPainterPath window(QPointF(x + w / 2 - 1.2, 55));
        window.lineTo(x + w / 2 - 1.2, 51.5);
        // Qt counts arc angles anticlockwise from the right, so starting at 180 and sweeping -180
        // goes from the left side over the top to the right. The box's middle is at 50.3 + 1.2 =
        // 51.5, where the side line ended; otherwise arcTo would add a connecting line. The gate
        // is built the same way around y = 67.
        window.arcTo(QRectF(x + w / 2 - 1.2, 50.3, 2.4, 2.4), 180, -180);
        window.lineTo(x + w / 2 + 1.2, 55);
        window.closeSubpath();
        canvas.Fill(window, Rgb(0xFFD54A));
    }
    // Stones, windows and the gate.
    for (double y = 58; y < 77; y += 5)
        for (double x = 17 + (int(y) % 2) * 3; x < 53; x += 8)
            canvas.Rect(x, y, 4, 0.5, stoneDark);
    for (double x : {32.0, 38.0})
        canvas.Rect(x, 42, 2, 3.5, Rgb(0xFFD54A));
    QPainterPath gate(QPointF(30.5, 78));
    gate.lineTo(30.5, 67);
    gate.arcTo(QRectF(30.5, 62, 10, 10), 180, -180);
    gate.lineTo(40.5, 78);
    gate.closeSubpath();
    canvas.Outlined(gate, Rgb(0x4E342E), Ink, 0.7);
    // Bars at 32.5, 34.5, 36.5 and 38.5. The outer two are 3 from the arch's centre, where the
    // arch is at y = 67 - 4 = 63, so a start at 64 keeps them all inside the opening.
    for (double x = 32.5; x < 40; x += 2)
        canvas.Line(x, 64, x, 78, 0.4, Rgb(0x2A1A14));
    QPainterPath path(QPointF(35.5, 78));
    // The path ends at y = 94, past the field's edge, so the clip cuts it cleanly.
    path.cubicTo(35, 84, 30, 88, 26, 94);
    canvas.Stroke(path, 3.5, Rgb(0xC8B88A));
    BackBorder(canvas, Rgb(0xFFD54A), 1.5, 0.8);
    BackBorder(canvas, Rgb(0x070C26), 0.5, 1.0);
}

void Hand(TArtCanvas& canvas) {
    // A hand holding a fan of cards over green baize.
    canvas.VerticalGradient(Back::X, Back::Y, Back::W, Back::H, Rgb(0x2E8B45), Rgb(0x145228));
    for (double y = Back::Y + 2; y < Back::Y + Back::H; y += 3)
        for (double x = Back::X + 1 + (int(y) % 2) * 1.5; x < Back::X + Back::W; x += 3)
            canvas.Rect(x, y, 0.5, 0.5, Rgb(0x2A7A3E));
    const QPointF pivot(35.5, 66);
    // angles and suits are read with the same index, so both need the five entries the loop
    // expects.
    const double angles[] = {-44, -22, 0, 22, 44};
    const int suits[] = {ArtHearts, ArtSpades, ArtDiamonds, ArtClubs, ArtHearts};
    for (int i = 0; i < 5; ++i) {
        QTransform t;
        // With QTransform the call made last acts on the points first, so a card is turned about
        // the origin and then moved to the pivot. Swapping the two calls would swing the pivot
        // itself around.
        t.translate(pivot.x(), pivot.y());
        t.rotate(angles[i]);
        QPainterPath card;
        // The card stands upright above the origin, from y = -40 to -18, and a narrow strip joins
        // it to the pivot, so that turning it spreads the cards like a fan.
        card.addRoundedRect(QRectF(-8, -40, 16, 22), 1.5, 1.5);
        card.addRect(QRectF(-3, -20, 6, 20));
        canvas.Outlined(t.map(card), Qt::white, Ink, 0.7);
        const QColor ink = SuitColor(suits[i]);
        // y = -29 is the middle of the card's height. The small pip sits in the upper left corner,
        // which stays visible because each later card covers only the right side of the one
        // before.
        canvas.Fill(t.map(Placed(SuitPath(suits[i], 7), 0, -29, 1.0)), ink);
        canvas.Fill(t.map(Placed(SuitPath(suits[i], 3), -5.2, -36, 1.0)), ink);
    }
    const QColor skin = Rgb(0xF2C08C), skinEdge = Rgb(0x8A5A3A);
    // Fingers curled behind the cards show at the left, the thumb lies in front.
    for (int i = 0; i < 4; ++i) {
        // Each finger is turned by -70 degrees and set 1.2 further right and 4.2 lower than the
        // last. The palm comes afterwards and covers their inner ends.
        QPainterPath finger;
        finger.addRoundedRect(QRectF(-2.2, -5, 4.4, 10), 2.2, 2.2);
        canvas.Outlined(Placed(finger, 24.5 + i * 1.2, 60 + i * 4.2, 1.0, -70), skin, skinEdge,
                        0.7);
    }
    QPainterPath palm(QPointF(26, 64));
    palm.cubicTo(27, 59, 40, 58, 45, 64);
    palm.cubicTo(48, 70, 46, 78, 43, 82);
    palm.lineTo(29, 82);
    palm.cubicTo(26, 77, 25, 70, 26, 64);
    canvas.Outlined(palm, skin, skinEdge, 0.8);
    QPainterPath thumb;
    thumb.addRoundedRect(QRectF(-2.6, -7, 5.2, 14), 2.6, 2.6);
    canvas.Outlined(Placed(thumb, 41.5, 60.5, 1.0, 35), skin, skinEdge, 0.7);
    canvas.Ellipse(42.6, 55.8, 1.4, 1.0, Rgb(0xF8DCC0));
    // The sleeve.
    QPainterPath sleeve(QPointF(26.5, 82));
    sleeve.lineTo(45.5, 82);
    sleeve.lineTo(47, 96);
    sleeve.lineTo(25, 96);
    sleeve.closeSubpath();
    canvas.Outlined(sleeve, Rgb(0x283593), Ink, 0.8);
    // The cuff goes on last and covers the seam at y = 82, where palm and sleeve meet.
    canvas.Rect(26, 81.5, 20, 2.5, Qt::white);
    BackBorder(canvas, Rgb(0xF2C230), 1.5, 0.8);
    BackBorder(canvas, Rgb(0x0B3318), 0.5, 1.0);
}

} // namespace

// Expects the field clip to be set already, as DrawBack does. The numbers 4, 7, 9 and 10 are the
// ones DrawBack leaves without a case; a new scene needs its case here, or the default draws the
// hand.
void DrawBackScene(TArtCanvas& canvas, int design) {
    switch (design) {
    case 4:
        Beach(canvas);
        break;
    case 7:
        Robot(canvas);
        break;
    case 9:
        Shell(canvas);
        break;
    case 10:
        Castle(canvas);
        break;
    default:
        Hand(canvas);
        break;
    }
}
