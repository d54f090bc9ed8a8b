// The card control: its properties, the name of the image it shows, how it
// paints (the corners in the window's colour) and its clicks.

#include "ErrorCapture.h"
#include "TestSupport.h"
#include "cards/Card.h"
#include "platform/ErrorReport.h"
#include "platform/Exceptions.h"

#include <QImage>
#include <QPalette>
#include <gtest/gtest.h>

namespace {

// Collects what the error report would show, for the length of a test.
using ReportCollector = TCapturedErrors;

// A window of a colour of its own with one card on it.
class CardOnForm : public ::testing::Test {
  protected:
    // The palette is set before the card is made, and the form is not shown here, so that a test
    // can rearrange or hide the card first. The form owns the card as its parent and deletes it
    // with the fixture; a test must not delete it as well.
    void SetUp() override {
        QPalette palette = Form.palette();
        palette.setColor(QPalette::Window, FormColor);
        Form.setPalette(palette);
        Form.resize(200, 150);
        Card = new TCard(&Form);
        Card->move(10, 20);
    }
    // A failed ASSERT in a helper leaves only the helper, so the test body would still run on
    // after a window that was not exposed.
    void Show() {
        Form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&Form));
    }
    const QColor FormColor{10, 200, 30};
    QWidget Form;
    TCard* Card = nullptr;
};

// Folds the card onto its top left quarter, so one corner's rule serves all four. Pixel (69, 95)
// becomes cx = 1, cy = 0 and is cut; (69, 94) becomes (1, 1) and is not. That makes three pixels a
// corner.
bool IsCutPixel(int x, int y) {
    const int cx = x < 35 ? x : 70 - x, cy = y < 48 ? y : 95 - y;
    return (cx == 0 && cy == 0) || (cx == 1 && cy == 0) || (cx == 0 && cy == 1);
}

TEST(Card, StartsAsTheAceOfHeartsFaceUp) {
    TCard card;
    EXPECT_EQ(card.Value(), 1);
    EXPECT_EQ(card.Suit(), Hearts);
    EXPECT_EQ(card.DeckType(), Standard1);
    EXPECT_FALSE(card.ShowDeck());
    EXPECT_EQ(card.ImageName(), "H1");
    EXPECT_EQ(card.size(), QSize(71, 96));
    EXPECT_EQ(card.Tag, 0);
}

TEST(Card, LimitsTheValueToOneToThirteen) {
    // Values on both sides of each limit: 0 is raised to 1, while 14 and 255 are lowered to 13.
    const struct {
        int Given, Stored;
    } cases[] = {{0, 1}, {1, 1}, {7, 7}, {12, 12}, {13, 13}, {14, 13}, {200, 13}, {255, 13}};
    TCard card;
    for (const auto& c : cases) {
        card.SetValue(TCardValue(c.Given));
        EXPECT_EQ(card.Value(), c.Stored) << "value " << c.Given;
    }
}

TEST(Card, NamesTheFaceBySuitLetterAndValue) {
    const struct {
        TCardSuit Suit;
        int Value;
        const char* Name;
    } cases[] = {{Spades, 1, "S1"},  {Diamonds, 10, "D10"}, {Hearts, 12, "H12"},
                 {Clubs, 10, "C10"}, {Clubs, 11, "C11"},    {Clubs, 12, "C12"},
                 {Clubs, 13, "C13"}, {Spades, 9, "S9"},     {Hearts, 13, "H13"}};
    TCard card;
    for (const auto& c : cases) {
        card.SetSuit(c.Suit);
        card.SetValue(TCardValue(c.Value));
        EXPECT_EQ(card.ImageName(), c.Name);
    }
}

TEST(Card, ShowsTheBackNamedByDeckTypeWhateverTheFace) {
    // Indexed by the numeric value of TDecks, so the order here must follow the enum's.
    const char* names[] = {"STD1",    "STD2",  "FISHES1", "FISHES2", "BEACH",  "LEAVES1",
                           "LEAVES2", "ROBOT", "ROSES",   "SHELL",   "CASTLE", "HAND"};
    TCard card;
    card.SetValue(5);
    card.SetSuit(Clubs);
    card.SetShowDeck(true);
    for (int d = 0; d < 12; ++d) {
        card.SetDeckType(TDecks(d));
        EXPECT_EQ(card.ImageName(), names[d]);
    }
    // The face set before the back was shown must have been kept, and so must the default face of
    // a card whose value and suit were not set.
    card.SetShowDeck(false);
    EXPECT_EQ(card.ImageName(), "C5");
    TCard fresh;
    fresh.SetShowDeck(true);
    fresh.SetShowDeck(false);
    EXPECT_EQ(fresh.ImageName(), "H1");
}

TEST_F(CardOnForm, PaintsTheImageWithCornersInTheWindowsColour) {
    Show();
    for (auto [showDeck, suit, value, deck] : {std::tuple{false, Spades, 1, Standard1},
                                               {false, Hearts, 12, Standard1},
                                               {false, Diamonds, 10, Standard1},
                                               {true, Clubs, 3, Robot},
                                               {true, Clubs, 3, Castle}}) {
        Card->SetShowDeck(showDeck);
        Card->SetSuit(suit);
        Card->SetValue(TCardValue(value));
        Card->SetDeckType(deck);
        // Loaded apart from the control, so the painted pixels are compared with the image itself.
        const QImage raw = TCard::LoadImage(Card->ImageName());
        const QImage shown = Card->grab().toImage();
        ASSERT_EQ(shown.size(), QSize(71, 96));
        int cut = 0;
        for (int y = 0; y < 96; ++y) {
            for (int x = 0; x < 71; ++x) {
                const QRgb expected = IsCutPixel(x, y) ? FormColor.rgb() : raw.pixel(x, y);
                cut += IsCutPixel(x, y);
                // The mask drops the alpha byte, leaving only the colour to compare. ASSERT stops
                // at the first wrong pixel instead of reporting up to 6816 of them.
                ASSERT_EQ(shown.pixel(x, y) & 0xFFFFFF, expected & 0xFFFFFF)
                    << qPrintable(Card->ImageName()) << " at " << x << "," << y;
            }
        }
        // Four corners of three pixels: shows that the loop did meet the cut pixels.
        EXPECT_EQ(cut, 12);
    }
}

