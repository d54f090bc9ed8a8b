// The card panel: its deck and card set, the card codes, the shuffle, and
// the hand of card controls it deals, arranges and clears.

#include "TestSupport.h"
#include "cards/CardsPanel.h"

#include <QPointer>
#include <algorithm>
#include <gtest/gtest.h>
#include <set>

namespace {

// The game's 26 cards, in the order of the card set file.
const int GameSet[] = {12, 44, 41, 48, 47, 11, 43, 42, 45, 46, 1,  5, 37,
                       21, 16, 40, 2,  6,  38, 22, 3,  7,  39, 23, 4, 8};

// Each test gets a fresh form and panel. Form is the panel's Qt parent and deletes it, so no test
// deletes Panel itself.
class CardsPanel : public ::testing::Test {
  protected:
    void SetUp() override {
        Form.resize(600, 200);
        Panel = new TCardsPanel(&Form);
    }
    // The size comes first, because SetDeckSize replaces the card set with zeros and would wipe
    // codes written earlier. Only the card set is filled here; Deck stays as it was until a test
    // shuffles or writes it.
    void UseGameSet() {
        Panel->SetDeckSize(26);
        for (int i = 1; i <= 26; ++i)
            Panel->CardSet[i] = GameSet[i - 1];
    }
    void Show() {
        Form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&Form));
    }
    QWidget Form;
    TCardsPanel* Panel = nullptr;
};

TEST_F(CardsPanel, StartsWithTheStandardSetAndAnEmptyHand) {
    EXPECT_EQ(Panel->height(), 126);
    EXPECT_EQ(Panel->DeckSize, 52);
    ASSERT_EQ(Panel->CardSet.Size(), 52);
    for (int i = 1; i <= 52; ++i)
        EXPECT_EQ(Panel->CardSet[i], i);
    // The deck has 52 positions whatever DeckSize is, and 0 in one means no card.
    for (int p = 1; p <= 52; ++p)
        EXPECT_EQ(Panel->Deck[p], 0);
    EXPECT_EQ(Panel->DealIndex, 0);
    EXPECT_EQ(Panel->PnelCardsCount(), 0);
}

TEST(CardCodes, ConvertBothWays) {
    // Codes run value by value with four suits each: 4 * (value - 1) plus the suit's place from 1
    // to 4. The 7 of Diamonds is 4 * 6 + 2 = 26.
    EXPECT_EQ(TCardsPanel::CardCode(1, Spades), 1);
    EXPECT_EQ(TCardsPanel::CardCode(13, Hearts), 52);
    EXPECT_EQ(TCardsPanel::CardCode(7, Diamonds), 26);
    const struct {
        uint16_t Code;
        TCardValue Value;
        TCardSuit Suit;
    } decoded[] = {
        {1, 1, Spades}, {26, 7, Diamonds}, {52, 13, Hearts}, {12, 3, Hearts}, {45, 12, Spades}};
    for (const auto& d : decoded) {
        TCardValue v = 0;
        TCardSuit s = Spades;
        TCardsPanel::DecodeCard(d.Code, v, s);
        EXPECT_EQ(v, d.Value) << "code " << d.Code;
        EXPECT_EQ(s, d.Suit) << "code " << d.Code;
    }
    // The round trip over all 52 codes also shows that no two codes decode to the same card.
    for (uint16_t code = 1; code <= 52; ++code) {
        TCardValue v = 0;
        TCardSuit s = Spades;
        TCardsPanel::DecodeCard(code, v, s);
        EXPECT_EQ(TCardsPanel::CardCode(v, s), code);
    }
}

TEST(CardCodes, CodeZeroGivesASuitWithoutAnImage) {
    TCardValue v = 0;
    TCardSuit s = Spades;
    // Code 0 decodes to value 1, just as code 1 does, so only the suit beyond Hearts tells an
    // empty position from the ace of Spades.
    TCardsPanel::DecodeCard(0, v, s);
    EXPECT_EQ(v, 1);
    EXPECT_GT(int(s), int(Hearts));
}

