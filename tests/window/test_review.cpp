// The review of the last deal: three windows play a deal by clicks, each
// noting every trick as its game component announced it; afterwards each
// window's review lists those eight tricks, shows the talon and the laid-away
// cards in the taker's copy alone, opens by R and by a click on the newest
// row of the score sheet, closes by Escape and by its button, and leaves the
// game as it was while the next deal goes on behind it.

#include "WindowTestSupport.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTextDocumentFragment>
#include <QTimer>
#include <array>

namespace {

// A label's text as the player reads it: the cards' labels are rich text,
// for the colours of their suits.
QString ShownText(const QLabel* label) {
    return label->textFormat() == Qt::RichText
               ? QTextDocumentFragment::fromHtml(label->text()).toPlainText()
               : label->text();
}

bool RedSuit(uint16_t code) {
    return CardSuitOf(code) == 1 || CardSuitOf(code) == 3;
}

struct HeardTrick {
    TTrickCards Cards{};
    int Winner = 0;
    int Points = 0;
};

TEST(DealReview, CardTexts) {
    const std::pair<uint16_t, const char*> cases[] = {
        {CardCode(12, 2), "Q\u2663"}, {CardCode(10, 1), "10\u2666"}, {CardCode(1, 0), "A\u2660"},
        {CardCode(13, 3), "K\u2665"}, {CardCode(11, 1), "J\u2666"},  {0, ""}};
    for (const auto& [code, text] : cases)
        EXPECT_EQ(CardText(code), QString::fromUtf8(text)) << code;
}

class ReviewWindows : public TThreeWindows {
  protected:
    std::array<std::vector<HeardTrick>, 4> Heard;

    // A name in markup, so that the checks see names shown as plain text.
    ReviewWindows() : TThreeWindows({"", "Anna", "Bert", "<b>Cora</b>"}) {}

    // Every finished trick as this copy's game component announced it, from
    // before the copy joins.
    void BeforeJoin(int p) override {
        TVoru& voru = *W[p]->Voru1;
        voru.OnAction = [&voru, &heard = Heard[p], window = voru.OnAction](QObject* sender,
                                                                           TAction action) {
            if (action == actTrickDone)
                heard.push_back({{0, voru.Trick()[1], voru.Trick()[2], voru.Trick()[3]},
                                 voru.Active(),
                                 voru.Trick()[0]});
            window(sender, action);
        };
    }

