#pragma once
// The one state a window draws from: what its seat shows now, wherever the
// game is kept. The window draws the hand, the trick, the last trick, the
// talon, the labels, the buttons and the status from it on every change, so a
// window that missed steps draws what one that saw each of them draws.

#include "game/GameRecord.h"
#include "game/Seat.h"
#include "rules/Deal.h"
#include "rules/SeatView.h"

#include <QString>
#include <array>
#include <cstdint>
#include <vector>

// How far the game a seat shows has come: the stage of the table and, within
// a deal, the step.
enum class TSeatStage {
    None,      // nothing to show yet
    Joined,    // seated; the names are known, no deal yet
    NewDeal,   // the dealer deals next
    Dealt,     // dealt, no bid yet
    Choosing,  // the bidding goes on after a pass
    Taken,     // taken: the taker lays away
    Turn,      // a trick is played
    TrickDone, // a trick is finished and waits for the OKs
    Left       // the game is over: a player left
};

// The stage the shared file announces with each action.
constexpr TSeatStage StageOfAction(TAction action) {
    switch (action) {
    case actJoined:
        return TSeatStage::Joined;
    case actLeft:
        return TSeatStage::Left;
    case actNewDeal:
        return TSeatStage::NewDeal;
    case actDealt:
        return TSeatStage::Dealt;
    case actNextChoice:
        return TSeatStage::Choosing;
    case actTaken:
        return TSeatStage::Taken;
    case actTurn:
        return TSeatStage::Turn;
    case actTrickDone:
        return TSeatStage::TrickDone;
    case actIdle:
        break;
    }
    return TSeatStage::None;
}

struct TSeatState {
    TSeatStage Stage = TSeatStage::None;
    int Me = 0;
    std::array<QString, 4> Names{}; // 1..3
    // The player whose move it is; at a finished trick the trick's winner.
    int Active = 0;
    int Dealer = 0;
    int Taker = 0;
    int Pool = 0;
    int TakerPoints = 0;
    int DefenderPoints = 0;
    TStep Step = TStep::None;
    bool HasDeal = false;
    TDealPhase Phase = TDealPhase::Bidding;
    TPlayerView View;
    std::vector<uint16_t> Hand;
    // The talon to exchange with: the taker's, while it lays away.
    std::vector<uint16_t> Talon;
    // The faces of the talon's two places as far as this copy knows them.
    std::vector<uint16_t> TalonFaces;
    TTrickCards Table{};
    std::vector<uint16_t> Playable;

    QString NameOf(int player) const {
        return player >= 1 && player <= 3 ? Names[std::size_t(player)] : QString();
    }
};
