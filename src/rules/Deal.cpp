/*
 * Runs one deal as a state machine: Bidding, LayAway, Play, Done, with an all-passed deal going
 * from Bidding straight to Done. Apply is the way in for every move: it asks Refusal first, then
 * hands the move to the Apply function of its kind, which changes the state without checking
 * again. CloseTrick settles each full trick and ends the deal after the eighth. A model may be
 * told only the points of the lay-away; the taker's hand then keeps ten cards, some follow-rule
 * checks wait, and CheckHiddenLayAway replays the recorded moves at the last card.
 */
#include "rules/Deal.h"

#include <algorithm>

namespace {

bool Holds(const std::vector<uint16_t>& cards, uint16_t card) {
    return std::find(cards.begin(), cards.end(), card) != cards.end();
}

void Remove(std::vector<uint16_t>& cards, uint16_t card) {
    const auto it = std::find(cards.begin(), cards.end(), card);
    if (it != cards.end()) cards.erase(it);
}

std::string Player(int p) {
    return "player " + std::to_string(p);
}

// Whether two different cards of cards are worth points together.
bool SomePairWorth(const std::vector<uint16_t>& cards, int points) {
    // Starting j after i keeps a card from pairing with itself: 22 points need two aces, not one
    // counted twice.
    for (std::size_t i = 0; i < cards.size(); ++i)
        for (std::size_t j = i + 1; j < cards.size(); ++j)
            if (PointsOf(cards[i]) + PointsOf(cards[j]) == points) return true;
    return false;
}

} // namespace

// Seats are 1 to 3, so index 0 of Hands stays empty. TakerNo, LeaderNo and Active start at 0,
// meaning nobody yet.
TDeal::TDeal(const TDeck& deck, int dealer, int pool)
    : DealtDeck(deck), DealerNo(dealer), StartPool(pool), Pool(pool),
      ChooserNo(FirstChooser(dealer)) {
    for (int p = 1; p <= 3; ++p)
        Hands[std::size_t(p)] = HandOf(deck, p);
}

int TDeal::ToMove() const {
    switch (CurrentPhase) {
    case TDealPhase::Bidding:
        return ChooserNo;
    case TDealPhase::LayAway:
        return TakerNo;
    case TDealPhase::Play:
        return Active;
    case TDealPhase::Done:
        break;
    }
    return 0;
}

std::string TDeal::Refusal(const TMove& move) const {
    if (CurrentPhase == TDealPhase::Done) return "the deal is over";
    // Past this check move.Player is the seat whose turn it is, which CardRefusal relies on when
    // it indexes Hands with it.
    if (move.Player != ToMove())
        return "it is " + Player(ToMove()) + "'s move, not " + Player(move.Player) + "'s";
    switch (move.Kind) {
    case TMove::Bid:
        return BidRefusal(move);
    case TMove::LayAway:
        return LayAwayRefusal(move);
    case TMove::Card:
        return CardRefusal(move);
    }
    return "no such move";
}

std::string TDeal::BidRefusal(const TMove& move) const {
    if (CurrentPhase != TDealPhase::Bidding) return "the bidding is over";
    if (move.Choice != TBid::Pass && move.Choice != TBid::Take && move.Choice != TBid::Solo)
        return "a bid is take, solo or pass";
    return {};
}

std::string TDeal::LayAwayRefusal(const TMove& move) const {
    if (CurrentPhase != TDealPhase::LayAway)
        return CurrentPhase == TDealPhase::Bidding ? "nobody has taken the talon yet"
                                                   : "the two cards have been laid away already";
    // The talon joins the taker's hand only in ApplyLayAway, so the ten cards to choose from are
    // put together here.
    std::vector<uint16_t> ten = Hands[std::size_t(TakerNo)];
    const std::vector<uint16_t> talon = Talon();
    ten.insert(ten.end(), talon.begin(), talon.end());
    // Two zeros mark a lay-away told by points alone. All that can be checked is whether some pair
    // of the ten could be worth that much.
    if (move.First == 0 && move.Second == 0) {
        if (!SomePairWorth(ten, move.Points))
            return "no two cards of the taker's hand and the talon are worth " +
                   std::to_string(move.Points) + " points";
        return {};
    }
    if (move.First == move.Second || !Holds(ten, move.First) || !Holds(ten, move.Second))
        return "the taker lays away two different cards of the hand and the talon";
    return {};
}

