// The gradient panel: its hundred colours and the strips it paints them in.

#include "TestSupport.h"
#include "cards/GradPanel.h"

#include <QImage>
#include <gtest/gtest.h>

namespace {

// One colour as plain ints, so that the table's values and the painted pixels can be compared in
// the same form.
struct Rgb3 {
    int R, G, B;
    bool operator==(const Rgb3&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Rgb3& c) {
    return out << "(" << c.R << "," << c.G << "," << c.B << ")";
}

// The table keeps red in the lowest byte: 0x808000 splits into red 0, green 128, blue 128. QRgb
// has red and blue the other way round, hence the separate FromPixel.
Rgb3 Split(uint32_t bgr) {
    return {int(bgr & 255), int((bgr >> 8) & 255), int((bgr >> 16) & 255)};
}
Rgb3 FromPixel(QRgb c) {
    return {qRed(c), qGreen(c), qBlue(c)};
}

TEST(GradPanel, BuildsTheTealToWhiteTable) {
    TGradPanel panel;
    panel.BuildGradient(0x808000, 0xFFFFFF, 100);
    // The red step is held just under 2.55, so red falls one short where
    // 255 * i / 100 is whole (i = 20, 40, 60, 80).
    for (int i = 0; i < 100; ++i) {
        // Each step is a hundredth of the range, so the end colour is never reached: entry 99 has
        // green 128 + 127 * 99 / 100 = 253, not 255.
        const Rgb3 expected{i == 0 ? 0 : (255 * i - 1) / 100, 128 + 127 * i / 100,
                            128 + 127 * i / 100};
        EXPECT_EQ(Split(panel.FColors[i]), expected) << "colour " << i;
    }
    const struct {
        int I;
        Rgb3 Color;
    } examples[] = {{0, {0, 128, 128}},    {1, {2, 129, 129}},    {20, {50, 153, 153}},
                    {40, {101, 178, 178}}, {50, {127, 191, 191}}, {60, {152, 204, 204}},
                    {80, {203, 229, 229}}, {98, {249, 252, 252}}, {99, {252, 253, 253}}};
    for (const auto& e : examples)
        EXPECT_EQ(Split(panel.FColors[e.I]), e.Color) << "colour " << e.I;
}

TEST(GradPanel, BuildsOtherGradientsBothWays) {
    TGradPanel panel;
    panel.BuildGradient(0x0000FF, 0x000000, 4); // red 255 down to 0 in four steps
    EXPECT_EQ(Split(panel.FColors[0]), (Rgb3{255, 0, 0}));
    EXPECT_EQ(Split(panel.FColors[1]), (Rgb3{192, 0, 0})); // 255 - 63.75, truncated toward 0
    // The offset is cut before it is added: 3 * -63.75 = -191.25 becomes -191, and 255 - 191 = 64.
    // Cutting the sum instead would give 63.
    EXPECT_EQ(Split(panel.FColors[3]), (Rgb3{64, 0, 0}));
    // More steps than the table holds fill the table and stop there.
    panel.BuildGradient(0x000000, 0xFFFFFF, 1000);
    // The step is 255 / 1000 = 0.255, so the last entry has only come to 99 * 0.255 = 25.2, cut to
    // 25.
    EXPECT_EQ(Split(panel.FColors[99]), (Rgb3{25, 25, 25}));
}

TEST(GradPanel, PaintsOneHundredStripsAcrossTheWidth) {
    QWidget form;
    form.resize(600, 140);
    auto* panel = new TGradPanel(&form);
    // A strip is 572 / 100 = 5.72 wide and its edges are rounded: strip 1 runs from 5.72, so 6, up
    // to 11.44, so 11, which already belongs to strip 2.
    panel->setGeometry(0, 0, 572, 126);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    const QImage image = panel->grab().toImage();
    ASSERT_EQ(image.size(), QSize(572, 126));
    // The left half takes the odd entries upwards, 2 * K + 1, and the right half the even ones
    // back down, 198 - 2 * K: strip 50 has entry 98 and strip 99 entry 0. BuildGradient is not
    // called here, so the panel must have filled its table itself.
    const struct {
        int K, From, To; // the strip's first and last x
        Rgb3 Color;
    } strips[] = {
        {0, 0, 5, {2, 129, 129}},        // FColors[1]
        {1, 6, 10, {7, 131, 131}},       // FColors[3]
        {49, 280, 285, {252, 253, 253}}, // FColors[99]
        {50, 286, 291, {249, 252, 252}}, // FColors[98]
        {99, 566, 571, {0, 128, 128}},   // FColors[0]
    };
    for (const auto& s : strips) {
        EXPECT_EQ(FromPixel(panel->StripColor(s.K).rgb()), s.Color) << "strip " << s.K;
        for (int x = s.From; x <= s.To; ++x)
            for (int y : {0, 63, 125})
                EXPECT_EQ(FromPixel(image.pixel(x, y)), s.Color)
                    << "strip " << s.K << " at " << x << "," << y;
        // The pixels just outside must differ, or a strip painted too wide would pass.
        if (s.From > 0) {
            EXPECT_NE(FromPixel(image.pixel(s.From - 1, 0)), s.Color)
                << "strip " << s.K << " begins at " << s.From;
        }
        if (s.To < 571) {
            EXPECT_NE(FromPixel(image.pixel(s.To + 1, 0)), s.Color)
                << "strip " << s.K << " ends at " << s.To;
        }
    }
}

TEST(GradPanel, ReportsAClick) {
    TGradPanel panel;
    panel.resize(100, 50);
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    QObject* sender = nullptr;
    panel.OnClick = [&](QObject* s) { sender = s; };
    QTest::mouseClick(&panel, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(sender, &panel);
}

} // namespace
