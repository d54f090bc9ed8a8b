#include "game/Seat.h"

#include "game/EarlierState.h"
#include "game/StepRecord.h"

#include <algorithm>

TDeck DeckOfRecord(const TArray<uint16_t, 1, DeckCards>& deck) {
    TDeck d{};
    for (int i = 1; i <= DeckCards; ++i)
        d[std::size_t(i - 1)] = deck[i];
    return d;
}

bool DeckIsDealt(const TDeck& deck) {
    return std::none_of(deck.begin(), deck.end(), [](uint16_t code) { return code == 0; });
}

TSeat::TSeat(TVoru& voru, std::vector<uint16_t> cardSet) : Game(voru), CardSet(std::move(cardSet)) {
    // The window may destroy the game component before its seat, and the
    // seat before the component: neither reaches into the other as it goes.
    Game.SetEarlierCheck(
        [this, alive = std::weak_ptr<int>(Alive)](const TGameRecord& rec, const TGameRecord& last) {
            return !alive.expired() && WentBack(rec, last);
        });
}

void TSeat::NewGame() {
    Sheet = TScoreSheet();
    Flow = TTableFlow();
    DealJournal = TDealJournal();
    Last = actIdle;
    StepNow = TStep::None;
    StopReason.clear();
    NewDealDue = false;
    RowOwed = false;
    Settled = false;
    LastScored = TDealJournal();
    EarlierDecks.clear();
    OwnDeal.reset();
}

void TSeat::Leave() {
    Game.Leave();
    if (Stopped()) return;
    SettleOnLeave();
    Flow.Leave(Me());
}

void TSeat::SettleOnLeave() {
    // The leave keeps the OKs counted: three mean the deal was played out
    // and confirmed by all, so every copy scores it.
    if (RowOwed && Flow.RowDueOnLastOk()) Flow.OksCounted(Game.Record().Confirms);
    SettleRow();
    RowOwed = false;
}

// -- Hearing the record ----------------------------------------------------------

bool TSeat::Hear(TAction action) {
    Last = action;
    StepNow = TStep::None;
    Settled = false;
    if (Stopped()) {
        RowOwed = false;
        return false;
    }
    if (action == actLeft) {
        if (RowOwed) SettleOnLeave();
        // A leave in the record names who left; else this copy gave up.
        const TGameRecord& rec = Game.Record();
        Flow.Leave(LeaveWasPosted(rec) ? rec.Active : Me());
    }
    const bool fresh = Follow(action);
    if (Stopped()) return false;
    UpdateJournal();
    StepNow = StepFor(action);
    return fresh;
}

void TSeat::StartDeal(const TDeck& deck) {
    if (HasDeal()) EarlierDecks.push_back(Model()->Deck());
    if (OwnDeal && OwnDeal->CurrentDeal()->Deck() == deck && OwnDeal->Dealer() == Game.Dealer() &&
        OwnDeal->Pool() == Game.Pool()) {
        // This copy's own deal, heard back: its flow dealt it at the command.
        Flow = std::move(*OwnDeal);
    } else {
        // The record says who deals and what the pool holds; where the flow
        // knows better it was compared before (the first deal it takes as given).
        if (Flow.Stage() != TTableStage::NewDeal || Flow.Dealer() != Game.Dealer() ||
            Flow.Pool() != Game.Pool())
            Flow.Resume(TTableStage::NewDeal, Game.Dealer(), Game.Pool());
        Flow.Deal(Game.Dealer(), deck);
    }
    OwnDeal.reset();
    DealJournal = TDealJournal();
    NewDealDue = false;
}

bool TSeat::RecordShowsAllPassed() const {
    TTableFlow passed = Flow;
    while (passed.Stage() == TTableStage::InDeal &&
           passed.CurrentDeal()->Phase() == TDealPhase::Bidding)
        if (!passed.Move(TMove::MakeBid(passed.CurrentDeal()->Chooser(), TBid::Pass)).empty())
            return false;
    return passed.Stage() == TTableStage::NewDeal && Game.Dealer() == passed.Dealer() &&
           Game.Pool() == passed.Pool();
}

void TSeat::ConfirmedByAll() {
    if (Flow.Stage() == TTableStage::TrickDone) Flow.OksCounted(3);
}

