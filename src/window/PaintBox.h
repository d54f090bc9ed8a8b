#pragma once
// TPaintBox: a plain area that paints nothing of its own. Its owner draws on
// it in a handler of the Paint signal, through Canvas(), which is valid only
// while that handler runs. Whatever lies behind it shows through. A press of
// the left mouse button on it is announced by MouseDown.

#include <QWidget>

class QPainter;

class TPaintBox : public QWidget {
    Q_OBJECT
  public:
    explicit TPaintBox(QWidget* parent = nullptr);

    // The painter of the paint under way, or nullptr outside a paint.
    QPainter* Canvas() const { return FCanvas; }

  signals:
    void Paint();
    // A press of the left mouse button at pos.
    void MouseDown(QPoint pos);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

  private:
    QPainter* FCanvas = nullptr;
};
