#include "HeadlessPlayer.h"

#include "CardSet.h"
#include "ErrorReport.h"
#include "ViewBuilder.h"

#include <QTimer>

#include <algorithm>
#include <set>

THeadlessPlayer::THeadlessPlayer(std::unique_ptr<TVoru> voru, std::unique_ptr<TStrategy> strategy,
                                 std::vector<int> cardSet, std::mt19937 dealGen, int gamesWanted)
    : Voru(std::move(voru)), Strategy(std::move(strategy)), CardSet(std::move(cardSet)),
      DealGen(std::move(dealGen)), GamesWanted(gamesWanted) {
    Voru->OnAction = [this](QObject*, TAction action) { OnAction(action); };
}

void THeadlessPlayer::Join(const QString& name) {
    Scores = TScoreSheet();
    Deals.Forget();
    Voru->Join(name);
}

QString THeadlessPlayer::Summary() const {
    return QString("games=%1 scores=%2,%3,%4 violations=%5")
        .arg(GamesPlayed)
        .arg(Scores.Total(1))
        .arg(Scores.Total(2))
        .arg(Scores.Total(3))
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
    if (action == actLeft) {
        // After its games a player that hears of a leave has finished too:
        // the others left at the same new deal.
        Done(Finished ? 0 : 3);
        return;
    }
    if (Finished) {
        // Any action after the last confirmation means that all three have
        // confirmed the last game: the next deal is due, and this copy leaves.
        if (action != actJoined) Done(0);
        return;
    }
    // The same reconciling as the window's: a deck other than the hand's is
    // a new deal, whatever actions were missed on the way.
    const bool newDeal = Deals.IsNewDeal(*Voru, action);
    if (newDeal) {
        Deals.TakeDeal(*Voru);
        TricksConfirmed = 0;
    }
    if (action == actNewDeal) Deals.Forget();
    KeepJournal(DealJournal, *Voru, action, newDeal);
    const TStep step = StepDue(*Voru, action);
    switch (step) {
    case TStep::Dial:
        Dial();
        break;
    case TStep::Choose:
    case TStep::LayAway:
    case TStep::PlayCard:
        Move(action, step);
        break;
    case TStep::Confirm:
        Confirm();
        break;
    case TStep::None:
        break;
    }
}

void THeadlessPlayer::Move(TAction action, TStep step) {
    if (ThinkMs <= 0) {
        MakeMove(step);
        return;
    }
    // The pause runs on the event loop, so the polls go on meanwhile. When it
    // is over the move may no longer be due: another action came (the game
    // moved on, someone left), or the record asks for something else now.
    const unsigned long heard = ActionsHeard;
    QTimer::singleShot(ThinkMs, Voru.get(), [this, action, step, heard] {
        if (Ended || !Voru || !Voru->Connected || ActionsHeard != heard) return;
        if (StepDue(*Voru, action) != step) return;
        // Outside a poll: a failure of the file goes to the error report
        // here, as a failed click does in the window.
        Guarded([&] { MakeMove(step); });
    });
}

void THeadlessPlayer::MakeMove(TStep step) {
    switch (step) {
    case TStep::Choose:
        Choose();
        break;
    case TStep::LayAway:
        LayAway();
        break;
    case TStep::PlayCard:
        Turn();
        break;
    default:
        break;
    }
}

void THeadlessPlayer::Dial() {
    const std::array<uint16_t, 52> shuffled = ShuffledDeck(CardSet, DealGen);
    for (int i = 1; i <= DeckCards; ++i)
        Voru->Deck[i] = shuffled[i - 1];
    Voru->Deal();
}

void THeadlessPlayer::Choose() {
    switch (Strategy->Bid(BuildPlayerView(*Voru, DealJournal))) {
    case TBid::Take:
        Voru->Take(false);
        return;
    case TBid::Solo:
        Voru->Take(true);
        return;
    case TBid::Pass:
        Voru->Pass();
        return;
    case TBid::None:
        break;
    }
    Violation("the strategy made no bid");
    Voru->Pass();
}

void THeadlessPlayer::LayAway() {
    const TPlayerView view = BuildPlayerView(*Voru, DealJournal);
    std::vector<uint16_t> cards = view.Hand;
    cards.insert(cards.end(), view.Talon.begin(), view.Talon.end());
    auto [a, b] = Strategy->LayAway(view);
    const auto held = [&cards](uint16_t code) {
        return std::find(cards.begin(), cards.end(), code) != cards.end();
    };
    if (a == b || !held(a) || !held(b) || cards.size() != std::size_t(HandCards + TalonCards)) {
        // Counted, and the game goes on with the talon as dealt.
        Violation("the strategy laid away an impossible pair of cards");
        a = cards[cards.size() - 2];
        b = cards[cards.size() - 1];
    }
    DealJournal.NoteLaidAway(a, b);
    Voru->StartPlay(uint16_t(PointsOf(a) + PointsOf(b)));
}

void THeadlessPlayer::Turn() {
    const TPlayerView view = BuildPlayerView(*Voru, DealJournal);
    if (view.Hand.empty()) return;
    const std::vector<uint16_t> legal = PlayableCards(*Voru, view.Hand);
    uint16_t card = Strategy->ChooseCard(view);
    if (std::find(legal.begin(), legal.end(), card) == legal.end()) {
        // Counted, and the game goes on with a card that may be played.
        Violation(QString("the strategy chose card %1, which may not be played").arg(card));
        card = legal.front();
    }
    Voru->PlayCard(card);
}

void THeadlessPlayer::Confirm() {
    // One confirmation for each trick of the deal.
    if (TricksConfirmed >= int(DealJournal.Tricks.size())) return;
    ++TricksConfirmed;
    const bool cardsLeft = !DealJournal.PlayFinished();
    if (!ConfirmFinishedTrick(*Voru, cardsLeft, Scores, DealJournal)) return;
    CheckGame();
    ++GamesPlayed;
    if (GamesWanted > 0 && GamesPlayed >= GamesWanted) Finished = true;
}

void THeadlessPlayer::CheckGame() {
    const std::set<int> cardSet(CardSet.begin(), CardSet.end());
    std::set<int> dealt;
    for (int i = 1; i <= DeckCards; ++i) {
        const int code = Voru->Deck[i];
        if (!cardSet.count(code))
            Violation(QString("the deck holds %1, not in the card set").arg(code));
        dealt.insert(code);
    }
    if (dealt.size() != std::size_t(DeckCards))
        Violation(QString("the deck holds %1 different codes, not 26").arg(dealt.size()));

    const TDealJournal& j = DealJournal;
    const int poolUsed = j.Pool - int(Voru->Pool);
    if (poolUsed < 0 || j.TakerPoints + j.DefenderPoints != CardPointsInDeck + poolUsed)
        Violation(QString("taker %1 + defenders %2 points with %3 pool units used")
                      .arg(j.TakerPoints)
                      .arg(j.DefenderPoints)
                      .arg(poolUsed));
    if (j.TakerDelta + 2 * j.DefenderDelta != 0)
        Violation(QString("score changes %1/%2 do not sum to zero")
                      .arg(j.TakerDelta)
                      .arg(j.DefenderDelta));
    if (!j.HandNow({}).empty())
        Violation(QString("%1 cards left in the hand after the game").arg(j.HandNow({}).size()));
}

void THeadlessPlayer::Violation(const QString& what) {
    ++ViolationCount;
    ProblemLog << QString("game %1: %2").arg(GamesPlayed + 1).arg(what);
}