bool TSeat::Follow(TAction action) {
    switch (action) {
    case actNewDeal:
        if (HasDeal() && !NewDealDue) {
            // A deal nobody took ends here: the passes up to the dealer's.
            if (Model()->Phase() == TDealPhase::Bidding && !FollowBidding(0, false)) return false;
            if (Model()->Phase() != TDealPhase::Done)
                return Fault(Model()->ToMove(), "a new deal began before this one was played out");
            // A played deal ends with the OK of all three.
            ConfirmedByAll();
            if (Game.Dealer() != Flow.Dealer() || Game.Pool() != Flow.Pool())
                return Fault(Model()->Dealer(), "the next dealer or the pool do not follow");
            SettleRow();
        } else if (!HasDeal()) {
            // The first deal of the game, as the record names its dealer.
            Flow.Resume(TTableStage::NewDeal, Game.Dealer(), Game.Pool());
        }
        NewDealDue = true;
        return false;
    case actDealt:
    case actNextChoice:
    case actTaken:
    case actTurn:
    case actTrickDone:
        break;
    default:
        return false;
    }
    const TDeck deck = DeckOfRecord(Game.Deck());
    // A record with an empty position, or with no dealer, comes from a
    // damaged file: nothing to follow.
    if (!DeckIsDealt(deck) || Game.Dealer() < 1 || Game.Dealer() > 3) return false;
    bool fresh = false;
    if (!HasDeal() || Model()->Deck() != deck || (NewDealDue && action == actDealt)) {
        if (HasDeal() && !NewDealDue) {
            // The copy may have missed the new deal's announcement, but never
            // the end of a deal it played: that waited for its own OK.
            if (Model()->Phase() == TDealPhase::Bidding && RecordShowsAllPassed()) {
                if (!FollowBidding(0, false)) return false;
            } else if (Model()->Phase() != TDealPhase::Done) {
                return Fault(Model()->ToMove(), "a new deal was dealt while this one was in play");
            }
            // A new deal means all three confirmed the last one.
            ConfirmedByAll();
            SettleRow();
        }
        if (CheckPeers) {
            const std::string problem = DeckProblem(deck, CardSet);
            if (!problem.empty())
                return Fault(Game.Dealer(), "the deal is no deal of the card set: " + problem);
        }
        StartDeal(deck);
        fresh = true;
    }
    switch (action) {
    case actNextChoice:
        FollowBidding(Game.Active(), false);
        break;
    case actTaken:
        FollowBidding(Game.Taker(), true);
        break;
    case actTurn:
    case actTrickDone:
        FollowPlay(action);
        break;
    default:
        break;
    }
    return fresh;
}

bool TSeat::FollowBidding(int until, bool andTake) {
    const int me = Me();
    // Each player chooses once: three rounds at most.
    for (int round = 0; round < 3 && Model()->Phase() == TDealPhase::Bidding; ++round) {
        const int chooser = Model()->Chooser();
        if (chooser == until) {
            if (!andTake) return true;
            return ApplyPeer(TMove::MakeBid(chooser, Game.Record().Solo ? TBid::Solo : TBid::Take));
        }
        // This player's choices are made here, by its own commands.
        if (chooser == me && CheckPeers) return Fault(me, "a pass was written for this player");
        if (!ApplyPeer(TMove::MakeBid(chooser, TBid::Pass))) return false;
    }
    if (andTake) {
        if (Model()->Taker() != until ||
            (Game.Active() != until && Model()->Phase() == TDealPhase::LayAway))
            return Fault(Model()->Taker() ? Model()->Taker() : until,
                         "the taker does not follow from the bidding");
        return true;
    }
    if (until != 0 && !(Model()->Phase() == TDealPhase::LayAway && until == Model()->Taker()))
        return Fault(Model()->Dealer(), "the next chooser does not follow from the bidding");
    return true;
}