    // The middle of a row of the score sheet, as it is drawn: 0 the totals,
    // 1 the newest game.
    static QPoint RowPoint(const TForm1& w, int row) {
        const int lineHeight = QFontMetrics(w.PaintBox1->font()).height() + 2;
        const int top = lineHeight + row * (lineHeight + 4);
        return QPoint(w.PaintBox1->width() / 2, top + lineHeight / 2);
    }
    static QString CardsText(const std::vector<uint16_t>& codes) {
        QStringList texts;
        for (uint16_t code : codes)
            texts << CardText(code);
        return texts.join(' ');
    }
};

TEST_F(ReviewWindows, EachCopyReviewsTheLastDealAsItHeardIt) {
    ASSERT_TRUE(WaitFor([&] { return All([](TForm1& w) { return !w.DialBtn->isHidden(); }); }));
    Click(P(2).DialBtn);
    ASSERT_TRUE(WaitFor([&] { return P(3).TakeBtn->isEnabled(); }));
    // Nothing scored yet: neither R nor the sheet opens a review.
    QTest::keyClick(&P(1), Qt::Key_R);
    QTest::mouseClick(P(1).PaintBox1, Qt::LeftButton, {}, RowPoint(P(1), 1));
    EXPECT_TRUE(P(1).Review.isNull());

    // Player 3 takes and lays away a hand card and the second talon card.
    const TVoru& record = *P(3).Voru1;
    const uint16_t talon1 = record.Deck()[25], talon2 = record.Deck()[26];
    std::array<std::vector<uint16_t>, 4> dealt;
    for (int p = 1; p <= 3; ++p)
        dealt[std::size_t(p)] = HandOf(DeckOfRecord(record.Deck()), p);
    Click(P(3).TakeBtn);
    ASSERT_TRUE(WaitFor([&] { return P(3).PlayBtn->isEnabled(); }));
    TCard* handCard = P(3).RokaCards->Cards.Card(0);
    const uint16_t handCode = CodeOf(handCard);
    Click(handCard);
    Click(P(3).MCard1);
    Click(P(3).PlayBtn);

    std::array<int, 9> leaders{};
    int leader = 3; // the player after the dealer
    for (int trick = 1; trick <= 8; ++trick) {
        leaders[trick] = leader;
        int active = leader;
        for (int k = 0; k < 3; ++k, active = NextPlayer(uint16_t(active))) {
            TForm1& w = P(active);
            ASSERT_TRUE(WaitFor([&] { return w.Label5->text() == "Your turn"; }));
            const uint16_t code = w.Seat.PlayableCards().front();
            for (TCard* card : VisibleHand(w))
                if (CodeOf(card) == code) DoubleClick(card);
            ASSERT_TRUE(ShowsFace(w.GCard3, code));
        }
        ASSERT_TRUE(WaitFor([&] { return All([](TForm1& w) { return !w.OkBtn->isHidden(); }); }));
        leader = P(1).Voru1->Active();
        for (int p = 1; p <= 3; ++p)
            Click(P(p).OkBtn);
    }
    ASSERT_TRUE(WaitFor([&] { return AllHeardNewDeal(3); }));

    for (int p = 1; p <= 3; ++p) {
        SCOPED_TRACE(p);
        TForm1& w = P(p);
        ASSERT_EQ(Heard[p].size(), 8u);
        const QByteArray recordBefore = Folder.GameBytes().left(GameRecordSize);
        const QString statusBefore = w.Label5->text();

        // R opens it in this copy.
        QTest::keyClick(&w, Qt::Key_R);
        ASSERT_FALSE(w.Review.isNull());
        TDealReview& review = *w.Review;
        EXPECT_TRUE(review.isVisible());
        EXPECT_FALSE(review.isModal()) << "the game goes on behind the review";
        EXPECT_EQ(review.windowTitle(), "Review of deal 1");
        EXPECT_EQ(review.TakerText->text(), Names[3]);
        EXPECT_EQ(review.BidsText->text(), Names[3] + " took") << "the first chooser took";
        EXPECT_EQ(ShownText(review.HandText), CardsText(dealt[std::size_t(p)]));
        EXPECT_EQ(ShownText(review.TalonText),
                  p == 3 ? CardsText({talon1, talon2}) : QString("not seen"));
        EXPECT_EQ(ShownText(review.LaidAwayText),
                  p == 3 ? CardsText({handCode, talon2}) : QString("not seen"));
        // Only the cards' own labels are rich text; every name is shown as
        // the plain text it is.
        const std::vector<QLabel*> cardLabels = {review.HandText, review.TalonText,
                                                 review.LaidAwayText};
        for (QLabel* label : review.findChildren<QLabel*>()) {
            if (std::find(cardLabels.begin(), cardLabels.end(), label) == cardLabels.end()) {
                EXPECT_EQ(label->textFormat(), Qt::PlainText);
            }
        }
        // Hearts and diamonds are red, spades and clubs are not.
        for (uint16_t code : dealt[std::size_t(p)])
            EXPECT_EQ(review.HandText->text().contains("color:#c80000\">" + CardText(code) + "<"),
                      RedSuit(code))
                << CardText(code).toStdString();
        EXPECT_EQ(review.PointsText->text(), QString("%1 %2, defenders %3")
                                                 .arg(Names[3])
                                                 .arg(w.Voru1->TakerPoints())
                                                 .arg(w.Voru1->SignedDefenderPoints()));
        EXPECT_EQ(review.ScoreText->text(), QString("Anna %1, Bert %2, %3 %4")
                                                .arg(w.Sheet.Change(1, 1))
                                                .arg(w.Sheet.Change(1, 2))
                                                .arg(Names[3])
                                                .arg(w.Sheet.Change(1, 3)));

        // The tricks as this copy heard them, and as the others heard them.
        const QTableWidget& table = *review.Tricks;
        ASSERT_EQ(table.rowCount(), 8);
        for (int row = 0; row < 8; ++row) {
            const HeardTrick& heard = Heard[p][std::size_t(row)];
            EXPECT_EQ(heard.Cards, Heard[1][std::size_t(row)].Cards);
            const QString expected[] = {QString::number(row + 1),     Names[leaders[row + 1]],
                                        CardText(heard.Cards[1]),     CardText(heard.Cards[2]),
                                        CardText(heard.Cards[3]),     Names[heard.Winner],
                                        QString::number(heard.Points)};
            for (int col = 0; col < 7; ++col)
                EXPECT_EQ(table.item(row, col)->text(), expected[col]) << row << ' ' << col;
            for (int q = 1; q <= 3; ++q)
                EXPECT_EQ(table.item(row, TDealReview::colPlayer1 + q - 1)->foreground().color() ==
                              QColor(200, 0, 0),
                          RedSuit(heard.Cards[std::size_t(q)]))
                    << row << ' ' << q;
        }

        // Escape closes it; a click on the newest row opens it again, one on
        // the totals does not.
        QTest::keyClick(&review, Qt::Key_Escape);
        ASSERT_TRUE(WaitFor([&] { return w.Review.isNull(); }));
        QTest::mouseClick(w.PaintBox1, Qt::LeftButton, {}, RowPoint(w, 0));
        EXPECT_TRUE(w.Review.isNull());
        QTest::mouseClick(w.PaintBox1, Qt::LeftButton, {}, RowPoint(w, 1));
        ASSERT_FALSE(w.Review.isNull());
        w.Review->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Close)->click();
        ASSERT_TRUE(WaitFor([&] { return w.Review.isNull(); }));

        EXPECT_EQ(Folder.GameBytes().left(GameRecordSize), recordBefore);
        EXPECT_EQ(w.Label5->text(), statusBefore);
        EXPECT_EQ(w.Sheet.Games(), 1);
        EXPECT_TRUE(w.Voru1->Timer()->isActive()) << "the poll goes on";
    }

    // With a review open, the next deal reaches that window; opened again
    // after that, the review still shows the deal that was scored.
    TForm1& w = P(1);
    QTest::keyClick(&w, Qt::Key_R);
    ASSERT_FALSE(w.Review.isNull());
    Click(P(3).DialBtn);
    ASSERT_TRUE(WaitFor([&] { return VisibleHand(w).size() == 8; }));
    ASSERT_FALSE(w.Review.isNull());
    EXPECT_TRUE(w.Review->isVisible());
    QTest::keyClick(w.Review, Qt::Key_Escape);
    ASSERT_TRUE(WaitFor([&] { return w.Review.isNull(); }));
    QTest::keyClick(&w, Qt::Key_R);
    ASSERT_FALSE(w.Review.isNull());
    ASSERT_EQ(w.Review->Tricks->rowCount(), 8);
    EXPECT_EQ(w.Review->Tricks->item(7, 6)->text(), QString::number(Heard[1][7].Points));
}

} // namespace
