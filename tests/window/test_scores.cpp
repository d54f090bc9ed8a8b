// The score sheet: posting a game's changes and drawing the sheet over the
// gradient, checked in the window's own pixels.

#include "WindowTestSupport.h"

#include <QFontMetrics>
#include <QImage>

namespace {

class ScoreSheet : public ::testing::Test {
  protected:
    GameFolder Folder;
    std::unique_ptr<TForm1> Form;
    int NrWidth = 0, ColWidth = 0, LineHeight = 0;

    void SetUp() override {
        Folder.CopyBuiltCardSet();
        Form = std::make_unique<TForm1>(nullptr, Folder.Path());
        Form->show();
        const QFontMetrics metrics(Form->PaintBox1->font());
        NrWidth = metrics.horizontalAdvance("Nr") + 4;
        ColWidth = (Form->PaintBox1->width() - NrWidth) / 3;
        LineHeight = metrics.height() + 2;
    }

    // The paint box's pixels as the window shows them.
    QImage Sheet() {
        const QPoint origin = Form->PaintBox1->mapTo(Form.get(), QPoint(0, 0));
        return Form->grab(QRect(origin, Form->PaintBox1->size())).toImage();
    }

    // Black ink: the gradient behind the sheet is teal to white, never this dark.
    static bool Dark(const QImage& image, int x, int y) {
        const QRgb p = image.pixel(x, y);
        return std::max({qRed(p), qGreen(p), qBlue(p)}) < 80;
    }
    // The leftmost and rightmost dark pixel in a box, or (-1, -1).
    static std::pair<int, int> DarkSpan(const QImage& image, QRect box) {
        int left = -1, right = -1;
        for (int y = box.top(); y <= box.bottom(); ++y)
            for (int x = box.left(); x <= box.right(); ++x)
                if (Dark(image, x, y)) {
                    if (left < 0 || x < left) left = x;
                    right = std::max(right, x);
                }
        return {left, right};
    }
};

TEST_F(ScoreSheet, PostingPutsTheNewestGameFirst) {
    struct Game {
        uint16_t Taker;
        int32_t TakerDelta, DefenderDelta;
    };
    const Game games[] = {{2, 4, -2}, {1, -6, 3}, {3, 2, -1}};
    for (const Game& g : games) {
        Form->Sheet.Post(g.Taker, g.TakerDelta, g.DefenderDelta);
    }
    EXPECT_EQ(Form->Sheet.Scores, QStringList({"-9", "6", "3",     // totals
                                               "-1", "-1", "2",    // game 3
                                               "-6", "3", "3",     // game 2
                                               "-2", "4", "-2"})); // game 1
}

TEST_F(ScoreSheet, EmptySheetShowsHeaderTotalsAndLinesOnly) {
    const QImage sheet = Sheet();
    const int height = sheet.height(), width = sheet.width();
    const int belowTotals = LineHeight + LineHeight + 2;
    for (int x : {0, width / 2, width - 1}) {
        EXPECT_TRUE(Dark(sheet, x, LineHeight)) << x;
        EXPECT_TRUE(Dark(sheet, x, belowTotals)) << x;
    }
    for (int j = 0; j < 3; ++j)
        for (int y : {0, height / 2, height - 1})
            EXPECT_TRUE(Dark(sheet, NrWidth + ColWidth * j, y)) << "column line " << j;
    EXPECT_FALSE(Dark(sheet, width - 1, height / 2)) << "no line at the right edge";
    // "Nr" in the header, nothing numbered below the totals.
    EXPECT_NE(DarkSpan(sheet, QRect(0, 0, NrWidth - 1, LineHeight - 1)).first, -1);
    EXPECT_EQ(
        DarkSpan(sheet, QRect(0, belowTotals + 1, NrWidth - 1, height - belowTotals - 1)).first,
        -1);
    // Each total "0" sits in the middle of its column.
    for (int j = 0; j < 3; ++j) {
        const int start = NrWidth + ColWidth * j;
        const auto [left, right] =
            DarkSpan(sheet, QRect(start + 1, LineHeight + 1, ColWidth - 2, LineHeight));
        ASSERT_NE(left, -1) << j;
        EXPECT_NEAR((left + right) / 2.0, start + ColWidth / 2.0, 2.0) << j;
    }
}

TEST_F(ScoreSheet, NamesAreCentredAndGamesAreNumberedNewestFirst) {
    TGameRecord named = Form->Voru1->Record();
    StoreName(named.Names[1], "Anna");
    StoreName(named.Names[3], "Maximilian");
    Form->Voru1->HoldForTest(named, Form->Voru1->MyNumber());
    Form->Sheet.Post(1, 4, -2);
    Form->PaintBox1->repaint();
    const QImage sheet = Sheet();
    for (int j : {0, 2}) {
        const int start = NrWidth + ColWidth * j;
        const auto [left, right] =
            DarkSpan(sheet, QRect(start + 1, 0, ColWidth - 2, LineHeight - 1));
        ASSERT_NE(left, -1) << j;
        EXPECT_NEAR((left + right) / 2.0, start + ColWidth / 2.0, 2.0) << j;
    }
    EXPECT_EQ(DarkSpan(sheet, QRect(NrWidth + ColWidth + 1, 0, ColWidth - 2, LineHeight - 1)).first,
              -1)
        << "a player who has not joined has an empty name";
    const int firstGame = LineHeight + LineHeight + 2 + 2;
    EXPECT_NE(DarkSpan(sheet, QRect(0, firstGame, NrWidth - 1, LineHeight)).first, -1)
        << "game 1 carries its number";
}

// Counts the paints a widget receives.
struct PaintCounter : QObject {
    int Paints = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++Paints;
        return false;
    }
};

