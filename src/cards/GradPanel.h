#pragma once
// TGradPanel: a panel painted as a horizontal gradient, teal at both side
// edges and almost white in the middle.

#include "cards/Card.h"
#include "platform/Arrays.h"

#include <QColor>
#include <QWidget>

class QPainter;

class TGradPanel : public QWidget {
    Q_OBJECT
  public:
    explicit TGradPanel(QWidget* parent = nullptr);

    // Fills FColors[0 .. steps - 1] (at most 100 entries) with the colours
    // from `fromColor` toward `toColor`. Colours as 0x00BBGGRR, red in the
    // low byte.
    void BuildGradient(uint32_t fromColor, uint32_t toColor, int steps);
    // Paints the whole surface as 100 vertical strips in the colours of
    // FColors, light in the middle.
    void PaintGradient(QPainter& painter);

    TArray<uint32_t, 0, 99> FColors{};

    // The colour a strip of the gradient is painted in (k = 0..99).
    QColor StripColor(int k) const;

    TNotifyEvent OnClick;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    bool FPressed = false;
};
