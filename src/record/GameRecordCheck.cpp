/*
 * Replays a recorded game through a fresh table flow and reports the first thing the rules refuse.
 * The replay feeds each deck and move to the flow and stops at the first non-empty refusal text;
 * an empty text means success throughout. The full check then applies the seat that left and
 * compares the rows the flow posted with the recorded ones. The partial replay uses the same path
 * but stops inside a chosen deal and hands the flow to the caller.
 */
#include "record/GameRecordCheck.h"

#include "record/GameRecordText.h"

namespace {

// Words a move for the problem text, such as "seat 2, card 17". A kind outside the enum falls
// through to the seat alone.
std::string Describe(const TRecordMove& move) {
    const std::string seat = "seat " + std::to_string(move.Seat);
    switch (move.Kind) {
    case TRecordMove::Bid:
        return seat + ", bid " + RecordBidName(move.Choice);
    case TRecordMove::LayAway:
        return seat + ", lay-away " + std::to_string(move.First) + " " +
               std::to_string(move.Second);
    case TRecordMove::Card:
        return seat + ", card " + std::to_string(move.First);
    case TRecordMove::Ok:
        return seat + ", OK";
    }
    return seat;
}

// Finds the first code that is no card or comes twice. The code test must come first, since the
// card is then used as an index into seen.
std::string DeckTrouble(const TDeck& deck) {
    std::array<bool, MaxCardCode + 1> seen{};
    for (uint16_t card : deck) {
        if (!IsCardCode(card)) return "the deck holds " + std::to_string(card) + ", no card";
        if (seen[card]) return "the deck holds card " + std::to_string(card) + " twice";
        seen[card] = true;
    }
    return {};
}

// Applies one move to the flow; the refusal, or empty.
std::string ApplyMove(TTableFlow& flow, const TRecordMove& move) {
    // Turned away here, before the seat reaches the flow.
    if (move.Seat < 1 || move.Seat > 3) return "no such seat";
    switch (move.Kind) {
    case TRecordMove::Bid:
        return flow.Move(TMove::MakeBid(move.Seat, move.Choice));
    case TRecordMove::LayAway:
        return flow.Move(TMove::MakeLayAway(move.Seat, move.First, move.Second));
    case TRecordMove::Card:
        return flow.Move(TMove::MakeCard(move.Seat, move.First));
    case TRecordMove::Ok:
        return flow.Ok(move.Seat);
    }
    return "no such move";
}

// Replays deals [0, dealCount) whole and moveCount moves of the next one
// (all of them when moveCount < 0); the problem, or empty.
std::string Replay(const TPlayedGame& game, std::size_t dealCount, int moveCount,
                   TTableFlow& flow) {
    flow.Begin(game.FirstDealer, game.StartPool);
    // The deal at index dealCount is the partial one. With dealCount 2, deals 0 and 1 are replayed
    // whole and deal 2 up to moveCount; with dealCount equal to the number of deals, the size test
    // ends the loop and there is no partial deal.
    for (std::size_t d = 0; d < game.Deals.size() && d <= dealCount; ++d) {
        const TRecordDeal& deal = game.Deals[d];
        const std::string where = "deal " + std::to_string(d + 1);
        if (std::string trouble = DeckTrouble(deal.Deck); !trouble.empty())
            return where + ": " + trouble;
        // The flow must have closed the previous deal, OKs included, before a new deck goes in. So
        // only the last deal replayed can be left unfinished.
        if (flow.Stage() != TTableStage::NewDeal)
            return where + ": the deal before it is not finished (" +
                   (flow.Stage() == TTableStage::TrickDone ? "a trick waits for its OKs"
                                                           : "a move is due") +
                   ")";
        if (deal.Dealer != flow.Dealer())
            return where + ": seat " + std::to_string(deal.Dealer) + " deals where seat " +
                   std::to_string(flow.Dealer()) + " deals next";
        if (std::string refusal = flow.Deal(deal.Dealer, deal.Deck); !refusal.empty())
            return where + ": " + refusal;
        // A moveCount beyond the deal's end is cut to its length: 50 asked of a deal with 40 moves
        // replays 40.
        const std::size_t moves = d < dealCount || moveCount < 0
                                      ? deal.Moves.size()
                                      : std::min(deal.Moves.size(), std::size_t(moveCount));
        for (std::size_t m = 0; m < moves; ++m) {
            const TRecordMove& move = deal.Moves[m];
            if (std::string refusal = ApplyMove(flow, move); !refusal.empty())
                return where + ", move " + std::to_string(m + 1) + " (" + Describe(move) +
                       "): " + refusal;
        }
    }
    return {};
}

} // namespace

