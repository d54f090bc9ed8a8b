/*
 * Plays one seat at a table on a server over a web socket, with a strategy choosing the moves. The
 * handshake runs on the server's replies: hello, welcome, then resume, newTable or join, until
 * joined brings the seat and its token. After that each state message replaces the stored one,
 * posts new score rows and may lead to one answer. The code and the token outlive the socket, so a
 * lost connection can be rebuilt and the seat resumed.
 */
#include "NetPlayer.h"

#include "ErrorReport.h"
#include "LowDelay.h"
#include "Protocol.h"
#include "ViewJson.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTimer>
#include <QWebSocket>

#include <algorithm>

namespace {
constexpr int ExitFailure = 2;
constexpr int ExitLeft = 3;

bool Contains(const QJsonArray& list, const QJsonValue& value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}
} // namespace

TNetPlayer::TNetPlayer(std::unique_ptr<TStrategy> strategy, int gamesWanted, QObject* parent)
    : QObject(parent), Strategy(std::move(strategy)), GamesWanted(gamesWanted) {}

TNetPlayer::~TNetPlayer() {
    // The socket is a child object, destroyed by the QObject base after this class's own members
    // are gone; a signal it sends then must not reach the handlers.
    if (Socket) Socket->disconnect(this);
}

bool TNetPlayer::Connected() const {
    return Socket && Socket->state() == QAbstractSocket::ConnectedState;
}

QString TNetPlayer::Summary() const {
    return QString("games=%1 scores=%2,%3,%4 violations=%5")
        .arg(Sheet.Games())
        .arg(Sheet.Total(1))
        .arg(Sheet.Total(2))
        .arg(Sheet.Total(3))
        .arg(ProblemLog.size());
}

void TNetPlayer::Start(const QUrl& server, const QString& name, const QString& code) {
    ServerUrl = server;
    Name = name;
    Code = code;
    ReconnectsLeft = ReconnectTries;
    Connect();
}

// Also serves reconnects, so the old socket is cut off first: a late disconnected signal from it
// would otherwise count as a loss of the new connection.
void TNetPlayer::Connect() {
    if (Socket) {
        Socket->disconnect(this);
        Socket->deleteLater();
    }
    Socket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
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
        // With the path "/play/" and the code "K7" the result is "/play/t/K7"; without the chop it
        // would hold a double slash.
        if (path.endsWith('/')) path.chop(1);
        url.setPath(path + "/t/" + Code);
    }
    Socket->open(url);
}

void TNetPlayer::DropConnection() {
    if (Socket) Socket->abort();
}

void TNetPlayer::SendRaw(const QByteArray& frame) {
    if (Connected()) Socket->sendTextMessage(QString::fromUtf8(frame));
}

void TNetPlayer::Send(const QJsonObject& message) {
    SendRaw(QJsonDocument(message).toJson(QJsonDocument::Compact));
}

void TNetPlayer::Leave() {
    if (!Connected()) return;
    // Set before the close, so that OnDisconnected neither reconnects nor reports a failure.
    Leaving = true;
    if (SeatNo != 0) Send({{"type", "leave"}});
    Socket->close();
}

void TNetPlayer::Done(int exitCode) {
    if (Ended) return;
    Ended = true;
    if (OnDone) OnDone(exitCode);
}

void TNetPlayer::Violation(const QString& what) {
    ProblemLog << QString("game %1: %2").arg(Sheet.Games() + 1).arg(what);
}

void TNetPlayer::OnConnected() {
    SendAtOnce(Socket);
    // A connection that was made refills the tries, so the limit counts failures in a row and not
    // losses over the whole run.
    ReconnectsLeft = ReconnectTries;
    Send({{"type", "hello"}, {"version", ProtocolVersion}});
}

void TNetPlayer::OnDisconnected() {
    if (Ended || Leaving) return;
    // Without a token there is no seat to resume, so a failed first connection ends the run at
    // once.
    if (SeatToken.isEmpty() || ReconnectsLeft <= 0) {
        ErrorText = Socket ? Socket->errorString() : QString();
        if (ErrorText.isEmpty()) ErrorText = "the server closed the connection";
        Done(ExitFailure);
        return;
    }
    // The seat waits on the server for a while: take it up again. A move
    // sent just before may be lost; the state after resuming asks again.
    --ReconnectsLeft;
    SeatNo = 0;
    // The resumed state may have the same key as before the loss; with the old AnsweredKey kept,
    // OnState would take the move as answered and stay silent.
    AnsweredKey.clear();
    QTimer::singleShot(ReconnectPauseMs, this, [this] {
        if (!Ended) Connect();
    });
}

void TNetPlayer::OnText(const QString& text) {
    const QByteArray frame = text.toUtf8();
    if (OnFrame) OnFrame(frame);
    if (Ended) return;
    const QJsonObject message = QJsonDocument::fromJson(frame).object();
    const QString type = message["type"].toString();
    if (type == "welcome") {
        // The token is tested first: after a reconnect Code is set as well, and a join would ask
        // for a new seat instead of the one held.
        if (!SeatToken.isEmpty())
            Send({{"type", "resume"}, {"code", Code}, {"token", SeatToken}});
        else if (Code.isEmpty())
            Send({{"type", "newTable"}});
        else
            Send({{"type", "join"}, {"code", Code}, {"name", Name}});
    } else if (type == "tableCreated") {
        Code = message["code"].toString();
        if (OnTableCreated) OnTableCreated(Code, message["link"].toString());
        Send({{"type", "join"}, {"code", Code}, {"name", Name}});
    } else if (type == "joined") {
        Code = message["table"].toString();
        SeatNo = message["seat"].toInt();
        SeatToken = message["token"].toString();
        if (OnSeated) OnSeated(Code, SeatNo);
        for (const QString& level : ComputersToAdd)
            Send({{"type", "addComputer"}, {"level", level}});
        ComputersToAdd.clear();
    } else if (type == "refused") {
        ErrorText = message["reason"].toString();
        Done(ExitFailure);
    } else if (type == "error") {
        ErrorText = message["reason"].toString();
        const QString request = message["request"].toString();
        // A refusal of one of these setup steps ends the run; a refused move is only logged, and
        // the player waits for the next state.
        if (request == "join" || request == "resume" || request == "newTable" ||
            request == "addComputer")
            Done(ExitFailure);
        else
            Violation("the server refused " + (request.isEmpty() ? "a message" : request) + ": " +
                      ErrorText);
    } else if (type == "state") {
        OnState(message);
    }
}

