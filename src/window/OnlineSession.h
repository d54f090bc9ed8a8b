#pragma once
// TOnlineSession: the window's way to the tables of game servers, beside the
// window that draws them. It keeps the seats' tokens (so a window opened again
// takes its seat back), runs what the player chose in the Online dialog (a
// new table, Join, Play now, the games of an account, a server on this
// machine), holds the connection to the table with its seat, and the server it
// started for the players of this machine's network. It draws nothing of the
// table: it hands the window the seat to play and tells it, by its signals,
// each step of the table, a lost and a regained connection, and what to say
// in the status line.

#include "online/PlayedSeat.h"
#include "online/TableLink.h"

#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <functional>

class QWidget;
class TLocalServer;
class TOnlineDialog;
class TOnlineSeat;
class TScoreSheet;

class TOnlineSession : public QObject {
    Q_OBJECT
  public:
    // window: the window the dialogs belong to; sheet: the score sheet a
    // seat at a table fills.
    TOnlineSession(QWidget* window, TScoreSheet& sheet);
    ~TOnlineSession() override;

    // Where the online settings are kept (the server's address, the name,
    // the seats' tokens): readable only by this user. The user's own file
    // unless set; tests name a file of their own.
    QString SettingsFile;
    // The seat played at a table, from the first connecting on; nullptr
    // while no table is played.
    TOnlineSeat* Seat = nullptr;
    // The dialog while it is open.
    QPointer<TOnlineDialog> Dialog;

    // Asks the player's name for a table (false: the player cancelled).
    std::function<bool(QString& name)> AskName;
    // What a window that plays a game already is told when it would go to a
    // table.
    static constexpr const char* PlaysAlreadyText =
        "This window plays a game already: close it and open a new window to play at another "
        "table";
    // Why this window cannot go to a table now (it plays a game, its card
    // set is no good); empty when it can.
    std::function<QString()> WhyNotPlay;

    // Opens the dialog, or brings it forward.
    void ShowDialog();
    // Joins the table at address, or takes back the seat this machine kept
    // there; a new table (made with tableOptions, newTable's fields) when the
    // code is empty, or Play now with playNow's fields when there are some.
    void Play(const TTableAddress& address, const QJsonObject& playNow = QJsonObject(),
              const QJsonObject& tableOptions = QJsonObject());
    // Starts voru-server on this machine for players of its network; the
    // address they type, or empty with why in error.
    QUrl HostServer(QString& error, const QString& listen = QString());
    // Says a table's words (the talk) at the table played.
    void Send(const QJsonObject& message);
    // The table is over for this window (why: a failure, or empty): the
    // seat's token is forgotten and the seat leaves.
    void End(const QString& why);
    // The window closes: the seat is kept at the server for its grace, so
    // the window opened again takes it back (Seat is nullptr after); the
    // local server stops. Going, the session closes so.
    void Close();

  signals:
    // A seat is being connected (Seat is set): newSeat when no seat of this
    // machine is taken back.
    void Started(TPlayedSeat* seat, bool newSeat);
    // The table moved on a step, or a player was seated (TOnlineSeat::OnStep).
    void Step(TSeatStage stage, bool newDeal);
    void Scored();
    // A player came, went away or came back.
    void PlayersChanged();
    // This window sits at the table code.
    void Seated(const QString& code);
    // A line for the status line.
    void Status(const QString& text);
    // The connection was lost (text: what the status line says meanwhile),
    // and is back.
    void ConnectionLost(const QString& text);
    void ConnectionBack();
    // The table's clock moved for player.
    void ClockPlayed(int player, const QString& request);
    // A frame of the table (the talk takes its own), and a talk line refused.
    void Frame(const QByteArray& frame);
    void TalkRefused(const QString& reason);
    // The table is over for this window; Seat is nullptr already, the seat
    // the window played goes once the events of now are done.
    void Ended(const QString& why);

  private:
    // The token of the seat this machine kept at code of server; empty when
    // there is none, or another window of this machine plays it now.
    QString SavedToken(const QUrl& server, const QString& code) const;
    void SaveSeat(const QString& code, const QString& token);
    // The seat is no longer played by this window: another may take it back.
    void ReleaseSeat();
    // Hooks the seat and its connection (logged in with session, when there
    // is one) to this session.
    void Listen(TOnlineSeat* seat, const QString& session, const QUrl& server);

    QWidget* Window;
    TScoreSheet& Sheet;
    TLocalServer* LocalServer = nullptr;
};
