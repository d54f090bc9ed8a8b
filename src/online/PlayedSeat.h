#pragma once
// TPlayedSeat: the seat a window plays, wherever its game is kept. The game
// of the shared file (TFileSeat, on the game component and its TSeat) and a
// table of a game server (TOnlineSeat, on the state the server sends) both
// answer the same questions and take the same commands, so the window draws
// and reacts alike to either and never asks which one it plays.

#include "ai/Strategy.h"
#include "game/DealJournal.h"
#include "game/Seat.h"
#include "online/SeatState.h"
#include "rules/Deal.h"

#include <QString>
#include <cstdint>
#include <vector>

class TPlayedSeat {
  public:
    virtual ~TPlayedSeat() = default;

    // This player's number (1..3), 0 while not seated.
    virtual int Me() const = 0;
    virtual bool Joined() const = 0;
    virtual QString NameOf(int player) const = 0;
    // The player whose move it is; at a finished trick the trick's winner.
    virtual int Active() const = 0;
    virtual int Dealer() const = 0;
    virtual int Taker() const = 0;
    virtual int Pool() const = 0;
    virtual int TakerPoints() const = 0;
    virtual int DefenderPoints() const = 0;

    // How far the game shown has come.
    virtual TSeatStage Stage() const = 0;
    // What is due from this player now.
    virtual TStep Step() const = 0;
    virtual bool HasDeal() const = 0;
    virtual TDealPhase Phase() const = 0;
    virtual TPlayerView View() const = 0;
    virtual std::vector<uint16_t> Hand() const = 0;
    // The talon to exchange with: the taker's, while it lays away.
    virtual std::vector<uint16_t> Talon() const = 0;
    // The faces of the talon's two places as far as this copy knows them
    // (empty when it does not): they show only to the taker.
    virtual std::vector<uint16_t> TalonFaces() const = 0;
    virtual TTrickCards Table() const = 0;
    virtual std::vector<uint16_t> PlayableCards() const = 0;
    virtual const TDealJournal& Journal() const = 0;

    // The commands: false (and nothing sent) when this is not the move due.
    virtual bool Dial() = 0;
    virtual bool Bid(TBid bid) = 0;
    virtual bool LayAway(uint16_t first, uint16_t second) = 0;
    virtual bool Play(uint16_t card) = 0;
    // The OK of a finished trick; true when it was given. The deal's row
    // comes when all three have confirmed (ScoredNow).
    virtual bool Confirm() = 0;
    // The last step settled a deal: its row is on the sheet, and
    // ScoredJournal holds the deal.
    virtual bool ScoredNow() const = 0;
    virtual const TDealJournal& ScoredJournal() const = 0;

    // Seats of this game nobody holds or is about to take.
    virtual int FreeSeats() const = 0;
    // Seats a computer player of level in the next free seat.
    virtual void AddComputer(TLevel level, const QString& name) = 0;

    // All that the window draws, as the seat shows it now.
    TSeatState SeatState() const {
        TSeatState s;
        s.Stage = Stage();
        s.Me = Me();
        for (int p = 1; p <= 3; ++p)
            s.Names[std::size_t(p)] = NameOf(p);
        s.Active = Active();
        s.Dealer = Dealer();
        s.Taker = Taker();
        s.Pool = Pool();
        s.TakerPoints = TakerPoints();
        s.DefenderPoints = DefenderPoints();
        s.Step = Step();
        s.HasDeal = HasDeal();
        s.Phase = Phase();
        s.View = View();
        s.Hand = Hand();
        s.Talon = Talon();
        s.TalonFaces = TalonFaces();
        s.Table = Table();
        s.Playable = PlayableCards();
        return s;
    }
};