std::string TDeal::CardRefusal(const TMove& move) const {
    if (CurrentPhase != TDealPhase::Play)
        return CurrentPhase == TDealPhase::Bidding ? "the bidding is not over"
                                                   : "the taker has not laid away yet";
    const std::vector<uint16_t>& hand = Hands[std::size_t(move.Player)];
    if (!Holds(hand, move.First)) return Player(move.Player) + " does not hold that card";
    // This is 0 while the leader is the one to play, because CloseTrick clears the table.
    const uint16_t led = OnTable[std::size_t(LeaderNo)];
    if (Follows(led, move.First)) return {};
    int following = 0;
    for (uint16_t card : hand)
        if (Follows(led, card)) ++following;
    // A taker whose lay-away this model was not shown may have laid away the
    // cards that would follow; the end of the deal tells (CheckHiddenLayAway).
    const int mayBeLaidAway = move.Player == TakerNo && !LayAwaySeen() ? TalonCards : 0;
    // With a hidden lay-away, three cards that follow mean at least one is still in hand, so the
    // refusal is certain; one or two let the move through for now. Otherwise the allowance is 0
    // and a single such card is enough to refuse.
    if (following > mayBeLaidAway) return Player(move.Player) + " must follow the card led";
    return {};
}

std::string TDeal::Apply(const TMove& move) {
    std::string refusal = Refusal(move);
    if (!refusal.empty()) return refusal;
    if (move.Kind == TMove::Card && !LayAwaySeen() && TakerNo != 0) {
        // The last card shows which two cards the taker laid away: the deal
        // must hold up with them before it is taken as played.
        TDeal next = *this;
        // The card is played on a copy, so a refusal at the end of the deal leaves this model as
        // it was.
        next.ApplyCard(move);
        if (next.CurrentPhase == TDealPhase::Done) {
            refusal = next.CheckHiddenLayAway();
            if (!refusal.empty()) return refusal;
        }
        *this = std::move(next);
        return {};
    }
    switch (move.Kind) {
    case TMove::Bid:
        ApplyBid(move);
        break;
    case TMove::LayAway:
        ApplyLayAway(move);
        break;
    case TMove::Card:
        ApplyCard(move);
        break;
    }
    return {};
}

void TDeal::ApplyBid(const TMove& move) {
    Played.push_back(move);
    BidsMade[std::size_t(ChooserNo)] = move.Choice;
    if (move.Choice == TBid::Pass) {
        // With dealer 3 the turn goes 1, 2, 3, and the pass of 3 gives 0. A take or solo ends the
        // bidding at once, so later seats make no bid.
        ChooserNo = ChooserAfterPass(ChooserNo, DealerNo);
        if (ChooserNo == 0) {
            Pool = PoolAfterAllPassed(Pool);
            CurrentPhase = TDealPhase::Done;
        }
        return;
    }
    TakerNo = move.Player;
    IsSolo = move.Choice == TBid::Solo;
    CurrentPhase = TDealPhase::LayAway;
}

void TDeal::ApplyLayAway(const TMove& move) {
    Played.push_back(move);
    std::vector<uint16_t>& hand = Hands[std::size_t(TakerNo)];
    const std::vector<uint16_t> talon = Talon();
    hand.insert(hand.end(), talon.begin(), talon.end());
    // Known cards bring the hand back from ten to eight. Hidden ones stay in it, so after eight
    // tricks exactly those two are left for CheckHiddenLayAway.
    if (move.First != 0 || move.Second != 0) {
        Remove(hand, move.First);
        Remove(hand, move.Second);
        LaidAwayCards = {move.First, move.Second};
    }
    LaidPoints = move.Points;
    TakerPts = move.Points;
    LeaderNo = Active = FirstLeader(DealerNo);
    CurrentPhase = TDealPhase::Play;
}

void TDeal::ApplyCard(const TMove& move) {
    Played.push_back(move);
    Remove(Hands[std::size_t(Active)], move.First);
    OnTable[std::size_t(Active)] = move.First;
    Active = NextPlayer(uint16_t(Active));
    // The trick is full when the turn comes back to its leader: if 2 leads, then 3 and 1 play and
    // Active is 2 again.
    if (Active == LeaderNo) CloseTrick();
}

