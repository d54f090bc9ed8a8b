#include "Seat.h"

#include "EarlierState.h"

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
    Deal.reset();
    DealJournal = TDealJournal();
    Last = actIdle;
    StepNow = TStep::None;
    StopReason.clear();
    Confirmed = 0;
    NewDealDue = false;
    PendingRow.reset();
    Settled = false;
    LastScored = TDealJournal();
    EarlierDecks.clear();
}

void TSeat::Leave() {
    Game.Leave();
    if (PendingRow && !Stopped() && Game.Rec.Confirms >= 3) SettleRow();
    PendingRow.reset();
}

// -- Hearing the record ----------------------------------------------------------

bool TSeat::Hear(TAction action) {
    Last = action;
    StepNow = TStep::None;
    Settled = false;
    if (Stopped()) {
        PendingRow.reset();
        return false;
    }
    if (action == actLeft && PendingRow) {
        // The leave keeps the OKs counted: three mean the deal was played
        // out and confirmed by all, so every copy scores it.
        if (Game.Rec.Confirms >= 3)
            SettleRow();
        else
            PendingRow.reset();
    }
    const bool fresh = Follow(action);
    if (Stopped()) return false;
    UpdateJournal();
    StepNow = StepFor(action);
    return fresh;
}

void TSeat::StartDeal(const TDeck& deck) {
    if (Deal) EarlierDecks.push_back(Deal->Deck());
    Deal.emplace(deck, Game.Dealer, Game.Pool);
    DealJournal = TDealJournal();
    Confirmed = 0;
    NewDealDue = false;
}