QString TNetPlayer::MoveKey(const QJsonObject& state) const {
    // What changes with every step of the game at the table, and with
    // nothing else (a player going away and coming back).
    const QJsonObject view = state["view"].toObject();
    // A 0 in the trick is a place with no card yet: [17,0,5] counts as 2. The count makes the key
    // change with each card, not only with each finished trick.
    int played = 0;
    for (const QJsonValue& c : view["trick"].toArray())
        played += c.toInt() != 0;
    return QString("%1/%2/%3/%4/%5/%6/%7")
        .arg(state["dealNumber"].toInt())
        .arg(state["stage"].toString(), state["phase"].toString())
        .arg(QJsonDocument(view["bids"].toArray()).toJson(QJsonDocument::Compact))
        .arg(view["tricks"].toArray().size())
        .arg(played)
        .arg(state["rows"].toArray().size());
}

void TNetPlayer::OnState(const QJsonObject& state) {
    State = state;
    StateKey = MoveKey(state);
    const QJsonArray rows = state["rows"].toArray();
    // Starts after the rows already posted: with 2 games on the sheet and 4 rows in the state,
    // only rows 2 and 3 are added. This also catches up on games scored during a lost connection.
    for (int n = Sheet.Games(); n < rows.size(); ++n) {
        const QJsonObject row = rows[n].toObject();
        Sheet.Post(uint16_t(row["taker"].toInt()), row["takerDelta"].toInt(),
                   row["defenderDelta"].toInt());
    }
    if (GamesWanted > 0 && Sheet.Games() >= GamesWanted && !Finished) {
        Finished = true;
        Leave();
        Done(0);
        return;
    }
    if (state["stage"].toString() == "over") {
        Done(Finished ? 0 : ExitLeft);
        return;
    }
    const QJsonObject moves = state["moves"].toObject();
    const bool any = moves["deal"].toBool() || moves["ok"].toBool() || moves["layAway"].toBool() ||
                     !moves["bids"].toArray().isEmpty() || !moves["cards"].toArray().isEmpty();
    // A state can arrive again with no step made in the game; the key keeps the same move from
    // being sent twice.
    if (!any || StateKey == AnsweredKey) return;
    if (ThinkMs <= 0 || moves["ok"].toBool()) {
        Answer();
        return;
    }
    // The pause runs on the event loop; the move is made only if the game
    // has not moved on meanwhile.
    const QString key = StateKey;
    QTimer::singleShot(ThinkMs, Qt::PreciseTimer, this, [this, key] {
        // Two states with the same key start two timers; the first to fire sets AnsweredKey, and
        // the second then finds its key answered and does nothing.
        if (!Ended && key == StateKey && key != AnsweredKey) Guarded([this] { Answer(); });
    });
}

void TNetPlayer::Answer() {
    // Marked before the move is built, so a view that cannot be read is logged once and not tried
    // again for the same key.
    AnsweredKey = StateKey;
    const QJsonObject moves = State["moves"].toObject();
    if (moves["ok"].toBool()) {
        Send({{"type", "ok"}});
        return;
    }
    QJsonObject move;
    if (moves["deal"].toBool()) {
        move = {{"type", "deal"}};
    } else {
        TPlayerView view;
        if (!ViewFromJson(State["view"].toObject(), view)) {
            Violation("the server sent a view this player cannot read");
            return;
        }
        if (!moves["bids"].toArray().isEmpty()) {
            QString bid = BidName(Strategy->Bid(view));
            if (!Contains(moves["bids"].toArray(), bid)) {
                Violation("the strategy made no bid");
                bid = "pass";
            }
            move = {{"type", "bid"}, {"bid", bid}};
        } else if (moves["layAway"].toBool()) {
            std::vector<uint16_t> ten = view.Hand;
            ten.insert(ten.end(), view.Talon.begin(), view.Talon.end());
            auto [a, b] = Strategy->LayAway(view);
            const auto holds = [&](uint16_t c) {
                return std::find(ten.begin(), ten.end(), c) != ten.end();
            };
            if (a == b || !holds(a) || !holds(b)) {
                Violation("the strategy laid away an impossible pair of cards");
                // The talon stands last in ten, so the fallback gives back its last two cards: a
                // talon of 31 and 32 lays those away.
                a = ten[ten.size() - 2];
                b = ten[ten.size() - 1];
            }
            move = {{"type", "layAway"}, {"cards", QJsonArray{a, b}}};
        } else {
            const QJsonArray legal = moves["cards"].toArray();
            int card = Strategy->ChooseCard(view);
            if (!Contains(legal, card)) {
                Violation(QString("the strategy chose card %1, which may not be played").arg(card));
                card = legal.first().toInt();
            }
            move = {{"type", "play"}, {"card", card}};
        }
    }
    // Called before the frame goes out, and not for an ok, which has returned above.
    if (OnMoveSent) OnMoveSent(move);
    Send(move);
}