void TDeal::CloseTrick() {
    const TTrickSettlement s = SettleTrick(OnTable, LeaderNo, TakerNo, Pool, IsSolo);
    TakerPts += s.TakerGain;
    DefenderPts += s.DefenderGain;
    TakerWon = TakerWon || s.TakerTrick;
    DefenderWon = DefenderWon || s.DefenderTrick;
    if (s.PoolUsed) --Pool;
    // The trick must be recorded before the table is cleared and LeaderNo moves to the winner,
    // since both belong to the record.
    Finished.push_back({LeaderNo, OnTable, s.Winner, s.Points});
    OnTable = {};
    LeaderNo = Active = s.Winner;
    if (Finished.size() == std::size_t(HandCards)) CurrentPhase = TDealPhase::Done;
}

// Expects a finished deal. Suppose the taker held two cards that would follow, played another, and
// later played one of the two: CardRefusal let the first play pass, but the replay refuses it
// because that card was in hand all along.
std::string TDeal::CheckHiddenLayAway() const {
    // The two cards left in the taker's hand are the ones laid away. The
    // deal is played again with them known, so every card of the taker meets
    // the follow rule as it would have been judged with the whole hand.
    const std::vector<uint16_t>& left = Hands[std::size_t(TakerNo)];
    if (left.size() != std::size_t(TalonCards)) return "the taker's cards do not add up";
    if (PointsOf(left[0]) + PointsOf(left[1]) != LaidPoints)
        return Player(TakerNo) + " laid away cards worth other points than were counted";
    TDeal replay(DealtDeck, DealerNo, StartPool);
    for (const TMove& m : Played) {
        const TMove known =
            m.Kind == TMove::LayAway ? TMove::MakeLayAway(m.Player, left[0], left[1]) : m;
        // The replay knows the lay-away, so its Apply takes the ordinary path and does not come
        // back here.
        const std::string refusal = replay.Apply(known);
        if (!refusal.empty()) return refusal;
    }
    return {};
}

std::vector<uint16_t> TDeal::LegalCards() const {
    if (CurrentPhase != TDealPhase::Play) return {};
    // The leading :: picks the free function; without it the name would find this method.
    return ::LegalCards(Hands[std::size_t(Active)], OnTable[std::size_t(LeaderNo)]);
}

TDealResult TDeal::Result() const {
    TDealResult r;
    // An unfinished deal and one passed by all both give Taker 0; AllPassed tells them apart.
    if (CurrentPhase != TDealPhase::Done || TakerNo == 0) return r;
    r.Taker = TakerNo;
    r.Solo = IsSolo;
    r.TakerPoints = TakerPts;
    r.DefenderPoints = DefenderPts;
    r.TakerTrick = TakerWon;
    r.DefenderTrick = DefenderWon;
    r.WorkingValue = WorkingValue(TakerPts, TakerWon, DefenderWon);
    r.Change = ScoreFor(r.WorkingValue, IsSolo);
    return r;
}

int TDeal::ScoreChange(int player) const {
    const TDealResult r = Result();
    if (r.Taker == 0) return 0;
    return player == r.Taker ? r.Change.Taker : r.Change.Defender;
}

// Copies out what one seat may see: its own hand and its own side's points. The talon goes only to
// the taker and only during the lay-away, after which the taker sees the laid-away cards instead.
// Pool is the count at the start of the deal, not the current one.
TPlayerView TDeal::ViewFor(int seat) const {
    TPlayerView view;
    view.Me = seat;
    view.Dealer = DealerNo;
    view.Pool = StartPool;
    view.Bids = BidsMade;
    view.Taker = TakerNo;
    view.Solo = IsSolo;
    view.Hand = Hands[std::size_t(seat)];
    if (seat == TakerNo) {
        if (CurrentPhase == TDealPhase::LayAway)
            view.Talon = Talon();
        else
            view.LaidAway = LaidAwayCards;
    }
    view.Tricks = Finished;
    if (CurrentPhase == TDealPhase::Play) {
        view.Leader = LeaderNo;
        view.CurrentTrick = OnTable;
    }
    if (TakerNo != 0) view.SidePoints = seat == TakerNo ? TakerPts : DefenderPts;
    return view;
}
