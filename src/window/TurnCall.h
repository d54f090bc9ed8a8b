#pragma once
// The call of a player's turn: when the game comes to wait for this player
// (a deal, a bid, the lay-away, a card, an OK) while the window is not in
// front, the window asks the desktop for attention, and, if the player turned
// the sound on, plays a short chime of its own.
//
// What the call does goes through Alert and Chime, so a test sees each call;
// by default they are QApplication::alert and the chime played by the
// desktop's sound player.

#include "game/Seat.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QWidget>
#include <functional>

class QAction;
class QMenu;

class TTurnCall : public QObject {
    Q_OBJECT
  public:
    // shownIn gives the window the player sees the table in (the table's
    // own, or the one that shows it scaled); the call is for that window.
    TTurnCall(QObject* parent, std::function<QWidget*()> shownIn);

    // After every step the window has drawn: the step this player's move is
    // (None when the game waits for another). A wait that begins while the
    // window is not in front raises the call, once for that wait.
    void Update(TStep step);

    // The sound setting in menu, kept in the file settingsFile() names at
    // the time (off unless turned on); LoadSetting reads it from a file.
    void AddSetting(QMenu* menu, std::function<QString()> settingsFile);
    void LoadSetting(const QString& settingsFile);
    bool SoundOn() const;
    QAction* SoundAction = nullptr;

    // The calls raised so far; tests read it.
    int Calls() const { return FCalls; }

    std::function<void(QWidget* window)> Alert;
    std::function<void(const QByteArray& wav)> Chime;

    // The chime as a WAV file: two short notes, a fifth apart, 16-bit mono.
    static QByteArray ChimeWav();

  private:
    bool InFront() const;
    static void PlayWav(const QByteArray& wav);

    std::function<QWidget*()> ShownIn;
    TStep FCalledFor = TStep::None;
    int FCalls = 0;
};