// Ok is set only at the very end, so each early return leaves it false with Problem filled. Rows
// and Totals are filled before the rows are compared, so a mismatch still shows what the replay
// gave.
TGameCheck CheckPlayedGame(const TPlayedGame& game) {
    TGameCheck check;
    TTableFlow flow;
    check.Problem = Replay(game, game.Deals.size(), -1, flow);
    if (!check.Problem.empty()) return check;
    check.Deals = int(game.Deals.size());
    // Read before Leave is called below, so it tells where the recorded moves alone left the
    // table.
    check.LastDealUnfinished = !game.Deals.empty() && flow.Stage() != TTableStage::NewDeal;
    for (const TRecordDeal& deal : game.Deals) {
        // A deal passed by all ends with the third pass and nothing else.
        int passes = 0;
        for (const TRecordMove& move : deal.Moves)
            passes += move.Kind == TRecordMove::Bid && move.Choice == TBid::Pass;
        if (passes == 3 && deal.Moves.size() == 3) ++check.PassedDeals;
    }
    if (game.LeftSeat != 0) {
        if (game.LeftSeat < 1 || game.LeftSeat > 3) {
            check.Problem = "the seat that left is no seat";
            return check;
        }
        // Comes before Rows and Total are read, so that whatever leaving does to the score is part
        // of the comparison.
        flow.Leave(game.LeftSeat);
    }
    check.Rows = flow.Rows();
    for (int s = 1; s <= 3; ++s)
        check.Totals[std::size_t(s)] = flow.Total(s);
    if (check.Rows != game.Rows) {
        // Finds the first row that differs. If the record has two rows and the replay posts the
        // same two and a third, i stops at 2 and the text speaks of row 3, with "no row" in the
        // record.
        std::size_t i = 0;
        while (i < check.Rows.size() && i < game.Rows.size() && check.Rows[i] == game.Rows[i])
            ++i;
        check.Problem = "row " + std::to_string(i + 1) + ": the record says " +
                        (i < game.Rows.size() ? "a row" : "no row") + " where the rules post " +
                        (i < check.Rows.size() ? "another" : "none");
        if (i < game.Rows.size() && i < check.Rows.size())
            check.Problem = "row " + std::to_string(i + 1) + ": the record says " +
                            std::to_string(game.Rows[i].TakerDelta) + " for seat " +
                            std::to_string(game.Rows[i].Taker) + " where the rules give " +
                            std::to_string(check.Rows[i].TakerDelta) + " for seat " +
                            std::to_string(check.Rows[i].Taker);
        return check;
    }
    check.Ok = true;
    return check;
}

// Neither the recorded rows nor the seat that left is looked at here. On success problem is
// emptied.
std::optional<TTableFlow> FlowAt(const TPlayedGame& game, int deal, int moves,
                                 std::string& problem) {
    if (deal < 1 || deal > int(game.Deals.size())) {
        problem = "the game has no deal " + std::to_string(deal);
        return std::nullopt;
    }
    TTableFlow flow;
    // Deals count from 1 here and from 0 in Replay. Negative moves are raised to 0, because Replay
    // takes a negative count to mean all moves.
    problem = Replay(game, std::size_t(deal - 1), std::max(moves, 0), flow);
    if (!problem.empty()) return std::nullopt;
    return flow;
}
