#pragma once
// TTableNotes: what the table tells a player besides the status line. Each
// player's bid in a label of its own beside the name ("passes", "takes",
// "solo"), kept through the deal; and one notice in the lower half of the
// window while no hand lies there: what to do before a game, that a deal was
// passed by all, or the result of the deal just scored with the key of its
// review. It reads the deal from the window's journal and last scored deal,
// never from the card controls, and leaves the name labels as they are.

#include "game/DealJournal.h"
#include "game/GameRecord.h"
#include "online/SeatState.h"
#include "platform/Arrays.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <array>

class QLabel;
class QTimer;
class QWidget;
class TPlayedSeat;
class Ui_TForm1;
struct TScoredDeal;

class TTableNotes : public QObject {
    Q_OBJECT
  public:
    // Over the table's controls; it reads the window's name labels (by
    // player), the seat it plays and its last scored deal as they stand.
    TTableNotes(QWidget* table, Ui_TForm1& controls, const TArray<QLabel*, 1, 3>& playerLabels,
                TPlayedSeat* const& playing, const TScoredDeal& lastDeal);

    // After the window has shown a step of the game.
    void ShowStep(TSeatStage stage);
    // After this copy's OK has scored the deal (its LastDeal is filled).
    void ShowScored();

    // The bid label beside this player's name; nullptr before joining.
    QLabel* BidLabel(int player) const;
    QLabel* Notice = nullptr;

    // The bid as the label says it; empty for none yet.
    static QString BidText(TBid bid);

    // The result of a deal and a deal all passed stay on the table, over
    // the trick's places once the next hand lies there, until this player's
    // next own move or HoldMs, whichever comes later: a deal the next
    // dealer (a computer, often) deals at once must not take them away
    // before they can be read. A card played to the trick ends the hold, as
    // the trick needs its places.
    int HoldMs = 4000;
    // Called by every command of the player, before it is carried out.
    void PlayerActed();
    bool Holding() const { return FHeld; }

  private:
    void ShowBids();
    void SetNotice(const QString& text);
    QString ResultText() const;
    void StartHold();
    void EndHold();
    // The notice in the hand's place, or over the trick's while a hand lies there.
    void PlaceNotice();

    Ui_TForm1& Controls;
    const TArray<QLabel*, 1, 3>& PlayerLabels;
    TPlayedSeat* const& Playing;
    const TScoredDeal& LastDeal;
    // Beside Label1, Label2 and Label3, in that order.
    std::array<QLabel*, 3> Bids{};
    bool FHeld = false;
    bool FActed = false;
    QElapsedTimer FHeldSince;
    QTimer* FHoldTimer = nullptr;
};
