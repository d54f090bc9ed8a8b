// Every embedded card image keeps the format the card control relies on:
// a 71 x 96 bitmap at 8 bits per pixel with a full palette, rows bottom-up,
// a pure black outline and three pixels outside it at every corner.

#include "Card.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <gtest/gtest.h>

static void InitImages() {
    Q_INIT_RESOURCE(cards);
}

namespace {

const char* const Backs[] = {"STD1",    "STD2",  "FISHES1", "FISHES2", "BEACH",  "LEAVES1",
                             "LEAVES2", "ROBOT", "ROSES",   "SHELL",   "CASTLE", "HAND"};

QStringList AllNames() {
    QStringList names;
    for (const char* suit : {"S", "D", "C", "H"})
        for (int v = 1; v <= 13; ++v)
            names << QString(suit) + QString::number(v);
    for (const char* back : Backs)
        names << back;
    return names;
}

uint32_t U32(const QByteArray& b, int at) {
    return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 |
           uint32_t(uint8_t(b[at + 2])) << 16 | uint32_t(uint8_t(b[at + 3])) << 24;
}
int32_t I32(const QByteArray& b, int at) {
    return int32_t(U32(b, at));
}
uint16_t U16(const QByteArray& b, int at) {
    return uint16_t(uint8_t(b[at]) | uint8_t(b[at + 1]) << 8);
}

// The colour of pixel (x, y), counted from the top, read from the file's
// own palette and rows.
QRgb PixelOf(const QByteArray& file, int x, int y) {
    const int dib = 14, palette = dib + 40, rows = palette + 1024;
    const int index = uint8_t(file[rows + (95 - y) * 72 + x]);
    const int entry = palette + 4 * index;
    return qRgb(uint8_t(file[entry + 2]), uint8_t(file[entry + 1]), uint8_t(file[entry]));
}

bool IsCutPixel(int x, int y) {
    const int cx = x < 35 ? x : 70 - x, cy = y < 48 ? y : 95 - y;
    return (cx == 0 && cy == 0) || (cx == 1 && cy == 0) || (cx == 0 && cy == 1);
}

QByteArray FileOf(const QString& name) {
    InitImages();
    QFile f(":/cards/" + name + ".bmp");
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(CardImages, KeepTheBitmapFormat) {
    for (const QString& name : AllNames()) {
        SCOPED_TRACE(name.toStdString());
        const QByteArray b = FileOf(name);
        ASSERT_EQ(b.size(), 14 + 7976);
        // File header.
        EXPECT_EQ(b.left(2), "BM");
        EXPECT_EQ(U32(b, 2), 7990u);
        EXPECT_EQ(U32(b, 10), 14u + 40 + 1024);
        // Information header.
        const int h = 14;
        EXPECT_EQ(U32(b, h + 0), 40u);
        EXPECT_EQ(I32(b, h + 4), 71);
        EXPECT_EQ(I32(b, h + 8), 96); // positive: bottom-up
        EXPECT_EQ(U16(b, h + 12), 1);
        EXPECT_EQ(U16(b, h + 14), 8);
        EXPECT_EQ(U32(b, h + 16), 0u); // no compression
        EXPECT_EQ(U32(b, h + 20), 6912u);
        EXPECT_EQ(U32(b, h + 32), 0u); // colours used: the full 256
        // Palette of 256 entries (blue, green, red, 0) and padded rows.
        for (int i = 0; i < 256; ++i)
            ASSERT_EQ(b[h + 40 + 4 * i + 3], '\0') << "palette entry " << i;
        for (int row = 0; row < 96; ++row)
            ASSERT_EQ(b[h + 40 + 1024 + row * 72 + 71], '\0') << "row " << row;
    }
}

TEST(CardImages, HaveABlackOutlineWithCutCorners) {
    const QRgb black = qRgb(0, 0, 0);
    for (const QString& name : AllNames()) {
        SCOPED_TRACE(name.toStdString());
        const QByteArray b = FileOf(name);
        ASSERT_EQ(b.size(), 7990);
        for (int y = 0; y < 96; ++y) {
            for (int x = 0; x < 71; ++x) {
                if (IsCutPixel(x, y)) {
                    ASSERT_NE(PixelOf(b, x, y), black)
                        << "outside the outline at " << x << "," << y;
                } else if (x == 0 || y == 0 || x == 70 || y == 95) {
                    ASSERT_EQ(PixelOf(b, x, y), black) << "outline at " << x << "," << y;
                }
            }
        }
        for (auto [x, y] : {std::pair{1, 1}, {69, 1}, {1, 94}, {69, 94}})
            ASSERT_EQ(PixelOf(b, x, y), black)
                << "the outline crosses the corner at " << x << "," << y;
    }
}

TEST(CardImages, ReadBackAsTheSamePixels) {
    for (const QString& name : AllNames()) {
        SCOPED_TRACE(name.toStdString());
        const QByteArray b = FileOf(name);
        const QImage image = TCard::LoadImage(name);
        ASSERT_EQ(image.size(), QSize(71, 96));
        for (int y = 0; y < 96; ++y)
            for (int x = 0; x < 71; ++x)
                ASSERT_EQ(image.pixel(x, y) & 0xFFFFFF, PixelOf(b, x, y) & 0xFFFFFF)
                    << x << "," << y;
    }
}

TEST(CardImages, ExactlyTheSixtyFourNamesAreEmbedded) {
    InitImages();
    QStringList embedded = QDir(":/cards").entryList(QDir::Files);
    QStringList expected;
    for (const QString& name : AllNames())
        expected << name + ".bmp";
    embedded.sort();
    expected.sort();
    EXPECT_EQ(embedded, expected);
}

} // namespace
