// The score sheet: each copy's own running totals and the score changes of
// every finished game, newest first, drawn on PaintBox1 over the gradient.
//
// Scores holds the totals of players 1, 2 and 3 in entries 0..2, then one row
// of three changes per game, the newest game first.

#include "window/Voru01.h"

#include "platform/ErrorReport.h"

#include <QFontMetrics>
#include <QPainter>

void TForm1::PaintBox1Paint() {
    Guarded([this] {
        QPainter* canvas = PaintBox1->Canvas();
        if (!canvas) return;
        const QFontMetrics metrics(canvas->font());
        // Text is placed by its top edge, as the sheet's rows are measured.
        auto textOut = [&](int x, int y, const QString& text) {
            canvas->drawText(QPoint(x, y + metrics.ascent()), text);
        };
        const int width = PaintBox1->width();
        const int height = PaintBox1->height();

        // The newest row, the deal just scored, stands out a little: it is
        // the one a click opens for review.
        if (Sheet.Games() > 0) canvas->fillRect(NewestRowRect(), NewestRowColor());
        canvas->setBrush(Qt::NoBrush);
        textOut(2, 2, "Nr");
        const int nrWidth = metrics.horizontalAdvance("Nr") + 4;
        const int colWidth = (width - nrWidth) / 3;
        auto centred = [&](int column, const QString& text) {
            return nrWidth + colWidth * column + (colWidth - metrics.horizontalAdvance(text)) / 2;
        };

        for (int j = 0; j < 3; ++j) {
            // A long name is cut with an ellipsis, so it never reaches into
            // the next column.
            const QString name =
                metrics.elidedText(Playing->NameOf(j + 1), Qt::ElideRight, colWidth - 2);
            textOut(centred(j, name), 2, name);
            const int x = nrWidth + colWidth * j;
            // A line ends short of its end point, so the last pixel is height - 1.
            canvas->drawLine(x, 0, x, height - 1);
        }

        const int lineHeight = metrics.height() + 2;
        canvas->drawLine(0, lineHeight, width - 1, lineHeight);
        int y = lineHeight;
        int i = 0;
        const QStringList& scores = Sheet.Scores;
        const int count = int(scores.size());
        while (i + 2 < count) {
            if (i > 0) textOut(2, y + 2, QString::number(count / 3 - i / 3));
            for (int j = 0; j < 3; ++j)
                textOut(centred(j, scores[i + j]), y + 2, scores[i + j]);
            y += lineHeight + 2;
            if (i == 0) {
                canvas->drawLine(0, y, width - 1, y);
                y += 2;
            }
            i += 3;
            if (y > height) break;
        }
    });
}

QRect TForm1::NewestRowRect() const {
    // As the sheet is drawn: the names and their line, the totals row and the
    // line under it, then the newest game's row.
    const int lineHeight = QFontMetrics(PaintBox1->font()).height() + 2;
    const int top = lineHeight + (lineHeight + 2) + 2;
    return QRect(0, top, PaintBox1->width(), lineHeight + 2);
}

QColor TForm1::NewestRowColor() {
    return QColor(255, 255, 255, 90);
}
