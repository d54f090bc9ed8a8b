#pragma once
// TZoomedWindow: the program's window around the game window, scaled as a
// whole. The game window keeps its arrangement of 572 x 386 pixels; this
// window shows it as one scene under a scale, so every control, card and
// text grows alike (the cards from their larger images), at the zoom the
// player chose (View -> Zoom, Ctrl+plus and Ctrl+minus) or, maximized or
// resized, as large as the window holds with the table's proportions.

#include <QGraphicsView>

class QGraphicsProxyWidget;
class QGraphicsScene;
class TForm1;

class TZoomedWindow : public QGraphicsView {
    Q_OBJECT
  public:
    // Takes form (a window without a parent, not yet shown) into its scene.
    explicit TZoomedWindow(TForm1* form);
    // Gives the table back to its owner: the scene does not delete it.
    ~TZoomedWindow() override;

    // The zoom in percent, 100 to 300; the window takes the table's size at it.
    void SetZoom(int percent);
    int Zoom() const { return FZoom; }
    // The scale the table is shown at now.
    qreal Scale() const;
    static constexpr int MinZoom = 100;
    static constexpr int MaxZoom = 300;

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    void Fit();
    TForm1* Form;
    QGraphicsScene* Scene;
    QGraphicsProxyWidget* Proxy;
    int FZoom = 100;
};
