// cardgen: draws the 64 card images and writes them as 8-bit bitmaps, each
// at the card's size and at twice that size.
//
//   cardgen <folder> [<overview.png>]
//   cardgen --sheet <cards.png>
//
// writes <folder>/S1.bmp .. <folder>/HAND.bmp (71 x 96), <folder>/S1@2x.bmp ..
// <folder>/HAND@2x.bmp (142 x 192) and, when asked, one picture of all 64
// cards at their own size on the table's gradient. The output depends on nothing but
// this program, so a run reproduces the committed images byte for byte.
//
// --sheet writes the browser page's cards: the 52 faces at twice the size,
// the one of card code N (1..52) in cell N - 1, and the back the window
// shows in cell 52, in rows of SheetColumns cells, with the corners outside
// the outline transparent. The build runs it; nothing of it is committed.

#include "Bmp8.h"
#include "CardArt.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <cstdio>

namespace {

bool WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "cardgen: cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

// The table's colour at a point across its width: teal at both edges, almost
// white in the middle, as the card panels paint it.
QRgb TableColor(int x, int width) {
    const int t = 255 - std::abs(2 * 255 * x / (width - 1) - 255);
    return qRgb(t, 128 + 127 * t / 255, 128 + 127 * t / 255);
}

// All cards in rows of 13 (one suit a row, ace to king) and the backs below,
// each card read back from its own bitmap bytes, with the corners outside
// the outline in the table's colour.
QImage Overview(const QStringList& names, const QList<QByteArray>& files) {
    constexpr int margin = 8, gap = 6, columns = 13, rows = 5;
    const int w = 2 * margin + columns * TArtCanvas::Width + (columns - 1) * gap;
    const int h = 2 * margin + rows * TArtCanvas::Height + (rows - 1) * gap;
    QImage sheet(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            sheet.setPixel(x, y, TableColor(x, w));
    QPainter painter(&sheet);
    for (int i = 0; i < names.size(); ++i) {
        QImage card = QImage::fromData(files[i], "BMP").convertToFormat(QImage::Format_RGB32);
        const int left = margin + (i % columns) * (TArtCanvas::Width + gap);
        const int top = margin + (i / columns) * (TArtCanvas::Height + gap);
        const int cw = card.width() - 1, ch = card.height() - 1;
        for (auto [x, y] : {std::pair{0, 0},
                            {1, 0},
                            {0, 1},
                            {cw, 0},
                            {cw - 1, 0},
                            {cw, 1},
                            {0, ch},
                            {1, ch},
                            {0, ch - 1},
                            {cw, ch},
                            {cw - 1, ch},
                            {cw, ch - 1}})
            card.setPixel(x, y, TableColor(left + x, w));
        painter.drawImage(left, top, card);
    }
    painter.end();
    return sheet;
}

constexpr int SheetColumns = 8;

// The page's sheet: each image read back from the bitmap bytes the window
// gets, so the page shows exactly the window's cards.
QImage Sheet() {
    constexpr int w = 2 * TArtCanvas::Width, h = 2 * TArtCanvas::Height;
    QStringList names;
    const char suits[] = {'S', 'D', 'C', 'H'};
    for (int code = 1; code <= 52; ++code)
        names << QString("%1%2").arg(suits[(code - 1) % 4]).arg((code - 1) / 4 + 1);
    names << "ROSES";
    const int rows = (int(names.size()) + SheetColumns - 1) / SheetColumns;
    QImage sheet(SheetColumns * w, rows * h, QImage::Format_ARGB32);
    sheet.fill(Qt::transparent);
    QPainter painter(&sheet);
    for (int i = 0; i < names.size(); ++i) {
        QImage card = QImage::fromData(BmpBytes(Quantize(DrawCardImage(names[i], 2))), "BMP")
                          .convertToFormat(QImage::Format_ARGB32);
        // The three card pixels outside the outline at each corner, each a
        // block of 2 x 2 here.
        for (auto [x, y] : {std::pair{0, 0}, {1, 0}, {0, 1}})
            for (int dy = 0; dy < 2; ++dy)
                for (int dx = 0; dx < 2; ++dx) {
                    const int left = 2 * x + dx, top = 2 * y + dy;
                    card.setPixel(left, top, 0);
                    card.setPixel(w - 1 - left, top, 0);
                    card.setPixel(left, h - 1 - top, 0);
                    card.setPixel(w - 1 - left, h - 1 - top, 0);
                }
        painter.drawImage((i % SheetColumns) * w, (i / SheetColumns) * h, card);
    }
    painter.end();
    return sheet;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && QByteArray(argv[1]) == "--sheet") {
        if (!Sheet().save(QString::fromLocal8Bit(argv[2]), "PNG", 0)) {
            std::fprintf(stderr, "cardgen: cannot write %s\n", argv[2]);
            return 1;
        }
        return 0;
    }
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: cardgen <folder> [<overview.png>]\n"
                             "       cardgen --sheet <cards.png>\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "cardgen: cannot create %s\n", argv[1]);
        return 1;
    }
    const QStringList names = CardImageNames();
    QList<QByteArray> files;
    for (const QString& name : names) {
        files << BmpBytes(Quantize(DrawCardImage(name)));
        if (!WriteFile(QDir(folder).filePath(name + ".bmp"), files.last())) return 1;
        if (!WriteFile(QDir(folder).filePath(name + "@2x.bmp"),
                       BmpBytes(Quantize(DrawCardImage(name, 2)))))
            return 1;
    }
    if (argc == 3 && !Overview(names, files).save(QString::fromLocal8Bit(argv[2]), "PNG")) {
        std::fprintf(stderr, "cardgen: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
