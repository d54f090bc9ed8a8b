/*
 * Turns a deal of the rules model into a game record holding that one deal. Moves are copied in
 * order, the OKs of a table are put in between, and the score row comes from the deal's own
 * result.
 */
#include "record/DealRecord.h"

TPlayedGame PlayedGameOfDeal(const TDeal& deal, const std::array<TGamePlayer, 4>& players) {
    TPlayedGame game;
    game.Players = players;
    game.FirstDealer = deal.Dealer();
    game.StartPool = deal.PoolAtStart();
    TRecordDeal kept;
    kept.Dealer = deal.Dealer();
    kept.Deck = deal.Deck();
    // Counts cards only, not bids or the lay-away: cards 3, 6, 9 and so on are each followed by
    // OKs of seats 1, 2 and 3.
    int cards = 0;
    for (const TMove& move : deal.Moves()) {
        switch (move.Kind) {
        case TMove::Bid:
            kept.Moves.push_back({TRecordMove::Bid, move.Player, move.Choice, 0, 0});
            break;
        case TMove::LayAway:
            kept.Moves.push_back(
                {TRecordMove::LayAway, move.Player, TBid::None, move.First, move.Second});
            break;
        case TMove::Card:
            kept.Moves.push_back({TRecordMove::Card, move.Player, TBid::None, move.First, 0});
            // At a table every seat confirms each trick; the third OK of the
            // last one posts the row.
            if (++cards % 3 == 0)
                for (int s = 1; s <= 3; ++s)
                    kept.Moves.push_back({TRecordMove::Ok, s, TBid::None, 0, 0});
            break;
        }
    }
    game.Deals.push_back(kept);
    // A deal that is not done, or that all passed, leaves Rows empty.
    if (deal.Phase() == TDealPhase::Done && !deal.AllPassed()) {
        const TDealResult result = deal.Result();
        game.Rows.push_back({result.Taker, result.Change.Taker, result.Change.Defender});
    }
    return game;
}