TEST_F(CardsPanel, ShuffleGivesAPermutationOfTheCardSet) {
    UseGameSet();
    // No card has code 99, so a position that Shuffle fails to write shows up below.
    for (int p = 1; p <= 52; ++p)
        Panel->Deck[p] = 99;
    Panel->Shuffle();
    // The order is random, so only the contents are compared. A multiset keeps count of repeats,
    // which a plain set would hide.
    std::multiset<int> dealt, expected(std::begin(GameSet), std::end(GameSet));
    for (int p = 1; p <= 26; ++p)
        dealt.insert(Panel->Deck[p]);
    EXPECT_EQ(dealt, expected);
    for (int p = 27; p <= 52; ++p)
        EXPECT_EQ(Panel->Deck[p], 0) << "position " << p;
}

TEST_F(CardsPanel, ShuffleOfAnEmptySetLeavesAnEmptyDeck) {
    Panel->SetDeckSize(0);
    for (int p = 1; p <= 52; ++p)
        Panel->Deck[p] = 7;
    Panel->Shuffle();
    for (int p = 1; p <= 52; ++p)
        EXPECT_EQ(Panel->Deck[p], 0) << "position " << p;
}

TEST_F(CardsPanel, ShuffleEndsOnABrokenCardSet) {
    // A code twice and a 0: drawing until an unused code comes up would
    // never end here.
    Panel->SetDeckSize(4);
    Panel->CardSet[1] = 5;
    Panel->CardSet[2] = 5;
    Panel->CardSet[3] = 0;
    Panel->CardSet[4] = 9;
    Panel->Shuffle();
    std::multiset<int> dealt;
    for (int p = 1; p <= 4; ++p)
        dealt.insert(Panel->Deck[p]);
    // Entries are shuffled as they stand, not checked: both 5s and the 0 come out again.
    EXPECT_EQ(dealt, (std::multiset<int>{0, 5, 5, 9}));
}

TEST_F(CardsPanel, DealsHiddenCardsFromTheNextDeckPositions) {
    UseGameSet();
    // The deck is laid in card set order instead of shuffled, so each dealt code is known.
    // DealIndex counts the positions already used: at 8 the next card comes from position 9, which
    // holds GameSet[8] = 45.
    for (int p = 1; p <= 26; ++p)
        Panel->Deck[p] = uint16_t(GameSet[p - 1]);
    Panel->DealIndex = 8;
    for (int i = 0; i < 8; ++i)
        Panel->DealCard();
    EXPECT_EQ(Panel->DealIndex, 16);
    ASSERT_EQ(Panel->PnelCardsCount(), 8);
    for (int i = 0; i < 8; ++i) {
        TCard* card = Panel->Cards.Card(i);
        // Names count from 1 within the hand and tags from 0, both independent of the deck
        // position: the card from position 9 is PCard1 with Tag 0.
        EXPECT_EQ(Panel->Cards.Strings[i], "PCard" + QString::number(i + 1));
        EXPECT_EQ(card->parentWidget(), Panel);
        // A dealt card waits hidden at the left edge until ShowAll shows the hand and spreads it
        // out.
        EXPECT_TRUE(card->isHidden());
        EXPECT_EQ(card->y(), 30);
        EXPECT_EQ(card->x(), 0);
        EXPECT_EQ(card->Tag, i);
        EXPECT_EQ(TCardsPanel::CardCode(card->Value(), card->Suit()), GameSet[8 + i]);
    }
}

