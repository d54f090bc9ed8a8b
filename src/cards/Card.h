#pragma once
// TCard: one playing card, face or back, always 71 x 96, drawn from the
// program's card images. Setting a property repaints at once.

#include <QImage>
#include <QWidget>
#include <algorithm>
#include <cstdint>
#include <functional>

using TCardValue = uint8_t; // 1 ace, 2..10, 11 jack, 12 queen, 13 king
enum TCardSuit : uint8_t { Spades, Diamonds, Clubs, Hearts };
enum TDecks : uint8_t {
    Standard1,
    Standard2,
    Fishes1,
    Fishes2,
    Beach,
    Leaves1,
    Leaves2,
    Robot,
    Roses,
    Shell,
    Castle,
    Hand
};

// A click or double click handler; the sender is the card.
using TNotifyEvent = std::function<void(QObject* sender)>;

class TCard : public QWidget {
    Q_OBJECT
    Q_PROPERTY(int Value READ Value WRITE SetValueProperty)
    Q_PROPERTY(int Suit READ Suit WRITE SetSuitProperty)
    Q_PROPERTY(bool ShowDeck READ ShowDeck WRITE SetShowDeck)
    Q_PROPERTY(int DeckType READ DeckType WRITE SetDeckTypeProperty)
    Q_PROPERTY(int Tag MEMBER Tag)
  public:
    static constexpr int CardWidth = 71;
    static constexpr int CardHeight = 96;

    // A new card shows the ace of hearts face up; its back is Standard1.
    explicit TCard(QWidget* parent = nullptr);

    TCardValue Value() const { return FValue; }
    TCardSuit Suit() const { return FSuit; }
    bool ShowDeck() const { return FShowDeck; }
    TDecks DeckType() const { return FDeckType; }

    void SetValue(TCardValue v); // limited to 1..13
    void SetSuit(TCardSuit s);
    void SetShowDeck(bool b);
    void SetDeckType(TDecks d);

    // The image name of what the card shows now ("S1", "H12", "ROSES" ...).
    QString ImageName() const;

    TNotifyEvent OnClick;
    TNotifyEvent OnDblClick;
    int Tag = 0;

    // True while one of the card's own click handlers runs: the card must
    // then outlive the call, so whoever frees it defers the deletion.
    bool InHandler() const { return FHandlerDepth > 0; }

    // What a mouse click and a mouse double click on the card run: its own
    // handler, if one is set. The keyboard plays the hand through these.
    void Click() { Fire(OnClick); }
    void DblClick() { Fire(OnDblClick); }

    // The card's image by name, from the embedded resources, as Format_RGB32;
    // raises "Resource %s not found" for a name without one. Factor 2 gives
    // the image drawn at twice the card's size ("S1@2x"), for screens with
    // more than one device pixel to a pixel of the window. Decoded images
    // are kept, so a card repaints without decoding its bitmap again.
    static QImage LoadImage(const QString& name, int factor = 1);

    // The size of image this card paints on its screen: 1, or 2 on a screen
    // of high density (a card in a scene under a scale paints the larger
    // image too, see PaintCard).
    int ImageFactor() const { return devicePixelRatioF() > 1 ? 2 : 1; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

  private:
    void SetValueProperty(int v) { SetValue(TCardValue(std::clamp(v, 0, 255))); }
    void SetSuitProperty(int s) { SetSuit(TCardSuit(s)); }
    void SetDeckTypeProperty(int d) { SetDeckType(TDecks(d)); }

    void PaintCard();
    void RepaintNow();
    void Fire(const TNotifyEvent& handler);

    TCardValue FValue = 1;
    TCardSuit FSuit = Hearts;
    TDecks FDeckType = Standard1;
    bool FShowDeck = false;
    bool FPressed = false;
    int FHandlerDepth = 0;
};
