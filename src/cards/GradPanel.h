#pragma once
// TGradPanel: a panel painted as a horizontal gradient, teal at both side
// edges and almost white in the middle.

#include "Arrays.h"
#include "Card.h"

#include <QColor>
#include <QWidget>

class TGradPanel : public QWidget {
    Q_OBJECT
public:
    explicit TGradPanel(QWidget* parent = nullptr);

    // Colours as 0x00BBGGRR, red in the low byte.
    void BuildGradient(uint32_t fromColor, uint32_t toColor, int steps);
    void PaintGradient(QPainter& painter);

    TArray<uint32_t, 0, 99> FColors{};

    // The colour a strip of the gradient is painted in (k = 0..99).
    QColor StripColor(int k) const;

    TNotifyEvent OnClick;

protected:
    void paintEvent(QPaintEvent* event) override;
};
