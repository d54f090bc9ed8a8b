#pragma once
// TTableConnection: one client's connection to a table of a game server. It
// greets the server, makes a table or joins one by its code, or takes a kept
// seat back with its token; it hands on every state the server sends, and
// when the connection is lost it connects again by itself, with pauses that
// grow, and takes its seat back. A server that closes with 1012 (service
// restart) is coming back: it is connected to again at once and then every
// quarter second for half a minute, without the growing pauses. The window and the headless network
// player both play through it; neither speaks the protocol's first steps itself.

#include "server/Protocol.h"

#include <QJsonObject>
#include <QObject>
#include <QSslConfiguration>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>

class QWebSocket;

class TTableConnection : public QObject {
    Q_OBJECT
  public:
    explicit TTableConnection(QObject* parent = nullptr);
    ~TTableConnection() override;

    // Every frame from the server, as it came.
    std::function<void(const QByteArray& frame)> OnFrame;
    // The whole state of this client's table after every state or change
    // frame (a change frame patches the state kept, StatePatch.h).
    std::function<void(const QJsonObject& state)> OnState;
    // The table made for this client (before it joins it).
    std::function<void(const QString& code, const QString& link)> OnTableCreated;
    // Waits at the open table code for the computer's seat it takes when the
    // deal in play is over (OnSeated follows).
    std::function<void(const QString& code, int seat)> OnSeatComing;
    // Seated (again, after a resume) in seat 1..3 of table code.
    std::function<void(const QString& code, int seat, const QString& token)> OnSeated;
    // The server refused a request of the game (a move, addComputer).
    std::function<void(const QString& request, const QString& reason)> OnRefused;
    // The table's move clock ran out and a computer of the server made the
    // move (request: its kind) for seat.
    std::function<void(int seat, const QString& request)> OnClockPlayed;
    // The connection was lost; it is being had again (status true), or it
    // is back (status false). ServerRestarting tells a restart of the server.
    std::function<void(bool lost)> OnConnectionLost;
    // Nothing more can be done: never seated, refused, or the seat could not
    // be taken back. The reason in plain words for a person.
    std::function<void(const QString& reason)> OnFailed;

    // Logged in (loggedIn: the account's name, and a new session when the
    // login was by password), or the login was refused: the connection goes
    // on as a guest.
    std::function<void(const QString& name, const QString& session)> OnLoggedIn;
    std::function<void(const QString& reason)> OnLoginRefused;

    // A login (logIn or logInSession, docs/online-protocol.md) sent after
    // the hello and answered before the table is asked for, so the seat goes
    // by the account's name; after a login by password, every later
    // connection logs in with the session it gave. Empty: none.
    void SetLogin(const QJsonObject& message) { Login = message; }
    void SetSslConfiguration(const QSslConfiguration& ssl) { Ssl = ssl; }
    // The protocol version its hello names from the next connection on: the
    // newest by default; 1 speaks as clients of version 1 do (benches, tests).
    void SetProtocolVersion(int version) { Version = version; }
    // Tries after a lost connection; the first pause, doubled up to maxPauseMs.
    void SetReconnect(int tries, int firstPauseMs, int maxPauseMs) {
        ReconnectTries = tries;
        FirstPauseMs = firstPauseMs;
        MaxPauseMs = maxPauseMs;
    }

    // The options a new table is made with (newTable's fields: open,
    // whenAway, level), from the next Open on.
    void SetTableOptions(const QJsonObject& options) { TableOptions = options; }
    // With fields (playNow's: computers, level, wait, whenAway), an Open with
    // no code asks for Play now rather than a new table; empty: a new table.
    void SetPlayNow(const QJsonObject& fields) { PlayNowFields = fields; }
    bool PlayingNow() const { return !PlayNowFields.isEmpty(); }

    // Connects to server and joins the table of code (a new table when code
    // is empty) as name; with a token, takes that seat back instead, and
    // joins anew when the seat is no longer kept and joinIfGone.
    void Open(const QUrl& server, const QString& name, const QString& code,
              const QString& token = QString(), bool joinIfGone = false);
    void Send(const QJsonObject& message);
    void SendRaw(const QByteArray& frame);
    // Gives the seat up and closes.
    void Leave();
    // Closes without giving the seat up: the server keeps it for its grace.
    void CloseKeepingSeat();
    // Loses the connection as a broken network does (tests); it is had again.
    void Drop();
    // Leaves the next change frame unread, as if it never came (tests): the
    // gap in the numbers makes this client ask for the whole state.
    void MissNextChange() { MissChange = true; }
    // Hands on nothing more but the frames (OnFrame), and never connects
    // again; the connection stays as it is.
    void Finish() { Finished = true; }

    bool Connected() const;
    bool Reconnecting() const { return Lost; }
    // Reconnecting because the server said it restarts (close code 1012).
    bool ServerRestarting() const { return Lost && Restarting; }
    int Seat() const { return SeatNo; }
    const QString& Table() const { return Code; }
    const QString& Token() const { return SeatToken; }
    const QUrl& Server() const { return ServerUrl; }
    // How long the server keeps a lost seat, as it said at welcome; 0 unknown.
    int GraceMs() const { return Grace; }
    bool Ended() const { return Finished; }
    // The server's own words (or the socket's) for the failure OnFailed told.
    const QString& FailureDetail() const { return Detail; }

  private:
    void Connect();
    void OnConnected();
    void OnText(const QString& text);
    // What follows the hello (and the login): the table asked for.
    void AskForTable();
    // Takes the answer to the login; false for any other frame.
    bool TakeLogin(const QJsonObject& message);
    void OnDisconnected();
    void Fail(const QString& reason, const QString& detail);
    void TakeWholeState(const QJsonObject& message);
    void TakeChange(const QJsonObject& message);
    QString ReasonOfRefusal(const QJsonObject& message) const;

    QSslConfiguration Ssl = QSslConfiguration::defaultConfiguration();
    int ReconnectTries = 30;
    int FirstPauseMs = 250;
    int MaxPauseMs = 5000;
    int ReconnectsLeft = 0;
    int NextPauseMs = 0;
    // After a restart's close: the first try at once, then one every
    // RestartPauseMs, before the usual tries and pauses.
    static constexpr int RestartTries = 120;
    static constexpr int RestartPauseMs = 250;
    int RestartTriesLeft = 0;

    QWebSocket* Socket = nullptr;
    QUrl ServerUrl;
    QString Name;
    QString Code;
    QString SeatToken;
    bool JoinIfGone = false;
    QJsonObject TableOptions;
    QJsonObject PlayNowFields;
    int SeatNo = 0;
    int Grace = 0;
    int Version = ProtocolVersion;
    bool Lost = false;
    bool Restarting = false;
    // The server said, just before it closed, that it restarts.
    bool RestartSaid = false;
    bool Leaving = false;
    bool Finished = false;
    QString Detail;
    // The table's state as the frames so far make it, the number of the
    // last one, and whether the whole state has been asked for (changes are
    // not read until it comes).
    QJsonObject State;
    qint64 StateNumber = -1;
    bool AskedForState = false;
    bool MissChange = false;
    QJsonObject Login;
    bool LoginPending = false;
};

// Why a frame refused a client, in words for a person.
QString RefusalText(const QString& request, const QString& reason, const QString& code);

// What a person is told while the server restarts, and when the server no
// longer has the table (after a restart it did not keep it).
inline constexpr const char* ServerRestartingText = "The server is restarting; reconnecting...";
inline constexpr const char* TableGoneText = "This table is no longer on the server.";
// The server's refusal of a message that came faster than its pace allows.
inline constexpr const char* SlowDownText = "too many messages; slow down";
