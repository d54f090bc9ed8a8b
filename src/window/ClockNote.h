#pragma once
// What the window says when its table's move clock ran out and a computer of
// the server made a seat's move: a line across the top of the table for a
// few seconds, over whatever lies there, as the page's message bar says it.

#include <QObject>
#include <QString>

class QLabel;
class QTimer;
class QWidget;

class TClockNote : public QObject {
    Q_OBJECT
  public:
    explicit TClockNote(QWidget* table);

    static constexpr int ShownMs = 6000;

    // seat's move was made; me is this window's seat, name seat's player.
    void Show(int seat, int me, const QString& name, const QString& request);
    static QString Text(int seat, int me, const QString& name, const QString& request);

    QLabel* Label = nullptr;

  private:
    QTimer* Timer = nullptr;
};
