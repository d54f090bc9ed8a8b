#pragma once
// TTableNotes: what the table tells a player besides the status line. Each
// player's bid in a label of its own beside the name ("passes", "takes",
// "solo"), kept through the deal; and one notice in the lower half of the
// window while no hand lies there: what to do before a game, that a deal was
// passed by all, or the result of the deal just scored with the key of its
// review. It reads the deal from the window's journal and last scored deal,
// never from the card controls, and leaves the name labels as they are.

#include "DealJournal.h"
#include "GameRecord.h"

#include <QObject>
#include <QString>
#include <array>

class QLabel;
class TForm1;

class TTableNotes : public QObject {
    Q_OBJECT
  public:
    explicit TTableNotes(TForm1* form);

    // After the window has shown an action of the game.
    void ShowAction(TAction action);
    // After this copy's OK has scored the deal (its LastDeal is filled).
    void ShowScored();

    // The bid label beside this player's name; nullptr before joining.
    QLabel* BidLabel(int player) const;
    QLabel* Notice = nullptr;

    // The bid as the label says it; empty for none yet.
    static QString BidText(TBid bid);

  private:
    void ShowBids();
    void SetNotice(const QString& text);
    QString ResultText() const;

    TForm1* Form;
    // Beside Label1, Label2 and Label3, in that order.
    std::array<QLabel*, 3> Bids{};
};