bool TSeat::FollowPlay(TAction action) {
    if (Model()->Phase() == TDealPhase::Bidding && !FollowBidding(Game.Taker(), true)) return false;
    if (Model()->Taker() != Game.Taker() || Model()->Solo() != (Game.Record().Solo != 0))
        return Fault(Model()->Taker(), "the taker or the solo changed during the deal");
    const int me = Me();
    if (Model()->Phase() == TDealPhase::LayAway) {
        // Another seat learns of the lay-away only by its points: the taker's
        // points before the first trick closes.
        int laid = Game.TakerPoints();
        if (action == actTrickDone) {
            const TTrickCards cards{0, Game.Trick()[1], Game.Trick()[2], Game.Trick()[3]};
            laid -= SettleTrick(cards, FirstLeader(Model()->Dealer()), Model()->Taker(),
                                Model()->PoolNow(), Model()->Solo())
                        .TakerGain;
        }
        if (!ApplyPeer(TMove::MakeHiddenLayAway(Model()->Taker(), laid))) return false;
    }
    if (Model()->Phase() == TDealPhase::LayAway) return false;

    const TTrickCards recordTrick{0, Game.Trick()[1], Game.Trick()[2], Game.Trick()[3]};
    // The trick this copy closed itself with its own card, heard back.
    const bool closedHere = Flow.Stage() == TTableStage::TrickDone && !Flow.Confirmed(me) &&
                            Model()->Tricks().back().Cards == recordTrick;
    if (!closedHere) {
        if (Flow.Stage() == TTableStage::TrickDone) {
            if (!Flow.Confirmed(me) && CheckPeers)
                return Fault(me, "the next trick began before this player confirmed the last");
            // The next trick began: the finished one was confirmed by all.
            ConfirmedByAll();
        }
        const int leader = Model()->Leader();
        // While a trick is played the record names its leader; once it is
        // done, its winner.
        if (action == actTurn && Game.Leader() != leader && CheckPeers)
            return Fault(Model()->ToMove(), "the trick is led by another player than its winner");
        int p = leader;
        for (int k = 0; k < 3; ++k, p = NextPlayer(uint16_t(p))) {
            const uint16_t written = Game.Trick()[p];
            const uint16_t known = Model()->Table()[std::size_t(p)];
            if (known != 0) {
                // This player's own card may still wait to be written.
                if (written != known && !(p == me && written == 0))
                    return Fault(p, "a card on the table was changed");
                continue;
            }
            if (written == 0) {
                for (int q = NextPlayer(uint16_t(p)); q != leader; q = NextPlayer(uint16_t(q)))
                    if (Game.Trick()[q] != 0) return Fault(p, "a card was played out of turn");
                break;
            }
            if (p == me && CheckPeers) return Fault(me, "a card was played for this player");
            if (!ApplyPeer(TMove::MakeCard(p, written))) return false;
            if (Model()->Table() == TTrickCards{}) break; // the trick closed
        }
    }
    if (action == actTrickDone) {
        const std::vector<TSeenTrick>& finished = Model()->Tricks();
        if (Model()->Table() != TTrickCards{} || finished.empty() ||
            finished.back().Cards != recordTrick)
            return Fault(Model()->ToMove(), "the trick was closed before all three had played");
        const TSeenTrick& last = finished.back();
        if (Game.Active() != last.Winner || Game.Leader() != last.Winner ||
            Game.Trick()[0] != last.Points)
            return Fault(last.Winner, "the trick's winner or points do not follow from its cards");
        return CheckPointsAndPool();
    }
    if (Model()->Table() == TTrickCards{} && !closedHere) return CheckPointsAndPool();
    return true;
}

bool TSeat::CheckPointsAndPool() {
    if (!CheckPeers) return true;
    if (Game.TakerPoints() != Model()->TakerPoints() ||
        Game.SignedDefenderPoints() != Model()->DefenderPoints() ||
        Game.Pool() != Model()->PoolNow())
        return Fault(Model()->ToMove() ? Model()->ToMove() : Model()->Taker(),
                     "the points or the pool do not follow from the tricks");
    return true;
}

bool TSeat::ApplyPeer(const TMove& move) {
    std::string refusal = Flow.Move(move);
    if (refusal.empty()) return true;
    if (!CheckPeers) return false;
    // The deal's own words say more than the flow's about a move out of place.
    if (std::string inDeal = Model()->Refusal(move); !inDeal.empty()) refusal = std::move(inDeal);
    return Fault(move.Player, refusal);
}