TEST_F(ScoreSheet, HeaderIsRepaintedWhenPlayersJoin) {
    auto joined = MakeWindow(Folder, "Anna");
    PaintCounter counter;
    joined->PaintBox1->installEventFilter(&counter);
    ASSERT_TRUE(WaitFor([&] { return counter.Paints > 0; }));
    const int before = counter.Paints;
    Click(joined->SpeedButton1);
    ASSERT_TRUE(WaitFor([&] { return joined->windowTitle() == "VORU Anna"; }));
    EXPECT_TRUE(WaitFor([&] { return counter.Paints > before; })) << "the sheet shows the new name";
    Form = std::move(joined);
    EXPECT_NE(DarkSpan(Sheet(), QRect(NrWidth + 1, 0, ColWidth - 2, LineHeight - 1)).first, -1)
        << "player 1's name in the first column";
}

TEST_F(ScoreSheet, ManyGamesRunOffTheBottomAndTheTotalsStay) {
    for (int i = 0; i < 40; ++i)
        Form->Sheet.Post(2, 2, -1);
    EXPECT_EQ(Form->Sheet.Scores.size(), 3 + 3 * 40);
    EXPECT_EQ(Form->Sheet.Scores[1], "80");
    EXPECT_EQ(Form->Sheet.Scores[0], "-40");
    Form->PaintBox1->repaint();
    const QImage sheet = Sheet();
    // Rows reach the bottom edge.
    EXPECT_NE(
        DarkSpan(sheet, QRect(0, sheet.height() - 2 * LineHeight, NrWidth - 1, 2 * LineHeight))
            .first,
        -1);
}

} // namespace

// Names come from another copy's file, any bytes at all: control characters
// are shown as visible symbols, bytes that are no character as the
// replacement character, every name stays on one line in its label, and a
// long name in the sheet's header stays in its own column.
TEST_F(ScoreSheet, HostileNamesStayOnTheirLine) {
    struct Case {
        QByteArray Bytes;
        QString Shown;
    };
    const Case cases[] = {
        {"Ann\nBob", QString("Ann") + QChar(0x240A) + "Bob"},
        {"\r\n\t", QString(QChar(0x240D)) + QChar(0x240A) + QChar(0x2409)},
        {QByteArray("A\0B", 3), QString("A") + QChar(0x2400) + "B"},
        {"\x1b[31mRed", QString(QChar(0x241B)) + "[31mRed"},
        {"\x7f\x85\x9f", QString(3, QChar(QChar::ReplacementCharacter))},
        {"Jos\xe9", QString("Jos") + QChar(0xE9)},
        {QByteArray(25, 'W'), QString(25, 'W')},
    };
    TVoru& voru = *Form->Voru1;
    TGameRecord named = voru.Record();
    for (const Case& c : cases) {
        TPlayerName name{};
        name.Length = uint8_t(c.Bytes.size());
        std::memcpy(name.Chars, c.Bytes.constData(), std::size_t(c.Bytes.size()));
        EXPECT_EQ(TVoru::NameText(name), c.Shown) << c.Bytes.toHex().toStdString();
        named.Names[1] = named.Names[2] = named.Names[3] = name;
        voru.HoldForTest(named, 1);
        Form->Voru1Action(&voru, actJoined);
        for (QLabel* label : {Form->Label1, Form->Label2, Form->Label3}) {
            // The whole name, or as much as fits with an ellipsis.
            EXPECT_EQ(TForm1::NameShown(label), c.Shown);
            if (label->text() != c.Shown) {
                EXPECT_TRUE(label->text().endsWith(QChar(0x2026)));
                EXPECT_TRUE(c.Shown.startsWith(label->text().chopped(1)));
                EXPECT_EQ(label->toolTip(), c.Shown);
            }
            EXPECT_LE(QFontMetrics(label->font()).horizontalAdvance(label->text()), label->width())
                << "the name stays in its label";
            EXPECT_LE(label->sizeHint().height(), QFontMetrics(label->font()).height() + 2)
                << "the name takes more than one line";
        }
    }

    // The longest name in the first column, none in the others: the header of
    // the second and third columns shows no ink.
    TPlayerName nobody{};
    named.Names[2] = named.Names[3] = nobody;
    named.Names[1].Length = 25;
    std::memset(named.Names[1].Chars, 'W', 25);
    voru.HoldForTest(named, 1);
    Form->PaintBox1->repaint();
    const QImage sheet = Sheet();
    for (int column = 1; column <= 2; ++column) {
        const int x = NrWidth + ColWidth * column;
        const auto [left, right] = DarkSpan(sheet, QRect(x + 2, 1, ColWidth - 4, LineHeight - 2));
        EXPECT_EQ(left, -1) << "the first name reaches into column " << column + 1 << " at x "
                            << left;
    }
}
