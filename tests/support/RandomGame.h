#pragma once
// A game of random legal moves, played through the table's flow as a table
// plays it and kept as a played game: for the tests of the game record and
// of the games a server keeps.

#include "record/PlayedGame.h"
#include "rules/TableFlow.h"

#include <random>

// deals deals from seeded decks, each move a random one of those the flow
// allows, every OK given; leftSeat (0: none) leaves after stopAfterMoves
// moves of the last deal (-1: after the whole deal).
inline TPlayedGame RandomPlayedGame(uint64_t seed, int deals, int leftSeat = 0,
                                    int stopAfterMoves = -1) {
    TPlayedGame game;
    game.Players[1] = {"Ann", ""};
    game.Players[2] = {"Computer 2", "normal"};
    game.Players[3] = {"Bo <b>", ""};
    game.StartedMs = 1800000000000;
    game.EndedMs = game.StartedMs + 600000;
    TShuffleGenerator gen(seed);
    TTableFlow flow;
    flow.Begin();
    for (int d = 0; d < deals; ++d) {
        TRecordDeal deal;
        deal.Dealer = flow.Dealer();
        deal.Deck = ShuffledDeck(gen);
        flow.Deal(deal.Dealer, deal.Deck);
        const bool last = d == deals - 1;
        while (flow.Stage() != TTableStage::NewDeal) {
            if (last && stopAfterMoves >= 0 && int(deal.Moves.size()) >= stopAfterMoves) break;
            TRecordMove move;
            for (int s = 1; s <= 3 && move.Seat == 0; ++s) {
                const TAllowedMoves allowed = flow.AllowedFor(s);
                if (allowed.Ok) {
                    move = {TRecordMove::Ok, s, TBid::None, 0, 0};
                } else if (!allowed.Bids.empty()) {
                    move = {TRecordMove::Bid, s, allowed.Bids[gen() % allowed.Bids.size()], 0, 0};
                } else if (allowed.LayAway) {
                    std::vector<uint16_t> ten = flow.CurrentDeal()->Hand(s);
                    for (uint16_t c : flow.CurrentDeal()->Talon())
                        ten.push_back(c);
                    const std::vector<uint16_t> two = Shuffled(ten, gen);
                    move = {TRecordMove::LayAway, s, TBid::None, two[0], two[1]};
                } else if (!allowed.Cards.empty()) {
                    move = {TRecordMove::Card, s, TBid::None,
                            allowed.Cards[gen() % allowed.Cards.size()], 0};
                }
            }
            if (move.Seat == 0) break;
            switch (move.Kind) {
            case TRecordMove::Ok:
                flow.Ok(move.Seat);
                break;
            case TRecordMove::Bid:
                flow.Move(TMove::MakeBid(move.Seat, move.Choice));
                break;
            case TRecordMove::LayAway:
                flow.Move(TMove::MakeLayAway(move.Seat, move.First, move.Second));
                break;
            case TRecordMove::Card:
                flow.Move(TMove::MakeCard(move.Seat, move.First));
                break;
            }
            deal.Moves.push_back(move);
        }
        game.Deals.push_back(deal);
    }
    if (leftSeat) {
        game.LeftSeat = leftSeat;
        flow.Leave(leftSeat);
    }
    game.Rows = flow.Rows();
    return game;
}