// Returns false in every case, so that a check can end with `return Fault(...)`. A mover outside
// 1..3 leaves the player out of the message.
bool TSeat::Fault(int mover, const std::string& reason) {
    if (!CheckPeers) return false;
    QString name = mover >= 1 && mover <= 3 ? Game.NameOf(mover) : QString();
    if (name.isEmpty() && mover >= 1 && mover <= 3) name = QString("player %1").arg(mover);
    const QString where = name.isEmpty() ? QString() : QString(" at %1's move").arg(name);
    StopReason = QString("The game is stopped:%1 the game file shows a step that no honest copy "
                         "could make (%2). Nothing of this deal is scored.")
                     .arg(where, QString::fromStdString(reason));
    // StopReason is set by now, so whatever this call sets off already finds the seat stopped.
    Game.StopGame(StopReason);
    return false;
}

// -- A file gone back -------------------------------------------------------------

std::size_t TSeat::MovesInFile() const {
    std::size_t moves = Model()->Moves().size();
    if (moves > 0 && Game.PostingWaits() && Model()->Moves().back().Player == Me()) --moves;
    return moves;
}

bool TSeat::WentBack(const TGameRecord& rec, const TGameRecord& last) const {
    if (!CheckPeers || Stopped() || !HasDeal()) return false;
    const TDeck deck = DeckOfRecord(rec.Deck);
    // A deck this game has left behind: that of an earlier deal, or the one
    // the file held before the first.
    if (deck != Model()->Deck())
        return deck == DeckOfRecord(Game.DeckAtJoin()) ||
               std::find(EarlierDecks.begin(), EarlierDecks.end(), deck) != EarlierDecks.end();
    // The same deck with another dealer: the next deal is due, a later point.
    if (rec.Dealer != Model()->Dealer()) return false;
    return IsEarlierPoint(rec, *Model(), MovesInFile(), last, NewDealDue);
}

// -- What this copy shows ------------------------------------------------------------

TStep TSeat::StepFor(TAction action) const {
    const int me = Me();
    if (Flow.Stage() == TTableStage::Over) return TStep::None;
    if (action == actNewDeal) return Flow.AllowedFor(me).Deal ? TStep::Dial : TStep::None;
    if (!HasDeal() || NewDealDue) return TStep::None;
    if (Flow.Stage() == TTableStage::TrickDone) {
        if (Flow.Confirmed(me)) return TStep::None;
        return action == actTrickDone ? TStep::Confirm : TStep::None;
    }
    switch (Model()->Phase()) {
    case TDealPhase::Bidding:
        return Model()->Chooser() == me ? TStep::Choose : TStep::None;
    case TDealPhase::LayAway:
        return Model()->Taker() == me ? TStep::LayAway : TStep::None;
    case TDealPhase::Play:
        return Model()->ToMove() == me ? TStep::PlayCard : TStep::None;
    case TDealPhase::Done:
        break;
    }
    return TStep::None;
}

TPlayerView TSeat::View() const {
    if (!HasDeal() || NewDealDue) return {};
    return Model()->ViewFor(Me());
}

std::vector<uint16_t> TSeat::Hand() const {
    if (!HasDeal() || NewDealDue || Me() < 1 || Me() > 3) return {};
    return Model()->Hand(Me());
}

std::vector<uint16_t> TSeat::Talon() const {
    if (!HasDeal() || NewDealDue || Model()->Phase() != TDealPhase::LayAway ||
        Model()->Taker() != Me())
        return {};
    return Model()->Talon();
}

std::vector<uint16_t> TSeat::PlayableCards() const {
    if (!HasDeal() || NewDealDue || Model()->ToMove() != Me()) return {};
    return Model()->LegalCards();
}

bool TSeat::CardsLeft() const {
    return !Hand().empty();
}

TTrickCards TSeat::Table() const {
    if (!HasDeal() || NewDealDue) return {};
    // A finished trick stays on the table until this player's OK.
    if (Flow.Stage() == TTableStage::TrickDone && !Flow.Confirmed(Me()))
        return Model()->Tricks().back().Cards;
    return Model()->Table();
}

