#pragma once
// A state frame of the game server read into the words of the game: the
// table's stage, the players, the score rows, the moves this seat may make
// and the seat's view of the deal. A frame that does not read is refused as
// a whole, so a client never draws half of one.

#include "game/DealJournal.h"
#include "rules/SeatView.h"

#include <QJsonObject>
#include <QString>
#include <array>
#include <vector>

enum class TTableStageSeen { Waiting, NewDeal, InDeal, TrickDone, Over };

struct TOnlinePlayer {
    bool Taken = false;
    QString Name;
    bool Computer = false;
    bool Away = false;
    bool Confirmed = false;
    int Total = 0;
};

struct TOnlineRow {
    int Taker = 0;
    int TakerDelta = 0;
    int DefenderDelta = 0;
};

struct TOnlineState {
    QString Table;
    int Seat = 0;
    TTableStageSeen Stage = TTableStageSeen::Waiting;
    QString Phase; // none, bidding, layAway, play, done
    int Dealer = 0;
    int Pool = 0;
    int DealNumber = 0;
    int ToMove = 0;
    int Left = 0;
    std::array<TOnlinePlayer, 4> Players{}; // 1..3
    std::vector<TOnlineRow> Rows;
    // What this seat may send now.
    bool MayDeal = false;
    std::vector<TBid> MayBid;
    bool MayLayAway = false;
    std::vector<uint16_t> MayPlay;
    bool MayConfirm = false;
    // The view of the deal in play or the last one; HasView false before the first.
    bool HasView = false;
    TPlayerView View;
    int TakerPoints = 0;
    int DefenderPoints = 0;
    bool AllPassed = false;

    // What changes with every step at the table and with nothing else.
    QString StepKey() const;
};

// Reads a frame of type "state"; false when it is not one that reads.
bool ReadOnlineState(const QJsonObject& frame, TOnlineState& state);
