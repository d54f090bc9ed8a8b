#include "online/TableConnection.h"

#include "platform/ErrorReport.h"
#include "server/LowDelay.h"
#include "server/Protocol.h"
#include "server/StatePatch.h"

#include <QJsonDocument>
#include <QTimer>
#include <QWebSocket>
#include <utility>

namespace {
constexpr int ServiceRestart = 1012;
} // namespace

TTableConnection::TTableConnection(QObject* parent) : QObject(parent) {}

TTableConnection::~TTableConnection() {
    // The socket is a child object and is destroyed only after this class's own members are gone;
    // cutting its signals first keeps a last disconnected from calling into them.
    if (Socket) Socket->disconnect(this);
}

bool TTableConnection::Connected() const {
    return Socket && Socket->state() == QAbstractSocket::ConnectedState;
}

void TTableConnection::Open(const QUrl& server, const QString& name, const QString& code,
                            const QString& token, bool joinIfGone) {
    ServerUrl = server;
    Name = name;
    Code = code;
    SeatToken = token;
    JoinIfGone = joinIfGone;
    ReconnectsLeft = ReconnectTries;
    NextPauseMs = FirstPauseMs;
    // Clearing both flags lets an object that has failed or left be opened again.
    Finished = false;
    Leaving = false;
    Connect();
}

void TTableConnection::Connect() {
    if (Socket) {
        Socket->disconnect(this);
        Socket->deleteLater();
    }
    Socket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
    // A new connection is sent the whole state first.
    State = QJsonObject();
    StateNumber = -1;
    AskedForState = false;
    Socket->setSslConfiguration(Ssl);
    connect(Socket, &QWebSocket::connected, this, [this] { Guarded([this] { OnConnected(); }); });
    connect(Socket, &QWebSocket::textMessageReceived, this,
            [this](const QString& text) { Guarded([&] { OnText(text); }); });
    connect(Socket, &QWebSocket::disconnected, this,
            [this] { Guarded([this] { OnDisconnected(); }); });
    // The table's code goes in the path as well as in the message: a proxy in
    // front of several servers routes the connection to the table's server by
    // it. A new table is asked for on the server's own path.
    QUrl url = ServerUrl;
    if (!Code.isEmpty()) {
        QString path = url.path();
        if (path.endsWith('/')) path.chop(1);
        url.setPath(path + "/t/" + Code);
    }
    Socket->open(url);
}

void TTableConnection::Drop() {
    // abort skips the closing handshake. Finished stays as it is, so OnDisconnected handles this
    // like any other loss.
    if (Socket) Socket->abort();
}

void TTableConnection::SendRaw(const QByteArray& frame) {
    // A frame sent while there is no connection is dropped, not queued for the next one.
    if (Connected()) Socket->sendTextMessage(QString::fromUtf8(frame));
}

void TTableConnection::Send(const QJsonObject& message) {
    SendRaw(QJsonDocument(message).toJson(QJsonDocument::Compact));
}

void TTableConnection::Leave() {
    // Set before the close, so the disconnected signal it causes neither reconnects nor reports a
    // failure.
    Finished = true;
    Leaving = true;
    if (!Connected()) return;
    if (SeatNo != 0) Send({{"type", "leave"}});
    Socket->close();
}

void TTableConnection::CloseKeepingSeat() {
    Finished = true;
    Leaving = true;
    // No leave message goes out, and SeatToken stays readable through Token() for a later Open.
    if (Socket) Socket->close();
}

void TTableConnection::Fail(const QString& reason, const QString& detail) {
    if (Finished) return;
    Finished = true;
    Detail = detail;
    Lost = false;
    Restarting = false;
    if (Socket) Socket->close();
    if (OnFailed) OnFailed(reason);
}

void TTableConnection::OnConnected() {
    SendAtOnce(Socket);
    Send({{"type", "hello"}, {"version", Version}});
}