void TSeat::UpdateJournal() {
    if (!HasDeal()) return;
    const int me = Me();
    TDealJournal j;
    j.Me = me;
    j.Dealer = Model()->Dealer();
    j.Pool = Model()->PoolAtStart();
    j.PoolLeft = Model()->PoolNow();
    j.Hand = HandOf(Model()->Deck(), me);
    if (Model()->Taker() == me && me != 0) j.Talon = Model()->Talon();
    j.Bids = Model()->Bids();
    j.Taker = Model()->Taker();
    j.Solo = Model()->Solo();
    j.AllPassed = Model()->AllPassed();
    if (Model()->Taker() == me) j.LaidAway = Model()->LaidAway();
    j.Tricks = Model()->Tricks();
    j.TakerPoints = Model()->TakerPoints();
    j.DefenderPoints = Model()->DefenderPoints();
    j.Scored = DealJournal.Scored;
    j.TakerDelta = DealJournal.TakerDelta;
    j.DefenderDelta = DealJournal.DefenderDelta;
    DealJournal = std::move(j);
}

void TSeat::SettleRow() {
    // The flow posts the row at the third OK; this copy owes it to its sheet
    // only when its own OK was counted.
    if (!RowOwed || Flow.Stage() != TTableStage::NewDeal || Flow.Rows().empty()) return;
    const TScoreRow& row = Flow.Rows().back();
    Sheet.Post(row.Taker, row.TakerDelta, row.DefenderDelta);
    DealJournal.Scored = true;
    DealJournal.TakerDelta = row.TakerDelta;
    DealJournal.DefenderDelta = row.DefenderDelta;
    LastScored = DealJournal;
    RowOwed = false;
    Settled = true;
    if (OnScored) OnScored();
}

// -- Commands --------------------------------------------------------------------

bool TSeat::Command(const TMove& move) {
    if (!HasDeal() || NewDealDue || Stopped() || Game.PostingWaits() || !Game.Connected())
        return false;
    const TTableFlow before = Flow;
    if (!Flow.Move(move).empty()) return false;
    try {
        Game.PostStep([&](TGameRecord& rec) { return WriteStep(rec, Flow, move); });
    } catch (...) {
        Flow = before;
        throw;
    }
    UpdateJournal();
    StepNow = StepFor(Last);
    return true;
}

bool TSeat::Dial(TShuffleGenerator& gen) {
    if (Stopped() || Game.PostingWaits() || !Flow.AllowedFor(Me()).Deal) return false;
    TTableFlow dealt = Flow;
    if (!dealt.Deal(Me(), ShuffledDeck(CardSet, gen)).empty()) return false;
    Game.PostStep([&dealt](TGameRecord& rec) { return WriteDeal(rec, dealt); });
    // The seat's flow takes the deal when the record shows it, as the other
    // copies' flows do; until then the file may still show the deal before.
    OwnDeal = std::move(dealt);
    StepNow = TStep::None;
    return true;
}

bool TSeat::Bid(TBid bid) {
    return Command(TMove::MakeBid(Me(), bid));
}

bool TSeat::LayAway(uint16_t first, uint16_t second) {
    return Command(TMove::MakeLayAway(Me(), first, second));
}

bool TSeat::Play(uint16_t card) {
    return Command(TMove::MakeCard(Me(), card));
}

bool TSeat::Confirm() {
    if (!HasDeal() || NewDealDue || Stopped() || !Flow.AllowedFor(Me()).Ok) return false;
    const TTableFlow before = Flow;
    Flow.Ok(Me());
    try {
        if (CardsLeft()) {
            Game.ConfirmTrick();
            StepNow = TStep::None;
            // Three players confirm each trick once: a count above that was
            // written by a copy that confirmed for another.
            if (Game.Record().Confirms > 3 && CheckPeers)
                Fault(0, "more confirmations were counted than there are players");
            return false;
        }
        int32_t takerDelta = 0;
        int32_t defenderDelta = 0;
        StepNow = TStep::None;
        if (!Game.ConfirmScoredGame(takerDelta, defenderDelta)) return false;
        // The row goes onto the sheet when all three have confirmed (the
        // flow posts it then); a copy that posted at its own OK kept a deal
        // that a leave before the third OK took from the others.
        RowOwed = true;
        return true;
    } catch (...) {
        // Not counted: the OK may be given again.
        Flow = before;
        StepNow = TStep::Confirm;
        throw;
    }
}
