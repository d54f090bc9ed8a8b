#pragma once
// TFocusMark: the frame that shows which card the keyboard acts on. It lies
// on the card as the card's own child, so it moves, hides and goes with the
// card, and it lets every mouse click through to the card below.

#include <QWidget>
#include <functional>

class TCard;

class TFocusMark : public QWidget {
    Q_OBJECT
  public:
    explicit TFocusMark(QWidget* parent = nullptr);

    // Puts the mark on the card, or takes it off any card for nullptr.
    void MarkCard(TCard* card);
    TCard* MarkedCard() const;

    // Whether the mark still belongs on the card it lies on; asked at every
    // paint, so a card that stops taking the keyboard's commands loses the
    // mark at its next paint. Empty: always.
    std::function<bool(const TCard*)> Applies;

    // The colour of the frame, a blue that stands out on the faces of both
    // colours and on the window's teal.
    static QColor FrameColor() { return QColor(0, 96, 224); }

  protected:
    void paintEvent(QPaintEvent* event) override;
};
