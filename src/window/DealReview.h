#pragma once
// TDealReview: a small window that shows the last scored deal as this copy's
// player may know it: the bids, this player's hand as dealt, every trick with its leader, its three
// cards, its winner and its points; the taker and whether solo; the talon and the two laid-away
// cards where this player saw them (the taker's copy); the points of both sides and the score row.
// It reads only the copy it was given, so the game goes on behind it untouched, and it closes with
// Escape or its button.

#include "game/DealJournal.h"

#include <QDialog>
#include <QString>
#include <array>

class QLabel;
class QTableWidget;

// What the review shows: a scored deal as this copy heard it, with the names
// the players had then and its number on the score sheet.
struct TScoredDeal {
    TDealJournal Journal;
    std::array<QString, 4> Names; // by player number, 1..3
    int Game = 0;                 // its row's number on the score sheet; 0 for none
};

// A card as text: value and suit sign, such as "Q♣" or "10♦".
QString CardText(uint16_t code);

class TDealReview : public QDialog {
    Q_OBJECT
  public:
    TDealReview(const TScoredDeal& deal, QWidget* parent);

    int Game() const { return FGame; }

    // The parts of the review, read by the tests as a player reads them.
    QTableWidget* Tricks = nullptr; // Trick, Led by, one column a player, Won by, Points
    QLabel* TakerText = nullptr;
    QLabel* BidsText = nullptr;
    QLabel* HandText = nullptr; // this player's eight cards as dealt
    QLabel* TalonText = nullptr;
    QLabel* LaidAwayText = nullptr;
    QLabel* PointsText = nullptr;
    QLabel* ScoreText = nullptr;

    // The columns of Tricks.
    enum TColumn { colTrick, colLeader, colPlayer1, colWinner = colPlayer1 + 3, colPoints };

  private:
    int FGame = 0;
};
