#include "cards/GradPanel.h"

#include "platform/ErrorReport.h"
#include "platform/MulDiv.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

namespace {

constexpr uint32_t Teal = 0x808000; // 0x00BBGGRR: red 0, green and blue 128
constexpr uint32_t White = 0xFFFFFF;
constexpr int MantissaBits = 40;

// Channel c of colour i from `from` to `to` in `steps` steps. The step is
// the quotient (to - from) / steps rounded to nearest (ties to even) at a
// 40-bit mantissa, and each colour is from + step * i truncated toward
// zero. At that precision the red step of the panel's gradient, 255 / 100,
// lies just under 2.55, which is why red is 50 and not 51 at i = 20: the
// table of the panel's colours depends on it. All in integers, so the
// result is the same on every machine.
int GradientChannel(int from, int to, int steps, int i) {
    const int span = to - from;
    if (span == 0) return from;
    using Wide = unsigned __int128;
    const Wide magnitude = Wide(span < 0 ? -span : span);
    // The exponent e puts magnitude * 2^e / steps into [2^39, 2^40).
    int e = 0;
    while ((magnitude << e) / Wide(steps) < (Wide(1) << (MantissaBits - 1)))
        ++e;
    const Wide scaled = magnitude << e;
    Wide q = scaled / Wide(steps);
    const Wide remainder = scaled % Wide(steps);
    if (2 * remainder > Wide(steps) || (2 * remainder == Wide(steps) && (q & 1))) ++q;
    const int offset = int((q * Wide(i)) >> e);
    return span < 0 ? from - offset : from + offset;
}

int Channel(uint32_t color, int shift) {
    return int((color >> shift) & 0xFF);
}

} // namespace

TGradPanel::TGradPanel(QWidget* parent) : QWidget(parent) {}

void TGradPanel::BuildGradient(uint32_t fromColor, uint32_t toColor, int steps) {
    const int count = std::min(steps, FColors.High + 1);
    for (int i = 0; i < count; ++i) {
        uint32_t color = 0;
        for (int shift : {0, 8, 16})
            color |= uint32_t(GradientChannel(Channel(fromColor, shift), Channel(toColor, shift),
                                              steps, i))
                     << shift;
        FColors[i] = color;
    }
}

QColor TGradPanel::StripColor(int k) const {
    const uint32_t c = k < 50 ? FColors[2 * k + 1] : FColors[198 - 2 * k];
    return QColor(Channel(c, 0), Channel(c, 8), Channel(c, 16));
}

void TGradPanel::PaintGradient(QPainter& painter) {
    for (int k = 0; k < 100; ++k) {
        const int left = MulDiv(k, width(), 100), right = MulDiv(k + 1, width(), 100);
        painter.fillRect(QRect(left, 0, right - left, height()), StripColor(k));
    }
}

void TGradPanel::paintEvent(QPaintEvent*) {
    Guarded([this] {
        QPainter painter(this);
        BuildGradient(Teal, White, 100);
        PaintGradient(painter);
    });
}

void TGradPanel::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) FPressed = true;
}

void TGradPanel::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    const bool click = FPressed && rect().contains(event->position().toPoint());
    FPressed = false;
    if (click && OnClick) {
        const TNotifyEvent call = OnClick;
        Guarded([&] { call(this); });
    }
}
