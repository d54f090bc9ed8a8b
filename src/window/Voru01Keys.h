#pragma once
// TWindowKeys: the game window played from the keyboard. Left and Right move
// a focus mark through the hand (and the talon while it exchanges), Space
// does what a click on the marked card does, Enter presses OK or Play when
// that is the command shown and otherwise does what a double click on the
// marked card does; D, T, S, P, N and C press Dial, Take, Solo, Pass, New
// game and Add computer; R asks for the review of the last deal and F1 for
// the rules, H for a hint, O for the dialog that plays at a game server. The keys are heard
// whichever widget of the window has the focus. A key only ever does what the mouse could do at
// that moment: it goes through the same handlers, and a hidden or disabled button's key does
// nothing.

#include <QObject>
#include <QPointer>
#include <functional>
#include <vector>

class TCard;
class TFocusMark;
class QToolButton;
class QWidget;
class Ui_TForm1;

class TWindowKeys : public QObject {
    Q_OBJECT
  public:
    // Listens to the keys the window receives, for as long as the window
    // lives: window holds controls; selectedCard is the card the player has
    // lifted, host the program's window that shows the table scaled, if any.
    TWindowKeys(QWidget* window, Ui_TForm1& controls, TCard* const& selectedCard,
                const QPointer<QWidget>& host);

    // The control that adds a computer player, once the window has one.
    QToolButton* AddComputerBtn = nullptr;

    // What R opens: the review of the last deal, once there is one. Empty
    // means R does nothing.
    std::function<void()> OnReview;
    // What F1 opens: the rules. Empty means F1 does nothing.
    std::function<void()> OnRules;
    // What H asks for: a hint. Empty means H does nothing.
    std::function<void()> OnHint;
    // What O opens: the dialog of the game servers. Empty means O does nothing.
    std::function<void()> OnOnline;

    // Puts the keyboard's mark on a card of the hand (a hint shows it so).
    void MarkCard(TCard* card) { Focus(card); }

    // The card the keyboard acts on, or nullptr before the first Left or Right
    // and after the marked card has left the table.
    TCard* FocusedCard() const;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    bool HandleKey(int key, bool autoRepeat);
    // The cards Left and Right go through, left to right.
    std::vector<TCard*> FocusRing() const;
    bool InRing(const TCard* card) const;
    void MoveFocus(int step);
    void Focus(TCard* card);
    void PlayFocusedCard();
    static bool Press(QToolButton* button);

    QWidget* Window;
    Ui_TForm1& Controls;
    TCard* const& SelectedCard;
    const QPointer<QWidget>& Host;
    QPointer<TFocusMark> Mark;
};
