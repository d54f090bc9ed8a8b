#pragma once
// TCardsPanel: a gradient panel that holds a deck of card codes, shuffles it
// from the card set, and turns deck positions into card controls laid side
// by side as a hand.

#include "cards/Card.h"
#include "cards/GradPanel.h"
#include "platform/Arrays.h"

#include <QStringList>
#include <vector>

// The panel's list of card controls: "PCard1", "PCard2", ... each with its card.
struct TCardList {
    QStringList Strings;
    std::vector<TCard*> Objects;
    int Count() const { return int(Strings.size()); }
    TCard* Card(int i) const { return Objects.at(std::size_t(i)); }
};

class TCardsPanel : public TGradPanel {
    Q_OBJECT
  public:
    // 126 high, an empty hand, DeckSize 52 with the standard card set 1..52,
    // the deck all 0 and DealIndex 0.
    explicit TCardsPanel(QWidget* parent = nullptr);
    ~TCardsPanel() override;

    uint16_t DealIndex = 0; // deck positions already turned into cards
    uint16_t DeckSize = 0;  // cards in the deck and in the card set
    TCardList Cards;        // the hand, in the order of dealing
    TArray<uint16_t, 1, 52> Deck{};
    TDynArray<int> CardSet; // indexed 1..DeckSize

    // Each passes the handler to every card already dealt and to every card
    // dealt later; an empty handler detaches them.
    void SetOnCardClick(TNotifyEvent e);
    void SetOnCardDblClick(TNotifyEvent e);
    const TNotifyEvent& OnCardDblClick() const { return FOnCardDblClick; }

    void ShowAll();               // shows every card, then Arrange
    void Clear();                 // frees every card; DealIndex 0 unless there were none
    void SetDeckSize(uint16_t n); // a card set of n zeros, DealIndex 0; Deck untouched
    void FillStandardSet();       // CardSet[i] = i for i = 1..52
    static uint16_t CardCode(TCardValue v, TCardSuit s);
    static void DecodeCard(uint16_t c, TCardValue& v, TCardSuit& s);
    void Arrange();  // visible cards side by side across the width
    void DealCard(); // a hidden card for Deck[DealIndex + 1]
    void Shuffle();  // Deck[1..DeckSize] in random order from CardSet
    uint16_t PnelCardsCount() const { return uint16_t(Cards.Count()); }
    // The hand made anew of these codes, in this order, every card shown.
    void ShowCodes(const std::vector<uint16_t>& codes);

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void AddCard(uint16_t code);
    TNotifyEvent FOnCardClick;
    TNotifyEvent FOnCardDblClick;
};