void TTableConnection::OnDisconnected() {
    if (Finished || Leaving) return;
    // Qt's WebSocket takes the code 1012 for a protocol error (1002); the
    // server says it in a frame as well.
    const bool restart =
        std::exchange(RestartSaid, false) || (Socket && Socket->closeCode() == ServiceRestart);
    if (restart && SeatToken.isEmpty()) {
        Fail("The game server is restarting; try again in a moment.",
             "the server closed the connection for a restart");
        return;
    }
    if (restart) {
        // No failure of the network: the server is coming back, and the
        // seat with it. The usual tries start afresh after the quick ones.
        Restarting = true;
        RestartTriesLeft = RestartTries;
        ReconnectsLeft = ReconnectTries;
        NextPauseMs = FirstPauseMs;
    }
    const bool quick = Restarting && RestartTriesLeft > 0;
    if (SeatToken.isEmpty() || (ReconnectsLeft <= 0 && !quick)) {
        const QString why = Socket ? Socket->errorString() : QString();
        const QString detail = why.isEmpty() ? QString("the server closed the connection") : why;
        if (SeatToken.isEmpty())
            Fail(QString("The game server at %1 cannot be reached%2.")
                     .arg(ServerUrl.toString(), why.isEmpty() ? QString() : " (" + why + ")"),
                 detail);
        else
            Fail("The connection to the game server could not be had again; the seat is lost.",
                 detail);
        return;
    }
    SeatNo = 0;
    if (!Lost) {
        Lost = true;
        if (OnConnectionLost) OnConnectionLost(true);
    }
    int pause = 0;
    if (quick) {
        // A restarting server is back within moments: at once, then often.
        pause = RestartTriesLeft-- == RestartTries ? 0 : RestartPauseMs;
    } else {
        // The seat waits on the server for its grace: take it up again, with
        // pauses that grow, so a server that is down is not hammered.
        --ReconnectsLeft;
        pause = NextPauseMs;
        NextPauseMs = std::min(MaxPauseMs, NextPauseMs * 2);
    }
    QTimer::singleShot(pause, this, [this] {
        if (!Finished) Connect();
    });
}

QString RefusalText(const QString& request, const QString& reason, const QString& code) {
    if (reason == TableGoneText) return reason;
    if (reason == "there is no table with that code")
        return QString("There is no table %1 on this server: it has ended, or the code is "
                       "mistyped.")
            .arg(code);
    if (request == "resume")
        return QString("Your seat at table %1 is no longer kept for you (%2).").arg(code, reason);
    if (request == "join") return QString("Table %1 cannot be joined: %2").arg(code, reason);
    if (request == "newTable") return "The server makes no new table now: " + reason;
    if (request == "playNow") return "Play now found no seat: " + reason;
    if (request == "addComputer") return "No computer player can be added: " + reason;
    return "The server refused: " + reason;
}

QString TTableConnection::ReasonOfRefusal(const QJsonObject& message) const {
    if (message["reason"].toString() == TableGoneText) return TableGoneText;
    if (message.contains("version"))
        return QString("This game server speaks version %1 of the game's protocol, and this "
                       "program version %2: the two cannot play together. Use a Voru of the "
                       "server's version.")
            .arg(message["version"].toInt())
            .arg(ProtocolVersion);
    return "The game server refused the connection: " + message["reason"].toString();
}

