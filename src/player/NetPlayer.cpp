#include "player/NetPlayer.h"

#include "ai/CheckedMove.h"
#include "platform/ErrorReport.h"
#include "platform/ExitCodes.h"
#include "server/Protocol.h"
#include "server/ViewJson.h"

#include <QJsonArray>
#include <QTimer>
#include <algorithm>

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
            Send({{"type", "addComputer"}, {"level", level}});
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
        if (reason == SlowDownText)
            SlowDown();
        else if (request == "addComputer")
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
    Pace.Take();
    Connection->Send(message);
}

void TNetPlayer::SlowDown() {
    // A refused message was not taken: the move is still to be made. The
    // server closes a connection after ten faults, so the tries stop short
    // of that, and then the player gives up rather than wait for ever.
    constexpr int MostSlowDowns = 6;
    if (++SlowDowns > MostSlowDowns) {
        Done(ExitFailure);
        return;
    }
    Pace.SlowDown();
    // The refusal may be of a message sent before the game moved on to a
    // step that is not this player's.
    if (!HasMove()) return;
    AnsweredKey.clear();
    // Back-off: 100 ms, doubled on each refusal up to a second.
    AnswerAfter(std::max(std::min(1000, 100 << (SlowDowns - 1)), Pace.WaitMs()));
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

void TNetPlayer::OnState(const QJsonObject& state) {
    TOnlineState seen;
    if (!ReadOnlineState(state, seen)) {
        Violation("the server sent a state this player cannot read");
        return;
    }
    State = state;
    Seen = std::move(seen);
    const QString key = Seen.StepKey();
    if (key != StateKey) SlowDowns = 0;
    StateKey = key;
    for (std::size_t n = std::size_t(Sheet.Games()); n < Seen.Rows.size(); ++n) {
        const TOnlineRow& row = Seen.Rows[n];
        Sheet.Post(uint16_t(row.Taker), row.TakerDelta, row.DefenderDelta);
    }
    if (GamesWanted > 0 && Sheet.Games() >= GamesWanted && !Finished) {
        Finished = true;
        Leave();
        Done(0);
        return;
    }
    if (Seen.Stage == TTableStageSeen::Over) {
        Done(Finished ? 0 : ExitLeft);
        return;
    }
    if (!HasMove() || StateKey == AnsweredKey) return;
    AnswerInTime();
}

bool TNetPlayer::HasMove() const {
    return Seen.MayDeal || Seen.MayConfirm || Seen.MayLayAway || !Seen.MayBid.empty() ||
           !Seen.MayPlay.empty();
}

void TNetPlayer::AnswerInTime() {
    const int think = Seen.MayConfirm ? 0 : ThinkMs;
    AnswerAfter(std::max(think, Pace.WaitMs()));
}

void TNetPlayer::AnswerAfter(int pauseMs) {
    if (pauseMs <= 0) {
        Answer();
        return;
    }
    // The pause runs on the event loop; the move is made only if the game
    // has not moved on meanwhile, and the pace is asked again after it.
    const QString key = StateKey;
    QTimer::singleShot(pauseMs, Qt::PreciseTimer, this, [this, key] {
        if (!Ended && key == StateKey && key != AnsweredKey)
            Guarded([this] { AnswerAfter(Pace.WaitMs()); });
    });
}

void TNetPlayer::Answer() {
    // A state of the same step may come again with nothing for this seat to
    // do (after a reconnect, say) while a pause for the move was running.
    if (!HasMove()) return;
    AnsweredKey = StateKey;
    if (Seen.MayConfirm) {
        Send({{"type", "ok"}});
        return;
    }
    QJsonObject move;
    if (Seen.MayDeal) {
        move = {{"type", "deal"}};
    } else {
        if (!Seen.HasView) {
            Violation("the server sent no view to choose a move from");
            return;
        }
        TAllowedMoves allowed;
        allowed.Bids = Seen.MayBid;
        allowed.LayAway = Seen.MayLayAway;
        allowed.Cards = Seen.MayPlay;
        const TCheckedMove checked = AskStrategy(*Strategy, Seen.View, allowed);
        if (!checked.Violation.empty()) Violation(QString::fromStdString(checked.Violation));
        switch (checked.Kind) {
        case TMove::Bid:
            move = {{"type", "bid"}, {"bid", BidName(checked.Bid)}};
            break;
        case TMove::LayAway:
            move = {{"type", "layAway"}, {"cards", QJsonArray{checked.First, checked.Second}}};
            break;
        case TMove::Card:
            move = {{"type", "play"}, {"card", checked.First}};
            break;
        }
    }
    if (OnMoveSent) OnMoveSent(move);
    Send(move);
}
