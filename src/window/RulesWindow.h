#pragma once
// TRulesWindow: the rules of the game at hand, beside the table. Its text is
// docs/rules.md, embedded in the program, so the window and the document say
// the same; where the text names a row of cards, the window draws them with
// the game's own card controls. It is not modal: the game goes on behind it.

#include <QDialog>
#include <QString>
#include <cstdint>
#include <vector>

class TCard;

class TRulesWindow : public QDialog {
    Q_OBJECT
  public:
    explicit TRulesWindow(QWidget* parent);

    // Opens the rules window of this parent, or brings the open one forward.
    static TRulesWindow* ShowFor(QWidget* parent);

    // The rows of cards the rules draw, in the order of the text; the first
    // is the trumps, highest first.
    std::vector<std::vector<TCard*>> CardRows;
};

// The rules as the program carries them: the text of docs/rules.md.
QString RulesText();
