/*
 * Copies what one seat may know from the game and its journal into a fresh view for the strategy.
 * Fields that do not apply yet keep the defaults of TPlayerView.
 */
#include "ViewBuilder.h"

#include "Voru.h"

namespace {
TBid BidOf(TJournalBid bid) {
    switch (bid) {
    case TJournalBid::Pass:
        return TBid::Pass;
    case TJournalBid::Take:
        return TBid::Take;
    case TJournalBid::Solo:
        return TBid::Solo;
    case TJournalBid::None:
        break;
    }
    return TBid::None;
}
} // namespace

TPlayerView BuildPlayerView(const TVoru& voru, const TDealJournal& journal) {
    TPlayerView view;
    view.Me = voru.MyNumber;
    view.Dealer = journal.Dealer;
    view.Pool = journal.Pool;
    for (int p = 1; p <= 3; ++p)
        view.Bids[p] = BidOf(journal.Bids[p]);
    view.Taker = journal.Taker;
    view.Solo = journal.Solo;

    // The trick on the table, once play has begun.
    const bool playing = journal.Taker != 0 && voru.Leader >= 1 && voru.Leader <= 3;
    // Index 0 is a filler, since players count from 1. Outside play the trick is empty, and
    // HandNow gets that same trick.
    const TTrickCards table =
        playing ? TTrickCards{0, voru.Trick[1], voru.Trick[2], voru.Trick[3]} : TTrickCards{};
    view.Hand = journal.HandNow(table);
    // The talon only in the taker's hands, between taking and laying away.
    if (journal.Taker == view.Me && journal.LaidAway.empty()) view.Talon = journal.Talon;
    view.LaidAway = journal.LaidAway;

    for (const TJournalTrick& trick : journal.Tricks)
        view.Tricks.push_back({trick.Leader, trick.Cards, trick.Winner, trick.Points});
    if (playing) {
        view.Leader = voru.Leader;
        view.CurrentTrick = table;
    }
    // The taker gets the taker's points and the others the defenders'. While Taker is 0, a player
    // numbered 1 to 3 gets the defenders' value.
    view.SidePoints =
        view.Me == journal.Taker ? int(voru.TakerPoints) : voru.SignedDefenderPoints();
    return view;
}
