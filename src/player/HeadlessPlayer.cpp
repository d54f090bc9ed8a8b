#include "HeadlessPlayer.h"

#include "CardSet.h"

#include <algorithm>
#include <set>

THeadlessPlayer::THeadlessPlayer(std::unique_ptr<TVoru> voru, std::unique_ptr<TStrategy> strategy,
                                 std::vector<int> cardSet, std::mt19937 dealGen, int gamesWanted)
    : Voru(std::move(voru)), Strategy(std::move(strategy)), CardSet(std::move(cardSet)),
      DealGen(std::move(dealGen)), GamesWanted(gamesWanted) {
    Voru->OnAction = [this](QObject*, TAction action) { OnAction(action); };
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
    switch (action) {
    case actNewDeal:
        NewDeal();
        break;
    case actDealt:
        TakeHandIfNew(true);
        if (Voru->MyNumber == NextPlayer(Voru->Dealer)) Choose();
        break;
    case actNextChoice:
        TakeHandIfNew(false);
        if (Voru->MyNumber == Voru->Active) Choose();
        break;
    case actTaken:
        TakeHandIfNew(false);
        if (Voru->MyNumber == Voru->Taker) LayAway();
        break;
    case actTurn:
        Turn();
        break;
    case actTrickDone:
        TrickDone();
        break;
    default:
        break;
    }
}

void THeadlessPlayer::NewDeal() {
    NeedNewHand = true;
    if (Voru->MyNumber != Voru->Dealer) return;
    const std::array<uint16_t, 52> shuffled = ShuffledDeck(CardSet, DealGen);
    for (int i = 1; i <= DeckCards; ++i)
        Voru->Deck[i] = shuffled[i - 1];
    Voru->Deal();
}

// Each copy takes its hand from the published deck. A copy can miss an
// action when two are posted between two of its polls (the deal and the first
// choice, say), so every action of a deal checks that the hand belongs to the
// deck now in the record.
void THeadlessPlayer::TakeHandIfNew(bool force) {
    std::array<uint16_t, 26> deck;
    for (int i = 1; i <= DeckCards; ++i)
        deck[i - 1] = Voru->Deck[i];
    if (!force && !NeedNewHand && deck == HandDeck) return;
    HandDeck = deck;
    NeedNewHand = false;
    const int first = HandCards * (Voru->MyNumber - 1);
    Hand.assign(deck.begin() + first, deck.begin() + first + HandCards);
    PoolAtDeal = Voru->Pool;
    CardsPlayed = 0;
    TricksConfirmed = 0;
}

void THeadlessPlayer::Choose() {
    if (Strategy->WantsToTake(Hand)) {
        Voru->Take(false);
        return;
    }
    // The dealer's pass is the third: the deal is over and a new one comes.
    if (Voru->MyNumber == Voru->Dealer) NeedNewHand = true;
    Voru->Pass();
}

void THeadlessPlayer::LayAway() {
    std::vector<uint16_t> cards = Hand;
    cards.push_back(HandDeck[24]);
    cards.push_back(HandDeck[25]);
    auto [a, b] = Strategy->LayAway(cards);
    if (a == b || a >= cards.size() || b >= cards.size()) {
        // Counted, and the game goes on with the talon as dealt.
        Violation("the strategy laid away an impossible pair of cards");
        a = cards.size() - 2;
        b = cards.size() - 1;
    }
    const uint16_t points = PointsOf(cards[a]) + PointsOf(cards[b]);
    Hand.clear();
    for (std::size_t i = 0; i < cards.size(); ++i)
        if (i != a && i != b) Hand.push_back(cards[i]);
    Voru->StartPlay(points);
}

void THeadlessPlayer::Turn() {
    TakeHandIfNew(false);
    const uint16_t me = Voru->MyNumber;
    // Trick[me] set: this copy's card for the trick is already down.
    if (Voru->Active != me || Voru->Trick[me] != 0 || Hand.empty()) return;
    std::vector<uint16_t> legal;
    for (uint16_t code : Hand)
        if (Voru->CanPlay(code)) legal.push_back(code);
    // A card that does not follow is allowed only when none in hand does.
    if (legal.empty()) legal = Hand;
    uint16_t card = Strategy->ChooseCard(legal);
    if (std::find(legal.begin(), legal.end(), card) == legal.end()) {
        // Counted, and the game goes on with a card that may be played.
        Violation(QString("the strategy chose card %1, which may not be played").arg(card));
        card = legal.front();
    }
    const auto it = std::find(Hand.begin(), Hand.end(), card);
    Hand.erase(it);
    ++CardsPlayed;
    Voru->PlayCard(card);
}

void THeadlessPlayer::TrickDone() {
    // One confirmation for each trick this copy has played to.
    if (TricksConfirmed >= CardsPlayed) return;
    ++TricksConfirmed;
    if (!Hand.empty()) {
        Voru->ConfirmTrick();
        return;
    }
    int32_t takerDelta = 0;
    int32_t defenderDelta = 0;
    Voru->ConfirmGame(takerDelta, defenderDelta);
    // The record as ConfirmGame read it: the game just played.
    Scores.Post(Voru->Taker, takerDelta, defenderDelta);
    CheckGame(takerDelta, defenderDelta);
    NeedNewHand = true;
    ++GamesPlayed;
    if (GamesWanted > 0 && GamesPlayed >= GamesWanted) Finished = true;
}

void THeadlessPlayer::CheckGame(int32_t takerDelta, int32_t defenderDelta) {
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

    const int poolUsed = int(PoolAtDeal) - int(Voru->Pool);
    const int points = Voru->TakerPoints + Voru->SignedDefenderPoints();
    if (poolUsed < 0 || points != CardPointsInDeck + poolUsed)
        Violation(QString("taker %1 + defenders %2 points with %3 pool units used")
                      .arg(Voru->TakerPoints)
                      .arg(Voru->SignedDefenderPoints())
                      .arg(poolUsed));
    if (takerDelta + 2 * defenderDelta != 0)
        Violation(
            QString("score changes %1/%2 do not sum to zero").arg(takerDelta).arg(defenderDelta));
    if (CardsPlayed != HandCards)
        Violation(QString("%1 cards played in the game, not 8").arg(CardsPlayed));
}

void THeadlessPlayer::Violation(const QString& what) {
    ++ViolationCount;
    ProblemLog << QString("game %1: %2").arg(GamesPlayed + 1).arg(what);
}
