#pragma once
// TCardsPanel: a gradient panel that holds a deck of card codes, shuffles it
// from the card set, and turns deck positions into card controls laid side
// by side as a hand.

#include "Arrays.h"
#include "Card.h"
#include "GradPanel.h"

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
    explicit TCardsPanel(QWidget* parent = nullptr);
    ~TCardsPanel() override;

    uint16_t DealIndex = 0;
    uint16_t DeckSize = 0;
    TCardList Cards;
    TArray<uint16_t, 1, 52> Deck{};
    TDynArray<int> CardSet;

    void SetOnCardClick(TNotifyEvent e);
    void SetOnCardDblClick(TNotifyEvent e);
    const TNotifyEvent& OnCardClick() const { return FOnCardClick; }
    const TNotifyEvent& OnCardDblClick() const { return FOnCardDblClick; }

    void ShowAll();
    void Clear();
    void SetDeckSize(uint16_t n);
    void FillStandardSet();
    static uint16_t CardCode(TCardValue v, TCardSuit s);
    static void DecodeCard(uint16_t c, TCardValue& v, TCardSuit& s);
    void Arrange();
    void DealCard();
    void Shuffle();
    uint16_t PnelCardsCount() const { return uint16_t(Cards.Count()); }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    TNotifyEvent FOnCardClick;
    TNotifyEvent FOnCardDblClick;
};
