// Learning the game at the table: the rules window opens by F1 and by its
// control and draws the trumps in their order with the game's card images;
// every bid is shown beside its player's name, a deal that all passed says
// so, and the result of a scored deal stays on the table until the next deal
// is dealt; the newest row of the score sheet stands out.

#include "WindowTestSupport.h"
#include "window/RulesWindow.h"
#include "window/TableNotes.h"

#include <QScrollArea>

namespace {

const std::vector<uint16_t> TrumpsHighestFirst = {47, 45, 48, 46, 43, 41, 44,
                                                  42, 2,  38, 50, 34, 30, 26};

std::vector<uint16_t> Codes(const std::vector<TCard*>& cards) {
    std::vector<uint16_t> codes;
    for (const TCard* card : cards)
        codes.push_back(CodeOf(card));
    return codes;
}

// The card's own image, inside its rounded corners, is what the control shows.
bool ShowsItsImage(TCard* card) {
    const QRect inside(4, 4, TCard::CardWidth - 8, TCard::CardHeight - 8);
    const QImage shown = card->grab().toImage().convertToFormat(QImage::Format_RGB32).copy(inside);
    return shown == TCard::LoadImage(card->ImageName()).copy(inside);
}

class RulesAtHand : public ::testing::TestWithParam<const char*> {};

TEST_P(RulesAtHand, OpenBesideTheTableWithTheTrumpsDrawnInOrder) {
    GameFolder folder;
    folder.CopyBuiltCardSet();
    auto window = MakeWindow(folder, "Anna");
    TForm1& w = *window;
    ASSERT_EQ(w.findChild<TRulesWindow*>(), nullptr);
    if (std::string(GetParam()) == "F1")
        QTest::keyClick(&w, Qt::Key_F1);
    else {
        ASSERT_TRUE(w.RulesBtn->isVisible()) << "the control is there before any game";
        EXPECT_TRUE(w.RulesBtn->toolTip().endsWith("(F1)"));
        Click(w.RulesBtn);
    }
    auto* rules = w.findChild<TRulesWindow*>();
    ASSERT_NE(rules, nullptr);
    EXPECT_TRUE(rules->isVisible());
    EXPECT_FALSE(rules->isModal()) << "the game goes on beside the rules";

    ASSERT_EQ(rules->CardRows.size(), 4u) << "the trumps and the three plain suits";
    EXPECT_EQ(Codes(rules->CardRows[0]), TrumpsHighestFirst);
    EXPECT_EQ(Codes(rules->CardRows[1]), (std::vector<uint16_t>{1, 37, 49, 33}));
    for (TCard* card : rules->CardRows[0]) {
        EXPECT_FALSE(card->ShowDeck());
        EXPECT_TRUE(card->isVisibleTo(rules));
    }
    // The row shows the cards' own images, from the queen of clubs down.
    rules->resize(1200, 700);
    QTest::qWait(0);
    for (std::size_t i : {std::size_t(0), std::size_t(8), std::size_t(13)})
        EXPECT_TRUE(ShowsItsImage(rules->CardRows[0][i])) << i;

    // The text says what the game counts.
    QString text;
    for (QLabel* label : rules->findChildren<QLabel*>())
        text += label->text();
    for (const char* words : {"120", "pool", "solo", "follow", "91 points or more", "-14"})
        EXPECT_TRUE(text.contains(words, Qt::CaseInsensitive)) << words;

    // Asked again, the open window comes forward; there is one.
    QTest::keyClick(&w, Qt::Key_F1);
    Click(w.RulesBtn);
    EXPECT_EQ(w.findChildren<TRulesWindow*>().size(), 1);
}

INSTANTIATE_TEST_SUITE_P(ByKeyAndControl, RulesAtHand, ::testing::Values("F1", "control"));

TEST(RulesAtHand, TheWindowsTextIsTheRulesDocument) {
    const QString text = RulesText();
    EXPECT_TRUE(text.startsWith("# How Voru is played"));
    EXPECT_TRUE(text.contains("<!-- cards: 47 45 48 46 43 41 44 42 2 38 50 34 30 26 -->"));
}

TEST(TableNotes, TheFirstScreenSaysWhatToDo) {
    GameFolder folder;
    folder.CopyBuiltCardSet();
    auto window = MakeWindow(folder, "Anna");
    TForm1& w = *window;
    ASSERT_TRUE(w.Notes->Notice->isVisible());
    EXPECT_EQ(
        w.Notes->Notice->text(),
        "New game (N) or Online (O) to join; Add computer (C) fills a free seat; F1 for the rules");
    // It stands in the empty lower half, where the hand will lie.
    EXPECT_TRUE(w.RokaCards->geometry().contains(w.Notes->Notice->geometry()));
    for (int p = 1; p <= 3; ++p)
        EXPECT_EQ(w.Notes->BidLabel(p), nullptr);
}

// Three windows play deals by clicks; the tests read the bid labels and the
// notice of every window.
class BidsAndResults : public TThreeWindows {
  protected:
    // The result is held until each player's own next move, no longer.
    void BeforeJoin(int p) override { P(p).Notes->HoldMs = 0; }
    bool HeldOverTheTrick(int window) {
        const QLabel* notice = P(window).Notes->Notice;
        return notice->isVisible() &&
               P(window).CardsPanel1->geometry().contains(notice->geometry());
    }
    QString BidShown(int window, int player) {
        QLabel* label = P(window).Notes->BidLabel(player);
        return label && label->isVisible() ? label->text() : QString();
    }
    QString Notice(int window) {
        const QLabel* notice = P(window).Notes->Notice;
        return notice->isVisible() ? notice->text() : QString();
    }

