#pragma once
// The talk panel of a table of a game server: the lines said at the table,
// a line to say, the ready phrases, muting, and how many watch. A window of
// its own beside the game's window (M shows and hides it). Lines are shown
// as plain text, never as markup; muting is this window's own matter: a
// muted speaker's lines are hidden here, and the server is not told.

#include <QSet>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <vector>

class QJsonObject;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QToolButton;

class TTalkPanel : public QWidget {
    Q_OBJECT
  public:
    explicit TTalkPanel(QWidget* parent);

    // Sends a message of the protocol to the table.
    std::function<void(const QJsonObject& message)> Send;

    // Takes the frames of the table: talk lines, the watchers' count, and a
    // seat taken (after which the server sends the table's last lines again).
    void TakeFrame(const QByteArray& frame);
    // The server refused a line: why, under the lines.
    void Refused(const QString& reason);
    void Clear();
    // Shows the panel beside window, or hides it.
    void ShowBeside(QWidget* window);
    // Shows it beside window the first time the window sits at the table
    // (not again after a reconnection, if its player has closed it).
    void ShowOnce(QWidget* window);

    // What the panel shows, for tests: "Name: text" for each line not muted.
    QStringList ShownLines() const;
    QString WatchersText() const;
    // Mutes or unmutes the speaker of "s2" (seat 2) or "w1" (watcher 1).
    void SetMuted(const QString& speaker, bool muted);
    // Says a line as the Say button does.
    void Say(const QString& text);
    void SayPhrase(const QString& phrase);

  private:
    struct TLine {
        QString Speaker; // "s2", "w1"
        QString Name;
        QString Text;
        bool Phrase = false;
    };
    void AddLine(const TLine& line);
    void ShowLines();
    void FillMuteMenu();

    QLabel* Watchers;
    QListWidget* Lines;
    QLineEdit* Input;
    QPushButton* SayButton;
    QToolButton* MuteButton;
    QLabel* Notice;
    std::vector<TLine> Said;
    QSet<QString> Muted;
    bool Shown = false;
};
