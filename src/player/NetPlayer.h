#pragma once
// The headless player over the network: it plays at a table of a game server
// (voru-server) with a strategy in place of the player's clicks. The server
// deals and referees; this client sends the moves its strategy chooses from
// the seat's view that the server sends, and only moves the server lists as
// allowed now. A lost connection is taken up again with the seat's token
// (TTableConnection, which the window plays through as well).

#include "ai/Strategy.h"
#include "game/ScoreSheet.h"
#include "online/OnlineState.h"
#include "online/TableConnection.h"
#include "player/SendPace.h"

#include <QJsonObject>
#include <QObject>
#include <QSslConfiguration>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

class TNetPlayer : public QObject {
    Q_OBJECT
  public:
    // gamesWanted 0: play until the game ends.
    TNetPlayer(std::unique_ptr<TStrategy> strategy, int gamesWanted, QObject* parent = nullptr);
    ~TNetPlayer() override;

    // Called once with the exit code when the player is done: 0 after its
    // games, 2 on a failure (the server refused to seat it, its table is no
    // longer on the server, the connection could not be had again, or the
    // server kept refusing its moves as too many), 3 when
    // the game ended because a player left.
    std::function<void(int exitCode)> OnDone;
    // Every text frame from the server, as it came.
    std::function<void(const QByteArray& frame)> OnFrame;
    // A table was made for this player: its code and link.
    std::function<void(const QString& code, const QString& link)> OnTableCreated;
    // This player sits in seat (1..3) of the table of code; again after a resume.
    std::function<void(const QString& code, int seat)> OnSeated;
    // The connection was lost and is being had again (lost true; restarting
    // when the server said it restarts), or it is back (lost false).
    std::function<void(bool lost, bool restarting)> OnConnectionLost;
    // This player sent a move (not an OK): for measuring how soon others see it.
    std::function<void(const QJsonObject& move)> OnMoveSent;

    // Logs in before it sits (TTableConnection::SetLogin); loggedIn tells
    // the account's name, or an empty name and why not.
    void SetLogin(const QJsonObject& message,
                  std::function<void(const QString& name, const QString& why)> loggedIn) {
        Connection->SetLogin(message);
        Connection->OnLoggedIn = [loggedIn](const QString& name, const QString&) {
            loggedIn(name, QString());
        };
        Connection->OnLoginRefused = [loggedIn](const QString& why) { loggedIn(QString(), why); };
    }
    void SetThinkMs(int ms) { ThinkMs = ms; }
    void SetSslConfiguration(const QSslConfiguration& ssl) { Connection->SetSslConfiguration(ssl); }
    // The protocol version of its next connection (TTableConnection).
    void SetProtocolVersion(int version) { Connection->SetProtocolVersion(version); }
    // Computers of these levels are seated at the table once this player sits.
    void SetComputers(const QStringList& levels) { ComputersToAdd = levels; }
    // The options of the table it makes, and Play now in place of a new
    // table (TTableConnection).
    void SetTableOptions(const QJsonObject& options) { Connection->SetTableOptions(options); }
    void SetPlayNow(const QJsonObject& fields) { Connection->SetPlayNow(fields); }
    // Reconnect attempts after a lost connection, one every ReconnectPauseMs.
    void SetReconnect(int tries, int pauseMs) { Connection->SetReconnect(tries, pauseMs, pauseMs); }

    // Connects to server (ws:// or wss://) and joins the table of code, or a
    // new table when code is empty.
    void Start(const QUrl& server, const QString& name, const QString& code);
    // Connects to server and takes the seat of token at the table of code back.
    void Resume(const QUrl& server, const QString& code, const QString& token) {
        Connection->Open(server, QString(), code, token);
    }
    // Loses the connection without leaving, as a broken network does.
    void DropConnection();
    // Sends one text frame as it is (tests).
    void SendRaw(const QByteArray& frame);
    // Leaves the next change frame unread (tests): the player must see the
    // gap and ask for the whole state.
    void MissNextChange() { Connection->MissNextChange(); }
    void Stop(int exitCode) { Done(exitCode); }
    // Leaves the table and closes the connection.
    void Leave();

    bool Connected() const { return Connection->Connected(); }
    int Seat() const { return Connection->Seat(); }
    const QString& Table() const { return Connection->Table(); }
    const QString& Token() const { return Connection->Token(); }
    const QJsonObject& LastState() const { return State; }
    const QString& LastError() const { return ErrorText; }
    int Games() const { return Sheet.Games(); }
    const TScoreSheet& ScoreSheet() const { return Sheet; }
    int Violations() const { return int(ProblemLog.size()); }
    const QStringList& Problems() const { return ProblemLog; }
    // The line printed at the end: games=N scores=T1,T2,T3 violations=V.
    QString Summary() const;

  private:
    void OnState(const QJsonObject& state);
    void Answer();
    // Answers the state now, or once the pause to think and the pace allow.
    // The state asks this player for a move (or an OK).
    bool HasMove() const;
    void AnswerInTime();
    // Answers after pauseMs (at once when 0), if the game has not moved on.
    void AnswerAfter(int pauseMs);
    // The server refused a message for its pace: slower, and the move again.
    void SlowDown();
    void Send(const QJsonObject& message);
    void Done(int exitCode);
    void Violation(const QString& what);

    TTableConnection* Connection = new TTableConnection(this);
    std::unique_ptr<TStrategy> Strategy;
    const int GamesWanted;
    int ThinkMs = 0;
    TSendPace Pace;
    // Refusals for the pace since the game last moved on.
    int SlowDowns = 0;
    QStringList ComputersToAdd;
    QJsonObject State;
    TOnlineState Seen;
    QString StateKey;
    QString AnsweredKey;
    QString ErrorText;
    TScoreSheet Sheet;
    bool Finished = false;
    bool Ended = false;
    QStringList ProblemLog;
};