    void Dial(int dealer) {
        ASSERT_TRUE(WaitFor([&] { return AllHeardNewDeal(dealer); }));
        Click(P(dealer).DialBtn);
        ASSERT_TRUE(
            WaitFor([&] { return All([](TForm1& w) { return VisibleHand(w).size() == 8; }); }));
    }
    void Choose(int p, QToolButton* TForm1::*button) {
        ASSERT_TRUE(WaitFor([&] { return P(p).TakeBtn->isEnabled(); }));
        Click(P(p).*button);
    }
    // The taker lays the talon away as dealt; every trick is played with the
    // first card the follow rule allows and confirmed in every window.
    void PlayOut(int taker, int firstLeader) {
        ASSERT_TRUE(WaitFor([&] { return P(taker).PlayBtn->isEnabled(); }));
        Click(P(taker).PlayBtn);
        int leader = firstLeader;
        for (int trick = 1; trick <= 8; ++trick) {
            int active = leader;
            for (int k = 0; k < 3; ++k, active = NextPlayer(uint16_t(active))) {
                TForm1& w = P(active);
                ASSERT_TRUE(WaitFor([&] { return w.Label5->text() == "Your turn"; }));
                DoubleClickInHand(w, PlayableInHand(w).front());
            }
            ASSERT_TRUE(
                WaitFor([&] { return All([](TForm1& w) { return !w.OkBtn->isHidden(); }); }));
            leader = P(1).Voru1->Active();
            if (trick == 1) {
                for (int p = 1; p <= 3; ++p) {
                    EXPECT_EQ(Notice(p), "") << "nothing covers the hand in play";
                }
            }
            for (int p = 1; p <= 3; ++p)
                Click(P(p).OkBtn);
        }
    }
    // What every window shows of the scored deal, read from its sheet.
    void ExpectResult(int game, int taker, bool solo) {
        for (int p = 1; p <= 3; ++p) {
            SCOPED_TRACE(p);
            TForm1& w = P(p);
            ASSERT_TRUE(WaitFor([&] { return w.Sheet.Games() == game; }));
            const TDealJournal& deal = w.LastDeal.Journal;
            const int takerChange = w.Sheet.Change(game, taker);
            QStringList changes;
            for (int q = 1; q <= 3; ++q) {
                const int change = w.Sheet.Change(game, q);
                changes << Names[q] + ' ' + (change > 0 ? "+" : "") + QString::number(change);
            }
            EXPECT_EQ(Notice(p),
                      QString("Deal %1: %2 took%3 and %4 with %5 points; the defenders "
                              "have %6.\n%7\nR reviews the deal.")
                          .arg(game)
                          .arg(Names[taker], solo ? " solo" : "", takerChange > 0 ? "won" : "lost")
                          .arg(w.Voru1->TakerPoints())
                          .arg(w.Voru1->SignedDefenderPoints())
                          .arg(changes.join(",  ")));
            EXPECT_EQ(deal.Taker, taker);
            EXPECT_EQ(BidShown(p, taker), solo ? "solo" : "takes") << "the taker's bid stays";
        }
    }
};

TEST_F(BidsAndResults, TakeSoloAndAllPassedAreShownAtTheTable) {
    // Deal 1, Bert deals: Cora passes, Anna passes, Bert takes.
    ASSERT_NO_FATAL_FAILURE(Dial(2));
    for (int p = 1; p <= 3; ++p)
        for (int q = 1; q <= 3; ++q)
            EXPECT_EQ(BidShown(p, q), "") << "nobody has chosen yet";
    ASSERT_NO_FATAL_FAILURE(Choose(3, &TForm1::PassBtn));
    for (int p = 1; p <= 3; ++p)
        EXPECT_TRUE(WaitFor([&] { return BidShown(p, 3) == "passes"; })) << p;
    ASSERT_NO_FATAL_FAILURE(Choose(1, &TForm1::PassBtn));
    ASSERT_NO_FATAL_FAILURE(Choose(2, &TForm1::TakeBtn));
    for (int p = 1; p <= 3; ++p) {
        ASSERT_TRUE(WaitFor([&] { return BidShown(p, 2) == "takes"; })) << p;
        EXPECT_EQ(BidShown(p, 3), "passes");
        EXPECT_EQ(BidShown(p, 1), "passes");
        // The names keep their own text and the taker's colour.
        EXPECT_EQ(P(p).PlayerLabels[2]->text(), Names[2]);
        EXPECT_EQ(P(p).PlayerLabels[2]->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    }
    ASSERT_NO_FATAL_FAILURE(PlayOut(2, 3));
    ASSERT_NO_FATAL_FAILURE(ExpectResult(1, 2, false));
    // The result stays through the new deal's announcement, until the Dial.
    ASSERT_TRUE(WaitFor([&] { return AllHeardNewDeal(3); }));
    for (int p = 1; p <= 3; ++p)
        EXPECT_TRUE(Notice(p).startsWith("Deal 1: Bert took")) << p;

    // Deal 2, Cora deals: Anna plays solo at once. The dealer's Dial was her
    // own move; the others keep the result over the trick until theirs.
    ASSERT_NO_FATAL_FAILURE(Dial(3));
    EXPECT_EQ(Notice(3), "") << "the hand is dealt";
    for (int p = 1; p <= 2; ++p) {
        EXPECT_TRUE(Notice(p).startsWith("Deal 1: Bert took")) << p;
        EXPECT_TRUE(HeldOverTheTrick(p)) << p;
    }
    for (int p = 1; p <= 3; ++p)
        EXPECT_EQ(BidShown(p, 2), "") << "last deal's bids are gone";
    ASSERT_NO_FATAL_FAILURE(Choose(1, &TForm1::SoloBtn));
    EXPECT_EQ(Notice(1), "") << "Anna's own move";
    for (int p = 1; p <= 3; ++p)
        ASSERT_TRUE(WaitFor([&] { return BidShown(p, 1) == "solo"; })) << p;
    ASSERT_NO_FATAL_FAILURE(PlayOut(1, 1));
    ASSERT_NO_FATAL_FAILURE(ExpectResult(2, 1, true));

    // Deal 3, Anna deals: all pass, and the table says so until the next deal.
    ASSERT_NO_FATAL_FAILURE(Dial(1));
    const int pool = P(1).Voru1->Pool();
    for (int p : {2, 3, 1})
        ASSERT_NO_FATAL_FAILURE(Choose(p, &TForm1::PassBtn));
    ASSERT_TRUE(WaitFor([&] { return AllHeardNewDeal(2); }));
    for (int p = 1; p <= 3; ++p) {
        EXPECT_EQ(Notice(p), QString("All passed: the pool is %1; Bert deals").arg(pool + 1)) << p;
        for (int q = 1; q <= 3; ++q)
            EXPECT_EQ(BidShown(p, q), "passes") << p << ' ' << q;
    }
    ASSERT_NO_FATAL_FAILURE(Dial(2));
    EXPECT_EQ(Notice(2), "");
    for (int p : {3, 1}) {
        EXPECT_EQ(Notice(p), QString("All passed: the pool is %1; Bert deals").arg(pool + 1));
        EXPECT_TRUE(HeldOverTheTrick(p));
        ASSERT_NO_FATAL_FAILURE(Choose(p, &TForm1::PassBtn));
        EXPECT_EQ(Notice(p), "") << p << "'s own move";
    }
}

TEST_F(BidsAndResults, TheNewestRowOfTheSheetStandsOut) {
    const QRect row = P(1).NewestRowRect();
    const QPoint inRow(row.left() + 2, row.center().y());
    const QImage beforeImage = P(1).PaintBox1->grab().toImage();
    const QColor before = beforeImage.pixelColor(inRow);
    ASSERT_NO_FATAL_FAILURE(Dial(2));
    ASSERT_NO_FATAL_FAILURE(Choose(3, &TForm1::TakeBtn));
    ASSERT_NO_FATAL_FAILURE(PlayOut(3, 3));
    ASSERT_TRUE(WaitFor([&] { return P(1).Sheet.Games() == 1; }));
    const QImage after = P(1).PaintBox1->grab().toImage();
    EXPECT_GT(after.pixelColor(inRow).lightness(), before.lightness()) << "a light wash";
    // The totals' row above it is not washed.
    const QPoint totals(row.left() + 2, row.top() - 8);
    EXPECT_EQ(after.pixelColor(totals), beforeImage.pixelColor(totals));
}

} // namespace