// The hand a front-end gives: these codes in this order, every card shown
// side by side, the old hand gone, and the deck left as it was.
TEST_F(CardsPanel, ShowsTheCodesItIsGiven) {
    Panel->ShowCodes({47, 1, 36});
    Panel->ShowCodes({2, 52, 33, 41});
    ASSERT_EQ(Panel->PnelCardsCount(), 4);
    const uint16_t expected[] = {2, 52, 33, 41};
    for (int i = 0; i < 4; ++i) {
        TCard* card = Panel->Cards.Card(i);
        EXPECT_EQ(TCardsPanel::CardCode(card->Value(), card->Suit()), expected[i]);
        EXPECT_FALSE(card->isHidden());
        // The step is cut to a whole number before it is multiplied, so all the cards stand
        // equally far apart and any remainder is left at the right.
        EXPECT_EQ(card->x(), i * (Panel->width() / 4));
    }
    EXPECT_EQ(Panel->DealIndex, 0);
    for (int p = 1; p <= 52; ++p)
        EXPECT_EQ(Panel->Deck[p], 0);
}

TEST_F(CardsPanel, DealsNothingPastTheDeck) {
    UseGameSet();
    // DealIndex equal to DeckSize means the last card is out. Deck still has positions 27 to 52,
    // so the limit has to be DeckSize and not the length of the array.
    Panel->DealIndex = 26;
    Panel->DealCard();
    EXPECT_EQ(Panel->PnelCardsCount(), 0);
    EXPECT_EQ(Panel->DealIndex, 26);
    Panel->DealIndex = 40; // beyond the deck's size: still nothing
    Panel->DealCard();
    EXPECT_EQ(Panel->PnelCardsCount(), 0);
    EXPECT_EQ(Panel->DealIndex, 40);
}

TEST_F(CardsPanel, ArrangesTheVisibleCardsAcrossTheWidth) {
    // The form is never shown in this test, so isVisible() would be false for every card; the
    // arrangement has to go by each card's own hidden flag. Four cards in 388 pixels stand 388 / 4
    // = 97 apart. The deck was not shuffled, so they all have code 0, which does not matter to the
    // layout.
    Panel->resize(388, 126);
    for (int i = 0; i < 4; ++i)
        Panel->DealCard();
    Panel->ShowAll();
    EXPECT_EQ(Panel->Cards.Card(0)->x(), 0);
    EXPECT_EQ(Panel->Cards.Card(1)->x(), 97);
    EXPECT_EQ(Panel->Cards.Card(3)->x(), 291);
    // A hidden card is skipped; the visible ones close up and keep their tags.
    TCard* hidden = Panel->Cards.Card(1);
    hidden->hide();
    Panel->Arrange();
    // Three cards are left to share the width: 388 / 3 = 129 gives 0, 129 and 258. The hidden card
    // keeps its old 97.
    const int lefts[] = {0, 97, 129, 258};
    const int tags[] = {0, 1, 2, 3};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(Panel->Cards.Card(i)->x(), lefts[i]) << "card " << i;
        EXPECT_EQ(Panel->Cards.Card(i)->Tag, tags[i]) << "card " << i;
        EXPECT_EQ(Panel->Cards.Card(i)->y(), 30) << "Top is never changed";
    }
    // With no visible card nothing moves.
    for (TCard* card : Panel->Cards.Objects)
        card->hide();
    Panel->resize(100, 126);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(Panel->Cards.Card(i)->x(), lefts[i]);
}

TEST_F(CardsPanel, ResizingRearrangesTheHand) {
    Show(); // a hidden widget hears of its new size only when it is shown
    for (int i = 0; i < 8; ++i)
        Panel->DealCard();
    Panel->ShowAll();
    // Nothing calls Arrange here; the resize event alone must do it. The step is 572 / 8 = 71.5,
    // cut to 71.
    Panel->resize(572, 126);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(Panel->Cards.Card(i)->x(), 71 * i);
}

TEST_F(CardsPanel, ClearFreesTheCardsAndResetsDealIndex) {
    Panel->DealIndex = 5;
    Panel->Clear();
    EXPECT_EQ(Panel->DealIndex, 5) << "an empty hand leaves DealIndex alone";
    for (int i = 0; i < 3; ++i)
        Panel->DealCard();
    // A QPointer turns null when its object is deleted, so these show that Clear frees the cards
    // and does not merely drop them from the list. They must be taken before Clear empties
    // Objects.
    QList<QPointer<TCard>> cards;
    for (TCard* card : Panel->Cards.Objects)
        cards << card;
    Panel->Clear();
    EXPECT_EQ(Panel->DealIndex, 0);
    EXPECT_EQ(Panel->PnelCardsCount(), 0);
    EXPECT_TRUE(Panel->Cards.Objects.empty());
    for (const auto& card : cards)
        EXPECT_TRUE(card.isNull());
}

