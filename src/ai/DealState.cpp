/*
 * Carries one deal through bidding, lay-away and play, and shows each player a view of it. Each
 * Apply method throws std::logic_error when its phase is not the current one, and moves the phase
 * on once its step is complete. Hands and tricks are indexed by player number 1 to 3; 0 stands for
 * nobody. PlayDeal drives it all, passing each strategy's answer back until the deal is done.
 */
#include "DealState.h"

#include <algorithm>
#include <stdexcept>

namespace {

bool Remove(std::vector<uint16_t>& cards, uint16_t card) {
    const auto it = std::find(cards.begin(), cards.end(), card);
    if (it == cards.end()) return false;
    cards.erase(it);
    return true;
}

} // namespace

TDealState::TDealState(const TDeck& deck, int dealer, int pool)
    : DealtDeck(deck), DealerNo(dealer), PoolAtStart(pool), Pool(pool),
      Chooser(NextPlayer(uint16_t(dealer))) {
    // With hands of 8, player 2 would get deck positions 8 to 15; what is left after three hands
    // is the talon.
    for (int p = 1; p <= 3; ++p)
        Hands[p].assign(deck.begin() + HandCards * (p - 1), deck.begin() + HandCards * p);
    Talon.assign(deck.begin() + 3 * HandCards, deck.end());
}

int TDealState::ToMove() const {
    switch (CurrentPhase) {
    case TDealPhase::Bidding:
        return Chooser;
    case TDealPhase::LayAway:
        return TakerNo;
    case TDealPhase::Play:
        return Active;
    case TDealPhase::Done:
        break;
    }
    return 0;
}

void TDealState::ApplyBid(TBid bid) {
    if (CurrentPhase != TDealPhase::Bidding) throw std::logic_error("no bidding now");
    if (bid != TBid::Pass && bid != TBid::Take && bid != TBid::Solo)
        throw std::logic_error("a bid is Pass, Take or Solo");
    Bids[Chooser] = bid;
    if (bid == TBid::Pass) {
        // The dealer chooses last: the dealer's pass is the third.
        if (Chooser == DealerNo) {
            // Nobody plays, so TakerNo stays 0 and ScoreChange gives 0 to everyone.
            ++Pool;
            CurrentPhase = TDealPhase::Done;
        } else {
            Chooser = NextPlayer(uint16_t(Chooser));
        }
        return;
    }
    // The first bid that is not a pass ends the bidding; players after this one are not asked.
    TakerNo = Chooser;
    IsSolo = bid == TBid::Solo;
    CurrentPhase = TDealPhase::LayAway;
}

void TDealState::ApplyLayAway(uint16_t first, uint16_t second) {
    if (CurrentPhase != TDealPhase::LayAway) throw std::logic_error("no lay-away now");
    // Works on a copy, so a refused pair leaves the hand as it was.
    std::vector<uint16_t> cards = Hands[TakerNo];
    cards.insert(cards.end(), Talon.begin(), Talon.end());
    if (first == second || !Remove(cards, first) || !Remove(cards, second))
        throw std::logic_error("lay-away: two different cards of hand and talon");
    Hands[TakerNo] = cards;
    LaidAway = {first, second};
    // The laid-away cards count for the taker from the start, before any trick.
    TakerPts = PointsOf(first) + PointsOf(second);
    // The player after the dealer leads the first trick, whoever took.
    Leader = Active = NextPlayer(uint16_t(DealerNo));
    CurrentPhase = TDealPhase::Play;
}

void TDealState::ApplyCard(uint16_t card) {
    if (CurrentPhase != TDealPhase::Play) throw std::logic_error("no card play now");
    std::vector<uint16_t>& hand = Hands[Active];
    // Trick[Leader] is the led card. When the leader itself is to play, that slot is still empty
    // because CloseTrick cleared the trick. The check comes before any change, so a refused card
    // leaves the deal untouched.
    if (!IsLegalCard(hand, Trick[Leader], card)) throw std::logic_error("card may not be played");
    Remove(hand, card);
    Trick[Active] = card;
    Active = NextPlayer(uint16_t(Active));
    // The turn coming back to the leader means all three have played.
    if (Active == Leader) CloseTrick();
}

void TDealState::CloseTrick() {
    const TTrickSettlement s = SettleTrick(Trick, Leader, TakerNo, Pool, IsSolo);
    TakerPts += s.TakerGain;
    DefenderPts += s.DefenderGain;
    TakerTrick = TakerTrick || s.TakerTrick;
    DefenderTrick = DefenderTrick || s.DefenderTrick;
    if (s.PoolUsed) --Pool;
    // Stored before Trick and Leader are overwritten for the next trick.
    Finished.push_back({Leader, Trick, s.Winner, s.Points});
    Trick = {};
    Leader = Active = s.Winner;
    // After a whole trick the three hands are equally long, so one of them tells for all.
    if (Hands[1].empty()) CurrentPhase = TDealPhase::Done;
}

int TDealState::ScoreChange(int player) const {
    if (CurrentPhase != TDealPhase::Done || TakerNo == 0) return 0;
    const TScoreChange change = ScoreFor(WorkingValue(TakerPts, TakerTrick, DefenderTrick), IsSolo);
    // Each of the two defenders gets the full Defender change, not a half of it.
    return player == TakerNo ? change.Taker : change.Defender;
}

// Gives only what this player may know: its own hand, and for the taker the talon while laying
// away and its two laid-away cards afterwards. Pool is the value at the start of the deal, even
// after tricks have used some of it. SidePoints stays unset until there is a taker.
TPlayerView TDealState::ViewFor(int player) const {
    TPlayerView view;
    view.Me = player;
    view.Dealer = DealerNo;
    view.Pool = PoolAtStart;
    view.Bids = Bids;
    view.Taker = TakerNo;
    view.Solo = IsSolo;
    view.Hand = Hands[player];
    if (player == TakerNo) {
        if (CurrentPhase == TDealPhase::LayAway)
            view.Talon = Talon;
        else
            view.LaidAway = LaidAway;
    }
    view.Tricks = Finished;
    if (CurrentPhase == TDealPhase::Play) {
        view.Leader = Leader;
        view.CurrentTrick = Trick;
    }
    if (TakerNo != 0) view.SidePoints = player == TakerNo ? TakerPts : DefenderPts;
    return view;
}

// Strategies are indexed by player number, so slots 1 to 3 must be filled and slot 0 is not read.
// An answer the deal refuses leaves here as the exception of the Apply method.
void PlayDeal(TDealState& deal, const std::array<TStrategy*, 4>& strategies) {
    while (deal.Phase() != TDealPhase::Done) {
        const int p = deal.ToMove();
        TStrategy& strategy = *strategies[p];
        const TPlayerView view = deal.ViewFor(p);
        switch (deal.Phase()) {
        case TDealPhase::Bidding:
            deal.ApplyBid(strategy.Bid(view));
            break;
        case TDealPhase::LayAway: {
            const auto [first, second] = strategy.LayAway(view);
            deal.ApplyLayAway(first, second);
            break;
        }
        case TDealPhase::Play:
            deal.ApplyCard(strategy.ChooseCard(view));
            break;
        case TDealPhase::Done:
            break;
        }
    }
}
