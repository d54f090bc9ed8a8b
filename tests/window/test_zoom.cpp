// The program's window scales the table as a whole: at a zoom of 200 % it
// shows what the table draws at twice the density, the cards from their
// larger images pixel for pixel; the zoom steps with Ctrl+plus and
// Ctrl+minus and is kept; a larger window fits the table in whole keeping
// its proportions; the counters say what they count.

#include "OnlineTestSupport.h"
#include "window/ZoomedWindow.h"

#include <QMenu>
#include <QPainter>

namespace {

class Zoom : public ::testing::Test {
  protected:
    TTestServer Server;
    QTemporaryDir Dir;
    CapturedErrors Errors;
    std::unique_ptr<TForm1> Form;

    void SetUp() override {
        Form = std::make_unique<TForm1>(nullptr, Dir.path(), BuiltCardSetFile());
        Form->OnlineSettingsFile = Dir.filePath("online.ini");
        Form->WindowSettingsFile = Dir.filePath("window.ini");
        Form->LoadWindowSettings();
        Form->NameQuery = [](QString& n) {
            n = "Ann";
            return true;
        };
    }
    void TearDown() override {
        EXPECT_TRUE(Errors.Messages.isEmpty()) << Errors.Messages.join('\n').toStdString();
    }
};

// The table as it draws itself at twice the density.
QImage DrawnAtTwice(QWidget& table) {
    QImage image(table.size() * 2, QImage::Format_RGB32);
    image.setDevicePixelRatio(2);
    image.fill(Qt::black);
    table.render(&image);
    image.setDevicePixelRatio(1);
    return image;
}

TEST_F(Zoom, At200PercentTheWindowIsTheTableDrawnAtTwiceTheDensity) {
    TZoomedWindow window(Form.get());
    window.SetZoom(200);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // The test's screen may be smaller than the table at 200 %: the window
    // takes its size all the same.
    window.resize(1144, 772);
    // A moment with faces in the hand: a table with two server computers.
    ASSERT_FALSE(SeatAtNewTable(*Form, Server.Url).isEmpty());
    ASSERT_NO_FATAL_FAILURE(AddServerComputers(*Form, 2));
    ASSERT_TRUE(PlayWindowUntil(*Form, [&] { return VisibleHand(*Form).size() == 8; }));
    EXPECT_EQ(window.Scale(), 2.0);
    EXPECT_EQ(window.size(), QSize(1144, 772));
    QCoreApplication::processEvents();
    const QImage shown = window.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QImage twice = DrawnAtTwice(*Form);
    ASSERT_EQ(shown.size(), twice.size());
    // Every card the table shows, from its larger image pixel for pixel.
    int cards = 0;
    for (TCard* card : Form->findChildren<TCard*>()) {
        if (!card->isVisible()) continue;
        const QRect place(card->mapTo(Form.get(), QPoint(0, 0)) * 2, QSize(142, 192));
        const QImage large = TCard::LoadImage(card->ImageName(), 2);
        ++cards;
        int differ = 0;
        for (int y = 0; y < 192; ++y)
            for (int x = 0; x < 142; ++x) {
                const QPoint at = place.topLeft() + QPoint(x, y);
                if (shown.pixel(at) != twice.pixel(at)) ++differ;
                // The hand and the talon lie free: their art is the larger
                // image itself (but the corners outside the outline, which
                // take the window's colour).
                const bool free = card->parentWidget() == Form->RokaCards || card == Form->MCard1 ||
                                  card == Form->MCard3;
                const bool corner = (x < 4 || x > 137) && (y < 4 || y > 187);
                if (free && !corner &&
                    (shown.pixel(at) & 0xFFFFFF) != (large.pixel(x, y) & 0xFFFFFF))
                    ++differ;
            }
        EXPECT_EQ(differ, 0) << card->objectName().toStdString() << " "
                             << card->ImageName().toStdString();
    }
    EXPECT_GE(cards, 8 + 5);
    // And the rest of the table as it draws itself at twice the density.
    int same = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            same += shown.pixel(x, y) == twice.pixel(x, y);
    EXPECT_GT(double(same) / (shown.width() * shown.height()), 0.98);
    SaveShot(window, "window-zoom-200");
    window.SetZoom(100);
    SaveShot(window, "window-zoom-100");
}

TEST_F(Zoom, TheKeysStepTheZoomWhichIsKeptAndALargerWindowFitsTheTableWhole) {
    TZoomedWindow window(Form.get());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(window.Zoom(), 100);
    EXPECT_EQ(window.size(), QSize(572, 386));
    window.activateWindow();
    // The game's keys reach the table through the program's window.
    int asked = 0;
    Form->NameQuery = [&](QString&) { return ++asked, false; };
    QTest::keyClick(window.viewport(), Qt::Key_N);
    EXPECT_EQ(asked, 1) << "N asks the name as New game does";
    QTest::keyClick(&window, Qt::Key_Plus, Qt::ControlModifier);
    EXPECT_EQ(Form->Zoom(), 125);
    EXPECT_EQ(window.Zoom(), 125);
    EXPECT_EQ(window.size(), QSize(715, 483));
    QTest::keyClick(&window, Qt::Key_Plus, Qt::ControlModifier);
    QTest::keyClick(&window, Qt::Key_Minus, Qt::ControlModifier);
    EXPECT_EQ(window.Zoom(), 125);
    // View's own entries, and the next window opens at the zoom chosen.
    for (QAction* action : Form->ViewMenu->actions())
        if (action->text() == "Zoom 300 %") action->trigger();
    EXPECT_EQ(window.Zoom(), 300);
    TForm1 next(nullptr, Dir.path(), BuiltCardSetFile());
    next.WindowSettingsFile = Form->WindowSettingsFile;
    next.LoadWindowSettings();
    EXPECT_EQ(next.Zoom(), 300);
    // A window of any size shows the whole table, as large as it fits.
    window.resize(1900, 1000);
    QCoreApplication::processEvents();
    EXPECT_DOUBLE_EQ(window.Scale(), 1000.0 / 386);
    const QRect table = window.mapFromScene(QRectF(0, 0, 572, 386)).boundingRect();
    EXPECT_TRUE(window.viewport()->rect().adjusted(-1, -1, 1, 1).contains(table));
    EXPECT_NEAR(table.center().x(), window.viewport()->rect().center().x(), 2);
}

TEST_F(Zoom, PAndPuleSayWhatTheyCount) {
    for (QLabel* label : {Form->Label7, Form->Label8})
        EXPECT_TRUE(label->toolTip().contains("card points your side has won"))
            << label->toolTip().toStdString();
    for (QLabel* label : {Form->Label4, Form->Label6})
        EXPECT_TRUE(label->toolTip().startsWith("The pool (PULE)"))
            << label->toolTip().toStdString();
}

} // namespace