bool TSeat::Follow(TAction action) {
    switch (action) {
    case actNewDeal:
        if (Deal && !NewDealDue) {
            // A deal nobody took ends here: the passes up to the dealer's.
            if (Deal->Phase() == TDealPhase::Bidding && !FollowBidding(0, false)) return false;
            if (Deal->Phase() != TDealPhase::Done)
                return Fault(Deal->ToMove(), "a new deal began before this one was played out");
            if (Game.Dealer != NextDealer(Deal->Dealer()) || Game.Pool != Deal->PoolNow())
                return Fault(Deal->Dealer(), "the next dealer or the pool do not follow");
            SettleRow();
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
    const TDeck deck = DeckOfRecord(Game.Deck);
    // A record with an empty position, or with no dealer, comes from a
    // damaged file: nothing to follow.
    if (!DeckIsDealt(deck) || Game.Dealer < 1 || Game.Dealer > 3) return false;
    bool fresh = false;
    if (!Deal || Deal->Deck() != deck || (NewDealDue && action == actDealt)) {
        if (Deal && !NewDealDue) {
            // The copy may have missed the new deal's announcement, but never
            // the end of a deal it played: that waited for its own OK.
            if (Deal->Phase() == TDealPhase::Bidding && Game.Dealer == NextDealer(Deal->Dealer()) &&
                Game.Pool == Deal->PoolNow() + 1) {
                if (!FollowBidding(0, false)) return false;
            } else if (Deal->Phase() != TDealPhase::Done) {
                return Fault(Deal->ToMove(), "a new deal was dealt while this one was in play");
            }
            // A new deal means all three confirmed the last one.
            SettleRow();
        }
        if (CheckPeers) {
            const std::string problem = DeckProblem(deck, CardSet);
            if (!problem.empty())
                return Fault(Game.Dealer, "the deal is no deal of the card set: " + problem);
        }
        StartDeal(deck);
        fresh = true;
    }
    switch (action) {
    case actNextChoice:
        FollowBidding(Game.Active, false);
        break;
    case actTaken:
        FollowBidding(Game.Taker, true);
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
    for (int round = 0; round < 3 && Deal->Phase() == TDealPhase::Bidding; ++round) {
        const int chooser = Deal->Chooser();
        if (chooser == until) {
            if (!andTake) return true;
            return ApplyPeer(TMove::MakeBid(chooser, Game.Rec.Solo ? TBid::Solo : TBid::Take));
        }
        // This player's choices are made here, by its own commands.
        if (chooser == me && CheckPeers) return Fault(me, "a pass was written for this player");
        if (!ApplyPeer(TMove::MakeBid(chooser, TBid::Pass))) return false;
    }
    if (andTake) {
        if (Deal->Taker() != until ||
            (Game.Active != until && Deal->Phase() == TDealPhase::LayAway))
            return Fault(Deal->Taker() ? Deal->Taker() : until,
                         "the taker does not follow from the bidding");
        return true;
    }
    if (until != 0 && !(Deal->Phase() == TDealPhase::LayAway && until == Deal->Taker()))
        return Fault(Deal->Dealer(), "the next chooser does not follow from the bidding");
    return true;
}

bool TSeat::FollowPlay(TAction action) {
    if (Deal->Phase() == TDealPhase::Bidding && !FollowBidding(Game.Taker, true)) return false;
    if (Deal->Taker() != Game.Taker || Deal->Solo() != (Game.Rec.Solo != 0))
        return Fault(Deal->Taker(), "the taker or the solo changed during the deal");
    const int me = Me();
    if (Deal->Phase() == TDealPhase::LayAway) {
        // Another seat learns of the lay-away only by its points: the taker's
        // points before the first trick closes.
        int laid = Game.TakerPoints;
        if (action == actTrickDone) {
            const TTrickCards cards{0, Game.Trick[1], Game.Trick[2], Game.Trick[3]};
            laid -= SettleTrick(cards, FirstLeader(Deal->Dealer()), Deal->Taker(), Deal->PoolNow(),
                                Deal->Solo())
                        .TakerGain;
        }
        if (!ApplyPeer(TMove::MakeHiddenLayAway(Deal->Taker(), laid))) return false;
    }
    if (Deal->Phase() == TDealPhase::LayAway) return false;

    const TTrickCards& table = Deal->Table();
    const bool tableEmpty = table == TTrickCards{};
    const std::vector<TSeenTrick>& done = Deal->Tricks();
    const TTrickCards recordTrick{0, Game.Trick[1], Game.Trick[2], Game.Trick[3]};
    // The trick this copy closed itself with its own card, heard back.
    const bool closedHere = tableEmpty && !done.empty() && done.back().Cards == recordTrick &&
                            int(done.size()) > Confirmed;
    if (!closedHere) {
        if (tableEmpty && Confirmed < int(done.size()) && CheckPeers)
            return Fault(me, "the next trick began before this player confirmed the last");
        const int leader = Deal->Leader();
        // While a trick is played the record names its leader; once it is
        // done, its winner.
        if (action == actTurn && Game.Leader != leader && CheckPeers)
            return Fault(Deal->ToMove(), "the trick is led by another player than its winner");
        int p = leader;
        for (int k = 0; k < 3; ++k, p = NextPlayer(uint16_t(p))) {
            const uint16_t written = Game.Trick[p];
            const uint16_t known = Deal->Table()[std::size_t(p)];
            if (known != 0) {
                // This player's own card may still wait to be written.
                if (written != known && !(p == me && written == 0))
                    return Fault(p, "a card on the table was changed");
                continue;
            }
            if (written == 0) {
                for (int q = NextPlayer(uint16_t(p)); q != leader; q = NextPlayer(uint16_t(q)))
                    if (Game.Trick[q] != 0) return Fault(p, "a card was played out of turn");
                break;
            }
            if (p == me && CheckPeers) return Fault(me, "a card was played for this player");
            if (!ApplyPeer(TMove::MakeCard(p, written))) return false;
            if (Deal->Table() == TTrickCards{}) break; // the trick closed
        }
    }
    if (action == actTrickDone) {
        const std::vector<TSeenTrick>& finished = Deal->Tricks();
        if (Deal->Table() != TTrickCards{} || finished.empty() ||
            finished.back().Cards != recordTrick)
            return Fault(Deal->ToMove(), "the trick was closed before all three had played");
        const TSeenTrick& last = finished.back();
        if (Game.Active != last.Winner || Game.Leader != last.Winner ||
            Game.Trick[0] != last.Points)
            return Fault(last.Winner, "the trick's winner or points do not follow from its cards");
        return CheckPointsAndPool();
    }
    if (Deal->Table() == TTrickCards{} && !closedHere) return CheckPointsAndPool();
    return true;
}

bool TSeat::CheckPointsAndPool() {
    if (!CheckPeers) return true;
    if (Game.TakerPoints != Deal->TakerPoints() ||
        Game.SignedDefenderPoints() != Deal->DefenderPoints() || Game.Pool != Deal->PoolNow())
        return Fault(Deal->ToMove() ? Deal->ToMove() : Deal->Taker(),
                     "the points or the pool do not follow from the tricks");
    return true;
}

bool TSeat::ApplyPeer(const TMove& move) {
    const std::string refusal = Deal->Apply(move);
    if (refusal.empty()) return true;
    if (!CheckPeers) return false;
    return Fault(move.Player, refusal);
}

bool TSeat::Fault(int mover, const std::string& reason) {
    if (!CheckPeers) return false;
    QString name = mover >= 1 && mover <= 3 ? Game.NameOf(mover) : QString();
    if (name.isEmpty() && mover >= 1 && mover <= 3) name = QString("player %1").arg(mover);
    const QString where = name.isEmpty() ? QString() : QString(" at %1's move").arg(name);
    StopReason = QString("The game is stopped:%1 the game file shows a step that no honest copy "
                         "could make (%2). Nothing of this deal is scored.")
                     .arg(where, QString::fromStdString(reason));
    Game.StopGame(StopReason);
    return false;
}

// -- A file gone back -------------------------------------------------------------

std::size_t TSeat::MovesInFile() const {
    std::size_t moves = Deal->Moves().size();
    if (moves > 0 && Game.PostingWaits() && Deal->Moves().back().Player == Me()) --moves;
    return moves;
}

bool TSeat::WentBack(const TGameRecord& rec, const TGameRecord& last) const {
    if (!CheckPeers || Stopped() || !Deal) return false;
    const TDeck deck = DeckOfRecord(rec.Deck);
    // A deck this game has left behind: that of an earlier deal, or the one
    // the file held before the first.
    if (deck != Deal->Deck())
        return deck == DeckOfRecord(Game.DeckAtJoin()) ||
               std::find(EarlierDecks.begin(), EarlierDecks.end(), deck) != EarlierDecks.end();
    // The same deck with another dealer: the next deal is due, a later point.
    if (rec.Dealer != Deal->Dealer()) return false;
    return IsEarlierPoint(rec, *Deal, MovesInFile(), last, NewDealDue);
}

// -- What this copy shows ------------------------------------------------------------

TStep TSeat::StepFor(TAction action) const {
    const int me = Me();
    if (action == actNewDeal) return me == Game.Dealer ? TStep::Dial : TStep::None;
    if (!Deal || NewDealDue) return TStep::None;
    if (Confirmed < int(Deal->Tricks().size()))
        return action == actTrickDone ? TStep::Confirm : TStep::None;
    switch (Deal->Phase()) {
    case TDealPhase::Bidding:
        return Deal->Chooser() == me ? TStep::Choose : TStep::None;
    case TDealPhase::LayAway:
        return Deal->Taker() == me ? TStep::LayAway : TStep::None;
    case TDealPhase::Play:
        return Deal->ToMove() == me ? TStep::PlayCard : TStep::None;
    case TDealPhase::Done:
        break;
    }
    return TStep::None;
}

TPlayerView TSeat::View() const {
    if (!Deal || NewDealDue) return {};
    return Deal->ViewFor(Me());
}

std::vector<uint16_t> TSeat::Hand() const {
    if (!Deal || NewDealDue || Me() < 1 || Me() > 3) return {};
    return Deal->Hand(Me());
}

std::vector<uint16_t> TSeat::Talon() const {
    if (!Deal || NewDealDue || Deal->Phase() != TDealPhase::LayAway || Deal->Taker() != Me())
        return {};
    return Deal->Talon();
}

std::vector<uint16_t> TSeat::PlayableCards() const {
    if (!Deal || NewDealDue || Deal->ToMove() != Me()) return {};
    return Deal->LegalCards();
}

bool TSeat::CardsLeft() const {
    return !Hand().empty();
}

TTrickCards TSeat::Table() const {
    if (!Deal || NewDealDue) return {};
    const std::vector<TSeenTrick>& done = Deal->Tricks();
    // A finished trick stays on the table until this player's OK.
    if (!done.empty() && Confirmed < int(done.size())) return done.back().Cards;
    return Deal->Table();
}

void TSeat::UpdateJournal() {
    if (!Deal) return;
    const int me = Me();
    TDealJournal j;
    j.Me = me;
    j.Dealer = Deal->Dealer();
    j.Pool = Deal->PoolAtStart();
    j.PoolLeft = Deal->PoolNow();
    j.Hand = HandOf(Deal->Deck(), me);
    if (Deal->Taker() == me && me != 0) j.Talon = Deal->Talon();
    j.Bids = Deal->Bids();
    j.Taker = Deal->Taker();
    j.Solo = Deal->Solo();
    j.AllPassed = Deal->AllPassed();
    if (Deal->Taker() == me) j.LaidAway = Deal->LaidAway();
    j.Tricks = Deal->Tricks();
    j.TakerPoints = Deal->TakerPoints();
    j.DefenderPoints = Deal->DefenderPoints();
    j.Scored = DealJournal.Scored;
    j.TakerDelta = DealJournal.TakerDelta;
    j.DefenderDelta = DealJournal.DefenderDelta;
    DealJournal = std::move(j);
}

void TSeat::SettleRow() {
    if (!PendingRow) return;
    Sheet.Post(PendingRow->Taker, PendingRow->TakerDelta, PendingRow->DefenderDelta);
    DealJournal.Scored = true;
    DealJournal.TakerDelta = PendingRow->TakerDelta;
    DealJournal.DefenderDelta = PendingRow->DefenderDelta;
    LastScored = DealJournal;
    PendingRow.reset();
    Settled = true;
    if (OnScored) OnScored();
}

// -- Commands --------------------------------------------------------------------

template <typename Op> bool TSeat::Command(const TMove& move, Op op) {
    if (!Deal || NewDealDue || Stopped() || Game.PostingWaits() || !Game.Connected) return false;
    if (!Deal->Refusal(move).empty()) return false;
    const TDeal before = *Deal;
    Deal->Apply(move);
    try {
        op();
    } catch (...) {
        Deal = before;
        throw;
    }
    UpdateJournal();
    StepNow = StepFor(Last);
    return true;
}

bool TSeat::Dial(TShuffleGenerator& gen) {
    if (Stopped() || Game.PostingWaits() || Me() != Game.Dealer) return false;
    const TDeck deck = ShuffledDeck(CardSet, gen);
    for (int i = 1; i <= DeckCards; ++i)
        Game.Deck[i] = deck[std::size_t(i - 1)];
    Game.Deal();
    StepNow = TStep::None;
    return true;
}

bool TSeat::Bid(TBid bid) {
    return Command(TMove::MakeBid(Me(), bid), [&] {
        if (bid == TBid::Pass)
            Game.Pass();
        else
            Game.Take(bid == TBid::Solo);
    });
}

bool TSeat::LayAway(uint16_t first, uint16_t second) {
    const TMove move = TMove::MakeLayAway(Me(), first, second);
    return Command(move, [&] { Game.StartPlay(uint16_t(move.Points)); });
}

bool TSeat::Play(uint16_t card) {
    return Command(TMove::MakeCard(Me(), card), [&] { Game.PlayCard(card); });
}

bool TSeat::Confirm() {
    if (!Deal || NewDealDue || Stopped() || Confirmed >= int(Deal->Tricks().size())) return false;
    ++Confirmed;
    try {
        if (CardsLeft()) {
            Game.ConfirmTrick();
            StepNow = TStep::None;
            // Three players confirm each trick once: a count above that was
            // written by a copy that confirmed for another.
            if (Game.Rec.Confirms > 3 && CheckPeers)
                Fault(0, "more confirmations were counted than there are players");
            return false;
        }
        int32_t takerDelta = 0;
        int32_t defenderDelta = 0;
        StepNow = TStep::None;
        if (!Game.ConfirmScoredGame(takerDelta, defenderDelta)) return false;
        // Taker as ConfirmGame read it: the deal just played. The row goes
        // onto the sheet when all three have confirmed; a copy that posted
        // at its own OK kept a deal that a leave before the third OK took
        // from the others.
        PendingRow = TPendingRow{Game.Taker, takerDelta, defenderDelta};
        return true;
    } catch (...) {
        // Not counted: the OK may be given again.
        --Confirmed;
        StepNow = TStep::Confirm;
        throw;
    }
}
