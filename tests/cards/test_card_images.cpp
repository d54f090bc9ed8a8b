// Every embedded card image keeps the format the card control relies on:
// a 71 x 96 bitmap at 8 bits per pixel with a full palette, rows bottom-up,
// a pure black outline and three pixels outside it at every corner; and its
// drawing at twice the size, 142 x 192, in the same format with the same
// outline, every card pixel of it a block of 2 x 2.

#include "cards/Card.h"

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

// The two sizes of every image: the card's own and twice it.
struct TImageSize {
    const char* Suffix;
    int Factor;
    int Width() const { return 71 * Factor; }
    int Height() const { return 96 * Factor; }
    int RowBytes() const { return (Width() + 3) / 4 * 4; }
    int FileSize() const { return 14 + 40 + 1024 + RowBytes() * Height(); }
};
const TImageSize Sizes[] = {{"", 1}, {"@2x", 2}};

// The colour of pixel (x, y), counted from the top, read from the file's
// own palette and rows.
QRgb PixelOf(const QByteArray& file, int x, int y, const TImageSize& size = Sizes[0]) {
    const int dib = 14, palette = dib + 40, rows = palette + 1024;
    const int index = uint8_t(file[rows + (size.Height() - 1 - y) * size.RowBytes() + x]);
    const int entry = palette + 4 * index;
    return qRgb(uint8_t(file[entry + 2]), uint8_t(file[entry + 1]), uint8_t(file[entry]));
}

// (x, y) in card pixels.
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
    for (const TImageSize& size : Sizes) {
        for (const QString& name : AllNames()) {
            SCOPED_TRACE((name + size.Suffix).toStdString());
            const QByteArray b = FileOf(name + size.Suffix);
            ASSERT_EQ(b.size(), size.FileSize());
            // File header.
            EXPECT_EQ(b.left(2), "BM");
            EXPECT_EQ(U32(b, 2), uint32_t(size.FileSize()));
            EXPECT_EQ(U32(b, 10), 14u + 40 + 1024);
            // Information header.
            const int h = 14;
            EXPECT_EQ(U32(b, h + 0), 40u);
            EXPECT_EQ(I32(b, h + 4), size.Width());
            EXPECT_EQ(I32(b, h + 8), size.Height()); // positive: bottom-up
            EXPECT_EQ(U16(b, h + 12), 1);
            EXPECT_EQ(U16(b, h + 14), 8);
            EXPECT_EQ(U32(b, h + 16), 0u); // no compression
            EXPECT_EQ(U32(b, h + 20), uint32_t(size.RowBytes() * size.Height()));
            EXPECT_EQ(U32(b, h + 32), 0u); // colours used: the full 256
            // Palette of 256 entries (blue, green, red, 0) and padded rows.
            for (int i = 0; i < 256; ++i)
                ASSERT_EQ(b[h + 40 + 4 * i + 3], '\0') << "palette entry " << i;
            for (int row = 0; row < size.Height(); ++row)
                for (int pad = size.Width(); pad < size.RowBytes(); ++pad)
                    ASSERT_EQ(b[h + 40 + 1024 + row * size.RowBytes() + pad], '\0')
                        << "row " << row;
        }
    }
    // The card's own size is the 7990 bytes the control was made for.
    EXPECT_EQ(Sizes[0].FileSize(), 7990);
}

TEST(CardImages, HaveABlackOutlineWithCutCorners) {
    const QRgb black = qRgb(0, 0, 0);
    for (const TImageSize& size : Sizes) {
        const int f = size.Factor;
        for (const QString& name : AllNames()) {
            SCOPED_TRACE((name + size.Suffix).toStdString());
            const QByteArray b = FileOf(name + size.Suffix);
            ASSERT_EQ(b.size(), size.FileSize());
            for (int y = 0; y < size.Height(); ++y) {
                for (int x = 0; x < size.Width(); ++x) {
                    const int cx = x / f, cy = y / f; // in card pixels
                    if (IsCutPixel(cx, cy)) {
                        ASSERT_NE(PixelOf(b, x, y, size), black)
                            << "outside the outline at " << x << "," << y;
                    } else if (cx == 0 || cy == 0 || cx == 70 || cy == 95) {
                        ASSERT_EQ(PixelOf(b, x, y, size), black) << "outline at " << x << "," << y;
                    }
                }
            }
            for (auto [cx, cy] : {std::pair{1, 1}, {69, 1}, {1, 94}, {69, 94}})
                for (int s = 0; s < f * f; ++s)
                    ASSERT_EQ(PixelOf(b, cx * f + s % f, cy * f + s / f, size), black)
                        << "the outline crosses the corner at " << cx << "," << cy;
        }
    }
}

TEST(CardImages, ReadBackAsTheSamePixels) {
    for (const TImageSize& size : Sizes) {
        for (const QString& name : AllNames()) {
            SCOPED_TRACE((name + size.Suffix).toStdString());
            const QByteArray b = FileOf(name + size.Suffix);
            const QImage image = TCard::LoadImage(name, size.Factor);
            ASSERT_EQ(image.size(), QSize(size.Width(), size.Height()));
            for (int y = 0; y < size.Height(); ++y)
                for (int x = 0; x < size.Width(); ++x)
                    ASSERT_EQ(image.pixel(x, y) & 0xFFFFFF, PixelOf(b, x, y, size) & 0xFFFFFF)
                        << x << "," << y;
        }
    }
}

// The larger image is drawn anew, not the card's image scaled up: its curves
// have pixels of their own, where a scaled image has only blocks of 2 x 2.
TEST(CardImages, TheLargerImageIsDrawnAtItsOwnSize) {
    for (const QString& name : AllNames()) {
        SCOPED_TRACE(name.toStdString());
        const QImage image = TCard::LoadImage(name, 2);
        int splitBlocks = 0;
        for (int y = 0; y < 192; y += 2)
            for (int x = 0; x < 142; x += 2) {
                const QRgb c = image.pixel(x, y);
                if (image.pixel(x + 1, y) != c || image.pixel(x, y + 1) != c ||
                    image.pixel(x + 1, y + 1) != c)
                    ++splitBlocks;
            }
        EXPECT_GT(splitBlocks, 40);
    }
}

TEST(CardImages, ExactlyTheSixtyFourNamesAreEmbeddedAtBothSizes) {
    InitImages();
    QStringList embedded = QDir(":/cards").entryList(QDir::Files);
    QStringList expected;
    for (const QString& name : AllNames())
        expected << name + ".bmp" << name + "@2x.bmp";
    embedded.sort();
    expected.sort();
    EXPECT_EQ(embedded, expected);
}

} // namespace