void TTableConnection::OnText(const QString& text) {
    const QByteArray frame = text.toUtf8();
    if (OnFrame) OnFrame(frame);
    if (Finished) return;
    const QJsonObject message = QJsonDocument::fromJson(frame).object();
    const QString type = message["type"].toString();
    if (TakeLogin(message)) return;
    if (type == "welcome") {
        if (message["grace"].isDouble()) Grace = message["grace"].toInt();
        if (!Login.isEmpty()) {
            LoginPending = true;
            Send(Login);
        } else {
            AskForTable();
        }
    } else if (type == "tableCreated") {
        Code = message["code"].toString();
        if (OnTableCreated) OnTableCreated(Code, message["link"].toString());
        Send({{"type", "join"}, {"code", Code}, {"name", Name}});
    } else if (type == "seatComing") {
        Code = message["table"].toString();
        if (OnSeatComing) OnSeatComing(Code, message["seat"].toInt());
    } else if (type == "joined") {
        Code = message["table"].toString();
        SeatNo = message["seat"].toInt();
        SeatToken = message["token"].toString();
        ReconnectsLeft = ReconnectTries;
        NextPauseMs = FirstPauseMs;
        if (OnSeated) OnSeated(Code, SeatNo, SeatToken);
        if (Lost) {
            Lost = false;
            Restarting = false;
            if (OnConnectionLost) OnConnectionLost(false);
        }
    } else if (type == "refused") {
        Fail(ReasonOfRefusal(message), message["reason"].toString());
    } else if (type == "error") {
        const QString request = message["request"].toString();
        const QString reason = message["reason"].toString();
        if (reason == TableGoneText && SeatNo == 0) {
            // The table itself is gone: no seat to come back to, none to join.
            Fail(reason, reason);
        } else if ((request == "sync" || reason == SlowDownText) && AskedForState) {
            // The server will not send the whole state now (or may have
            // refused the sync for its pace): a new connection is sent it on
            // taking the seat back.
            Drop();
        } else if (request == "resume" && SeatNo == 0 && JoinIfGone && !Lost) {
            // A seat kept from an earlier window has gone; this one joins anew.
            SeatToken.clear();
            Send({{"type", "join"}, {"code", Code}, {"name", Name}});
        } else if ((request == "join" || request == "resume" || request == "newTable" ||
                    request == "playNow") &&
                   SeatNo == 0) {
            Fail(RefusalText(request, reason, Code), reason);
        } else if (OnRefused) {
            OnRefused(request, reason);
        }
    } else if (type == "state") {
        TakeWholeState(message);
    } else if (type.isEmpty() && message.contains("n")) {
        TakeChange(message);
    } else if (type == "restarting") {
        RestartSaid = true;
    } else if (type == "clockPlayed") {
        const int seat = message["seat"].toInt();
        if (seat >= 1 && seat <= 3 && OnClockPlayed)
            OnClockPlayed(seat, message["request"].toString().left(20));
    }
}

void TTableConnection::AskForTable() {
    if (!SeatToken.isEmpty())
        Send({{"type", "resume"}, {"code", Code}, {"token", SeatToken}});
    else if (Code.isEmpty() && !PlayNowFields.isEmpty()) {
        QJsonObject playNow = PlayNowFields;
        playNow["type"] = "playNow";
        playNow["name"] = Name;
        Send(playNow);
    } else if (Code.isEmpty()) {
        QJsonObject made = TableOptions;
        made["type"] = "newTable";
        Send(made);
    } else
        Send({{"type", "join"}, {"code", Code}, {"name", Name}});
}

bool TTableConnection::TakeLogin(const QJsonObject& message) {
    const QString type = message["type"].toString();
    const QString request = message["request"].toString();
    if (type == "loggedOut") return true;
    if (!LoginPending) return false;
    if (type == "loggedIn") {
        LoginPending = false;
        const QString session = message["session"].toString();
        // The password is not kept: a connection had again logs in with
        // the session.
        if (!session.isEmpty()) Login = {{"type", "logInSession"}, {"session", session}};
        if (OnLoggedIn) OnLoggedIn(message["name"].toString(), session);
        AskForTable();
        return true;
    }
    if (type == "error" && (request == "logIn" || request == "logInSession")) {
        LoginPending = false;
        Login = {};
        if (OnLoginRefused) OnLoginRefused(message["reason"].toString());
        AskForTable();
        return true;
    }
    return false;
}

void TTableConnection::TakeWholeState(const QJsonObject& message) {
    State = message;
    State.remove("n");
    // A server of version 1 numbers no frame and sends no change.
    StateNumber = message["n"].toInteger(-1);
    AskedForState = false;
    if (OnState) OnState(State);
}

void TTableConnection::TakeChange(const QJsonObject& message) {
    if (AskedForState) return;
    if (MissChange) {
        MissChange = false;
        return;
    }
    const qint64 number = message["n"].toInteger(-1);
    if (StateNumber < 0 || number != StateNumber + 1 || !ApplyStatePatch(State, message)) {
        // A frame was missed, or this one does not fit: once, until the
        // whole state comes.
        AskedForState = true;
        Send({{"type", "sync"}});
        return;
    }
    StateNumber = number;
    if (OnState) OnState(State);
}
