/*
 * Paints a bordered area in place with an explicit stack of pixels instead of recursion, so a
 * large area cannot exhaust the call stack.
 */
#include "cards/FloodFill.h"

#include <vector>

void FloodFill(QImage& image, QPoint start, QRgb border, QRgb fill) {
    if (image.format() != QImage::Format_RGB32 && image.format() != QImage::Format_ARGB32) return;
    const int w = image.width(), h = image.height();
    if (start.x() < 0 || start.y() < 0 || start.x() >= w || start.y() >= h) return;
    auto at = [&](int x, int y) -> QRgb& { return reinterpret_cast<QRgb*>(image.scanLine(y))[x]; };
    const QRgb rgb = 0x00FFFFFF;
    auto isBorder = [&](int x, int y) { return (at(x, y) & rgb) == (border & rgb); };
    // The loop tests only neighbours against the border, so a start on it has to be turned away
    // here.
    if (isBorder(start.x(), start.y())) return;
    // Pixels already painted are remembered apart from their colour, so a
    // fill colour that happens to equal a pixel's colour still ends.
    std::vector<bool> done(std::size_t(w) * std::size_t(h), false);
    std::vector<QPoint> pending{start};
    done[std::size_t(start.y()) * w + start.x()] = true;
    while (!pending.empty()) {
        const QPoint p = pending.back();
        pending.pop_back();
        // The top byte stays as it was: with fill 0xFF112233, a pixel 0x80445566 becomes
        // 0x80112233.
        at(p.x(), p.y()) = (at(p.x(), p.y()) & ~rgb) | (fill & rgb);
        for (QPoint n : {QPoint(p.x() - 1, p.y()), QPoint(p.x() + 1, p.y()),
                         QPoint(p.x(), p.y() - 1), QPoint(p.x(), p.y() + 1)}) {
            if (n.x() < 0 || n.y() < 0 || n.x() >= w || n.y() >= h) continue;
            const std::size_t i = std::size_t(n.y()) * w + n.x();
            if (done[i] || isBorder(n.x(), n.y())) continue;
            // Marked when pushed, not when popped: a pixel reached from two sides would otherwise
            // be stacked twice.
            done[i] = true;
            pending.push_back(n);
        }
    }
}
