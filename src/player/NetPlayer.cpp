#include "NetPlayer.h"

#include "ErrorReport.h"
#include "Protocol.h"
#include "ViewJson.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTimer>

#include <algorithm>

namespace {
constexpr int ExitFailure = 2;
constexpr int ExitLeft = 3;

bool Contains(const QJsonArray& list, const QJsonValue& value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}
} // namespace

TNetPlayer::TNetPlayer(std::unique_ptr<TStrategy> strategy, int gamesWanted, QObject* parent)
    : QObject(parent), Strategy(std::move(strategy)), GamesWanted(gamesWanted) {
    Connection->SetReconnect(40, 250, 250);
    Connection->OnFrame = [this](const QByteArray& frame) {
        if (OnFrame) OnFrame(frame);
    };
    Connection->OnTableCreated = [this](const QString& code, const QString& link) {
        if (OnTableCreated) OnTableCreated(code, link);
    };
    Connection->OnSeated = [this](const QString& code, int seat, const QString&) {
        // Seated again after a lost connection, the state is asked anew: a
        // move made while the connection was going (a pause ending just
        // after it was lost) never reached the server.
        AnsweredKey.clear();
        if (OnSeated) OnSeated(code, seat);
        for (const QString& level : ComputersToAdd)
            Connection->Send({{"type", "addComputer"}, {"level", level}});
        ComputersToAdd.clear();
    };
    // A move sent just before the connection was lost may be lost; the
    // state after resuming asks again.
    Connection->OnConnectionLost = [this](bool lost) {
        if (lost) AnsweredKey.clear();
        if (OnConnectionLost) OnConnectionLost(lost, Connection->ServerRestarting());
    };
    Connection->OnFailed = [this](const QString&) {
        ErrorText = Connection->FailureDetail();
        Done(ExitFailure);
    };
    Connection->OnRefused = [this](const QString& request, const QString& reason) {
        ErrorText = reason;
        if (request == "addComputer")
            Done(ExitFailure);
        else
            Violation("the server refused " + (request.isEmpty() ? "a message" : request) + ": " +
                      reason);
    };
    Connection->OnState = [this](const QJsonObject& state) {
        if (!Ended) OnState(state);
    };
}

TNetPlayer::~TNetPlayer() = default;

QString TNetPlayer::Summary() const {
    return QString("games=%1 scores=%2,%3,%4 violations=%5")
        .arg(Sheet.Games())
        .arg(Sheet.Total(1))
        .arg(Sheet.Total(2))
        .arg(Sheet.Total(3))
        .arg(ProblemLog.size());
}

void TNetPlayer::Start(const QUrl& server, const QString& name, const QString& code) {
    Connection->Open(server, name, code);
}

void TNetPlayer::DropConnection() {
    Connection->Drop();
}

void TNetPlayer::SendRaw(const QByteArray& frame) {
    Connection->SendRaw(frame);
}

void TNetPlayer::Send(const QJsonObject& message) {
    Connection->Send(message);
}

void TNetPlayer::Leave() {
    if (Connected()) Connection->Leave();
}

void TNetPlayer::Done(int exitCode) {
    if (Ended) return;
    Ended = true;
    // Frames still reach OnFrame; nothing is answered or connected again.
    Connection->Finish();
    if (OnDone) OnDone(exitCode);
}

void TNetPlayer::Violation(const QString& what) {
    ProblemLog << QString("game %1: %2").arg(Sheet.Games() + 1).arg(what);
}

QString TNetPlayer::MoveKey(const QJsonObject& state) const {
    // What changes with every step of the game at the table, and with
    // nothing else (a player going away and coming back).
    const QJsonObject view = state["view"].toObject();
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
    if (!any || StateKey == AnsweredKey) return;
    if (ThinkMs <= 0 || moves["ok"].toBool()) {
        Answer();
        return;
    }
    // The pause runs on the event loop; the move is made only if the game
    // has not moved on meanwhile.
    const QString key = StateKey;
    QTimer::singleShot(ThinkMs, Qt::PreciseTimer, this, [this, key] {
        if (!Ended && key == StateKey && key != AnsweredKey) Guarded([this] { Answer(); });
    });
}

void TNetPlayer::Answer() {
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
    if (OnMoveSent) OnMoveSent(move);
    Send(move);
}