TEST_F(CardsPanel, SetDeckSizeStartsAnEmptyCardSet) {
    // Values are put in first to tell what SetDeckSize resets from what it leaves. As the old deck
    // stays, a Shuffle is needed before cards of a new set can be dealt.
    Panel->Deck[1] = 17;
    Panel->DealIndex = 9;
    Panel->SetDeckSize(0);
    EXPECT_EQ(Panel->DeckSize, 0);
    EXPECT_EQ(Panel->CardSet.Size(), 0);
    EXPECT_EQ(Panel->DealIndex, 0);
    EXPECT_EQ(Panel->Deck[1], 17) << "the deck is not touched";
    Panel->SetDeckSize(26);
    ASSERT_EQ(Panel->CardSet.Size(), 26);
    for (int i = 1; i <= 26; ++i)
        EXPECT_EQ(Panel->CardSet[i], 0);
    // The standard set needs 52 entries and this card set has 26, so filling it runs into the
    // bounds check.
    EXPECT_THROW(Panel->FillStandardSet(), std::out_of_range);
}

TEST_F(CardsPanel, CardHandlersReachEveryCardAndCanBeRemoved) {
    Show();
    Panel->resize(572, 126);
    QStringList calls;
    // One card is dealt before the handlers are set and one after, so both ways are covered: the
    // setters reach the cards already in the hand, and DealCard passes the handlers on to new
    // ones.
    Panel->DealCard();
    Panel->SetOnCardClick([&](QObject* s) { calls << "click " + s->objectName(); });
    Panel->SetOnCardDblClick([&](QObject* s) { calls << "double " + s->objectName(); });
    Panel->DealCard(); // a card dealt later copies the handlers as they stand
    Panel->ShowAll();
    for (TCard* card : Panel->Cards.Objects) {
        QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(20, 20));
        QTest::mouseDClick(card, Qt::LeftButton, {}, QPoint(20, 20));
    }
    EXPECT_EQ(calls,
              QStringList({"click PCard1", "double PCard1", "click PCard2", "double PCard2"}));
    calls.clear();
    // Removing one handler must reach the dealt cards too and leave the other in place: OnClick is
    // still set at the end.
    Panel->SetOnCardDblClick(nullptr);
    for (TCard* card : Panel->Cards.Objects) {
        EXPECT_FALSE(card->OnDblClick);
        QTest::mouseDClick(card, Qt::LeftButton, {}, QPoint(20, 20));
    }
    EXPECT_TRUE(calls.isEmpty());
    EXPECT_TRUE(Panel->Cards.Card(0)->OnClick);
}

TEST_F(CardsPanel, AHandMayBeClearedFromACardsOwnClick) {
    Show();
    Panel->resize(572, 126);
    for (int i = 0; i < 3; ++i)
        Panel->DealCard();
    Panel->ShowAll();
    // Clear runs here inside the clicked card's own mouse event, so deleting that card at once
    // would leave its event code working on a dead object.
    Panel->SetOnCardClick([&](QObject*) { Panel->Clear(); });
    QPointer<TCard> clicked = Panel->Cards.Card(1);
    QTest::mouseClick(clicked, Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_EQ(Panel->PnelCardsCount(), 0);
    // All the cards, the clicked one included, must be gone from the panel at once; only the
    // clicked card's deletion may come later, so that is waited for.
    EXPECT_EQ(Panel->findChildren<TCard*>().size(), 0);
    EXPECT_TRUE(WaitFor([&] { return clicked.isNull(); }));
}

} // namespace