TEST_F(CardOnForm, TakesTheColourOfTheWindowNotOfItsParent) {
    QWidget* middle = new QWidget(&Form);
    QPalette other = middle->palette();
    other.setColor(QPalette::Window, Qt::blue);
    middle->setPalette(other);
    middle->setGeometry(0, 0, 150, 120);
    // Qt hides a widget when its parent changes, hence the card's own show() below. The blue
    // parent now lies between card and form, and its colour must not reach the corners.
    Card->setParent(middle);
    Show();
    Card->show();
    const QImage shown = Card->grab().toImage();
    EXPECT_EQ(shown.pixel(0, 0) & 0xFFFFFF, FormColor.rgb() & 0xFFFFFF);
    EXPECT_EQ(shown.pixel(70, 95) & 0xFFFFFF, FormColor.rgb() & 0xFFFFFF);
}

TEST_F(CardOnForm, IsACardsSizeAfterItsFirstPaint) {
    Card->resize(50, 50);
    EXPECT_EQ(Card->size(), QSize(50, 50));
    Show();
    // The resize above is accepted as given; the size comes back only with painting, which may
    // happen after Show() returns, so it is waited for.
    EXPECT_TRUE(WaitFor([&] { return Card->size() == QSize(71, 96); }));
}

TEST_F(CardOnForm, ReportsAMissingImageInsteadOfThrowing) {
    Show();
    ReportCollector reports;
    Card->SetSuit(TCardSuit(7)); // no suit letter: the name "1" has no image
    // Read with no event loop run in between: the report has to be there when SetSuit returns.
    ASSERT_EQ(reports.Messages.size(), 1);
    EXPECT_EQ(reports.Messages[0], "Resource 1 not found.");
    try {
        TCard::LoadImage("X99");
        FAIL() << "a missing image must raise";
    } catch (const Exception& e) {
        // LoadImage itself throws, and its message has no full stop; the reported text above ends
        // with one.
        EXPECT_EQ(e.Message(), "Resource X99 not found");
    }
}

TEST_F(CardOnForm, AHiddenCardDrawsNothingAndRaisesNothing) {
    Show();
    Card->hide();
    ReportCollector reports;
    Card->SetSuit(TCardSuit(7));
    // The limit on the value holds for a hidden card too: 0 is stored as 1.
    Card->SetValue(0);
    EXPECT_TRUE(reports.Messages.isEmpty());
    EXPECT_EQ(Card->Value(), 1);
}

TEST_F(CardOnForm, ClickAndDoubleClickReachTheirHandlers) {
    Show();
    QStringList calls;
    // The handlers hold references to locals of the test, while the card lives on in the fixture,
    // so no click may be sent once the test body has ended.
    Card->OnClick = [&](QObject* s) { calls << (s == Card ? "click" : "click from elsewhere"); };
    Card->OnDblClick = [&](QObject* s) {
        calls << (s == Card ? "double" : "double from elsewhere");
    };
    QTest::mouseClick(Card, Qt::LeftButton, {}, QPoint(30, 40));
    EXPECT_EQ(calls, QStringList({"click"}));
    calls.clear();
    // A mouse sends a click before the double click.
    QTest::mouseClick(Card, Qt::LeftButton, {}, QPoint(30, 40));
    QTest::mouseDClick(Card, Qt::LeftButton, {}, QPoint(30, 40));
    // The double click adds only its own call, not a second "click".
    EXPECT_EQ(calls, QStringList({"click", "double"}));
    calls.clear();
    // Pressed inside, released outside: no click.
    QTest::mousePress(Card, Qt::LeftButton, {}, QPoint(30, 40));
    // The release is sent to the card although x = 100 lies beyond its 71 pixels, so the control
    // has to judge by the position.
    QTest::mouseRelease(Card, Qt::LeftButton, {}, QPoint(100, 40));
    EXPECT_TRUE(calls.isEmpty());
}

TEST_F(CardOnForm, AFailingHandlerIsReported) {
    Show();
    ReportCollector reports;
    // Qt does not support exceptions passing through its event delivery, so the control has to
    // catch this one and report it.
    Card->OnClick = [](QObject*) { throw Exception("To many player"); };
    QTest::mouseClick(Card, Qt::LeftButton, {}, QPoint(30, 40));
    EXPECT_EQ(reports.Messages, QStringList({"To many player."}));
}

TEST_F(CardOnForm, AHandlerMayReplaceItself) {
    Show();
    int first = 0, second = 0;
    Card->OnClick = [&](QObject*) {
        ++first;
        // This assignment replaces the handler that is still running. Counting comes first because
        // the running lambda's captures may be gone afterwards, unless the caller works on a copy.
        Card->OnClick = [&](QObject*) { ++second; };
    };
    QTest::mouseClick(Card, Qt::LeftButton, {}, QPoint(30, 40));
    QTest::mouseClick(Card, Qt::LeftButton, {}, QPoint(30, 40));
    // One call each: the first click must not go on to the new handler, and the second must reach
    // only that one.
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);
}

} // namespace
