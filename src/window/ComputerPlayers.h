#pragma once
// The computer players a window has started: each is a voru-player process
// joined to the window's game folder, so it meets the others through the game
// file like any player. Started with --games 0, a computer player ends when
// the game ends (a leave); the ones still running when this object goes (the
// window closes) are asked to leave and end, and killed if they do not. Each
// child is also ended by the system when the window's process dies.

#include "ai/Strategy.h"

#include <QObject>
#include <QProcess>
#include <QString>
#include <vector>

class TComputerPlayers : public QObject {
    Q_OBJECT
  public:
    explicit TComputerPlayers(QObject* owner = nullptr);
    ~TComputerPlayers() override;

    // The program started; by default voru-player in this program's folder.
    QString Program;
    // The pause before each move, so that a person can follow the play.
    int ThinkMs = 700;

    // Starts a computer player of this level on the game folder, under this
    // name. Raises Exception with the reason when the program is missing; a
    // program that the system cannot run is reported (ReportError) once it
    // says so, and the seat is free again.
    void Add(const QString& gameDir, TLevel level, const QString& name);
    // The names of the computer players still running.
    QStringList Names() const;
    int Running() const { return int(Players.size()); }
    // Their process ids, for a look from outside.
    QList<qint64> ProcessIds() const;
    // Ends every computer player still running: asked first, then killed.
    void EndAll();

  signals:
    // A computer player that could not be started gave its seat back.
    void SeatFreed();

  private:
    void Finished(QProcess* process, const QString& name);
    void NotStarted(QProcess* process, const QString& name);

    struct TPlayer {
        QProcess* Process;
        QString Name;
    };
    std::vector<TPlayer> Players;
};

// "Easy", "Normal" or "Strong": the level as the window names it.
QString LevelCaption(TLevel level);
