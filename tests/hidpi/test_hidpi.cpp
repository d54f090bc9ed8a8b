// Under QT_SCALE_FACTOR=2 every window has two screen pixels to each of its
// own: the cards show their images drawn at twice the size pixel for pixel,
// and the gradient and the score sheet are painted at the screen's
// resolution, not scaled up from the window's.

#include "TestSupport.h"
#include "cards/GradPanel.h"
#include "platform/MulDiv.h"
#include "window/Voru01.h"

#include <QImage>
#include <QPalette>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class DoubleDensity : public ::testing::Test {
  protected:
    void SetUp() override {
        Form.resize(200, 150);
        ASSERT_EQ(Form.devicePixelRatioF(), 2.0) << "run with QT_SCALE_FACTOR=2";
    }
    void Show() {
        Form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&Form));
    }
    QWidget Form;
};

// (x, y) in the window's pixels: the corner pixels outside a card's outline.
bool IsCutPixel(int x, int y) {
    const int cx = x < 35 ? x : 70 - x, cy = y < 48 ? y : 95 - y;
    return (cx == 0 && cy == 0) || (cx == 1 && cy == 0) || (cx == 0 && cy == 1);
}

// How many blocks of 2 x 2 screen pixels hold more than one colour: none in
// a picture scaled up from the window's own pixels.
int SplitBlocks(const QImage& image) {
    int split = 0;
    for (int y = 0; y + 1 < image.height(); y += 2)
        for (int x = 0; x + 1 < image.width(); x += 2) {
            const QRgb c = image.pixel(x, y);
            if (image.pixel(x + 1, y) != c || image.pixel(x, y + 1) != c ||
                image.pixel(x + 1, y + 1) != c)
                ++split;
        }
    return split;
}

TEST_F(DoubleDensity, ACardShowsItsLargerImagePixelForPixel) {
    const QColor formColor(10, 200, 30);
    QPalette palette = Form.palette();
    palette.setColor(QPalette::Window, formColor);
    Form.setPalette(palette);
    auto* card = new TCard(&Form);
    card->move(10, 20);
    Show();
    EXPECT_EQ(card->ImageFactor(), 2);
    for (auto [showDeck, suit, value, deck] : {std::tuple{false, Spades, 1, Standard1},
                                               {false, Clubs, 11, Standard1},
                                               {false, Hearts, 12, Standard1},
                                               {true, Clubs, 3, Roses}}) {
        card->SetShowDeck(showDeck);
        card->SetSuit(suit);
        card->SetValue(TCardValue(value));
        card->SetDeckType(deck);
        SCOPED_TRACE(card->ImageName().toStdString());
        const QImage large = TCard::LoadImage(card->ImageName(), 2);
        const QImage shown = card->grab().toImage();
        EXPECT_EQ(card->size(), QSize(71, 96)) << "the card keeps its size in the window";
        ASSERT_EQ(shown.size(), QSize(142, 192));
        for (int y = 0; y < 192; ++y)
            for (int x = 0; x < 142; ++x) {
                const QRgb expected =
                    IsCutPixel(x / 2, y / 2) ? formColor.rgb() : large.pixel(x, y);
                ASSERT_EQ(shown.pixel(x, y) & 0xFFFFFF, expected & 0xFFFFFF) << x << "," << y;
            }
        EXPECT_GT(SplitBlocks(shown), 40) << "not the card's own image scaled up";
    }
}

TEST_F(DoubleDensity, TheGradientIsPaintedInScreenPixels) {
    auto* panel = new TGradPanel(&Form);
    Form.resize(600, 140);
    panel->setGeometry(0, 0, 572, 24);
    Show();
    const QImage image = panel->grab().toImage();
    ASSERT_EQ(image.size(), QSize(1144, 48));
    // Each strip ends on a screen pixel: every pixel holds its strip's colour
    // exactly, with no blend where two strips meet.
    for (int k = 0; k < 100; ++k) {
        const QRgb color = panel->StripColor(k).rgb();
        for (int x = 2 * MulDiv(k, 572, 100); x < 2 * MulDiv(k + 1, 572, 100); ++x)
            for (int y : {0, 47})
                ASSERT_EQ(image.pixel(x, y) & 0xFFFFFF, color & 0xFFFFFF)
                    << "strip " << k << " at " << x << "," << y;
    }
}

TEST_F(DoubleDensity, TheScoreSheetIsDrawnAtTheScreensResolution) {
    QTemporaryDir folder; // no card set: the window opens all the same
    TForm1 window(nullptr, folder.path());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QImage sheet = window.PaintBox1->grab().toImage();
    ASSERT_EQ(sheet.size(), QSize(2 * 195, 2 * 174));
    // The gradient behind the sheet comes in whole blocks; the letters and the
    // zeros of the totals have edges of single screen pixels.
    EXPECT_GT(SplitBlocks(sheet), 20);
}

} // namespace
