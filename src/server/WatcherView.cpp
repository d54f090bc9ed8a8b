#include "server/WatcherView.h"

TPlayerView WatcherView(const TDeal& deal) {
    // Seat 1's view less what is seat 1's own: the rest is the same for every seat.
    TPlayerView view = deal.ViewFor(1);
    view.Me = 0;
    view.Hand.clear();
    view.Talon.clear();
    view.LaidAway.clear();
    view.SidePoints = 0;
    return view;
}

std::vector<std::vector<uint16_t>> DealtHandsShown(const TTable& table) {
    const TDeal* deal = table.Deal();
    const TTableStage stage = table.Stage();
    // Scored: the deal is done and its row posted (the last trick's OKs are in).
    if (!deal || deal->Phase() != TDealPhase::Done ||
        (stage != TTableStage::NewDeal && stage != TTableStage::Over))
        return {};
    std::vector<std::vector<uint16_t>> hands;
    for (int p = 1; p <= 3; ++p)
        hands.push_back(HandOf(deal->Deck(), p));
    return hands;
}
