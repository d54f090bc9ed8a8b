#include "player/HeadlessPlayer.h"

#include "ai/CheckedMove.h"
#include "game/CardSet.h"
#include "platform/ErrorReport.h"

#include <QTimer>

#include <algorithm>

THeadlessPlayer::THeadlessPlayer(std::unique_ptr<TVoru> voru, std::unique_ptr<TStrategy> strategy,
                                 std::vector<uint16_t> cardSet, TShuffleGenerator dealGen,
                                 int gamesWanted)
    : Voru(std::move(voru)), Strategy(std::move(strategy)), CardSet(cardSet),
      DealGen(std::move(dealGen)), GamesWanted(gamesWanted), PlayerSeat(*Voru, std::move(cardSet)) {
    Voru->OnAction = [this](QObject*, TAction action) { OnAction(action); };
    PlayerSeat.OnScored = [this] { CountGame(); };
}

void THeadlessPlayer::Join(const QString& name) {
    PlayerSeat.NewGame();
    Voru->Join(name);
}

void THeadlessPlayer::Leave() {
    if (!Voru) return;
    PlayerSeat.Leave();
    Voru.reset();
}

QString THeadlessPlayer::Summary() const {
    const TScoreSheet& sheet = PlayerSeat.Sheet;
    return QString("games=%1 scores=%2,%3,%4 violations=%5")
        .arg(GamesPlayed)
        .arg(sheet.Total(1))
        .arg(sheet.Total(2))
        .arg(sheet.Total(3))
        .arg(ViolationCount);
}

void THeadlessPlayer::Done(int exitCode) {
    if (Ended) return;
    Ended = true;
    if (OnDone) OnDone(exitCode);
}

void THeadlessPlayer::OnAction(TAction action) {
    ++ActionsHeard;
    if (Ended) return;
    PlayerSeat.Hear(action);
    if (PlayerSeat.Stopped()) {
        // A step that breaks the rules ended the game; the error report has
        // said why.
        Done(ExitStoppedGame);
        return;
    }
    if (action == actLeft) {
        // After its games a player that hears of a leave has finished too:
        // the others left at the same new deal.
        Done(Finished ? 0 : 3);
        return;
    }
    if (Finished) {
        // The last game was settled: all three have confirmed it, the next
        // deal is due, and this copy leaves.
        Done(0);
        return;
    }
    const TStep step = PlayerSeat.Step();
    switch (step) {
    case TStep::Dial:
    case TStep::Choose:
    case TStep::LayAway:
    case TStep::PlayCard:
        Move(step);
        break;
    case TStep::Confirm:
        Confirm();
        break;
    case TStep::None:
        break;
    }
}

void THeadlessPlayer::Move(TStep step) {
    if (ThinkMs <= 0) {
        MakeMove(step);
        return;
    }
    // The pause runs on the event loop, so the polls go on meanwhile. When it
    // is over the move may no longer be due: another action came (the game
    // moved on, someone left), or the seat asks for something else now.
    const unsigned long heard = ActionsHeard;
    // The deal's result stays on a person's table until the next deal is
    // dealt: a computer that deals next leaves time to read it.
    const int pause = step == TStep::Dial ? DialPauses * ThinkMs : ThinkMs;
    QTimer::singleShot(pause, Voru.get(), [this, step, heard] {
        if (Ended || !Voru || !Voru->Connected() || ActionsHeard != heard) return;
        if (PlayerSeat.Step() != step) return;
        // Outside a poll: a failure of the file goes to the error report
        // here, as a failed click does in the window.
        Guarded([&] { MakeMove(step); });
    });
}

void THeadlessPlayer::MakeMove(TStep step) {
    switch (step) {
    case TStep::Dial:
        PlayerSeat.Dial(DealGen);
        break;
    case TStep::Choose:
    case TStep::LayAway:
    case TStep::PlayCard:
        Decide(step);
        break;
    default:
        break;
    }
}

void THeadlessPlayer::Decide(TStep step) {
    TAllowedMoves allowed;
    if (step == TStep::Choose) allowed.Bids = {TBid::Pass, TBid::Take, TBid::Solo};
    allowed.LayAway = step == TStep::LayAway;
    if (step == TStep::PlayCard) {
        allowed.Cards = PlayerSeat.PlayableCards();
        if (allowed.Cards.empty()) return;
    }
    // A move that breaks the rules is counted, and the game goes on with
    // the fallback.
    const TCheckedMove move = AskStrategy(*Strategy, PlayerSeat.View(), allowed);
    if (!move.Violation.empty()) Violation(QString::fromStdString(move.Violation));
    switch (move.Kind) {
    case TMove::Bid:
        PlayerSeat.Bid(move.Bid);
        break;
    case TMove::LayAway:
        PlayerSeat.LayAway(move.First, move.Second);
        break;
    case TMove::Card:
        PlayerSeat.Play(move.First);
        break;
    }
}

void THeadlessPlayer::Confirm() {
    PlayerSeat.Confirm();
}

void THeadlessPlayer::CountGame() {
    CheckGame();
    ++GamesPlayed;
    if (GamesWanted > 0 && GamesPlayed >= GamesWanted) Finished = true;
}

void THeadlessPlayer::CheckGame() {
    const TDealJournal& j = PlayerSeat.ScoredJournal();
    const int poolUsed = j.Pool - j.PoolLeft;
    if (poolUsed < 0 || j.TakerPoints + j.DefenderPoints != CardPointsInDeck + poolUsed)
        Violation(QString("taker %1 + defenders %2 points with %3 pool units used")
                      .arg(j.TakerPoints)
                      .arg(j.DefenderPoints)
                      .arg(poolUsed));
    if (j.TakerDelta + 2 * j.DefenderDelta != 0)
        Violation(QString("score changes %1/%2 do not sum to zero")
                      .arg(j.TakerDelta)
                      .arg(j.DefenderDelta));
    if (!j.PlayFinished())
        Violation(QString("the game was scored after %1 tricks").arg(j.Tricks.size()));
}

void THeadlessPlayer::Violation(const QString& what) {
    ++ViolationCount;
    ProblemLog << QString("game %1: %2").arg(GamesPlayed + 1).arg(what);
}
