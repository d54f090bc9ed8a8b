#pragma once
// TFileSeat: the seat a window plays in the game of the shared file, as the
// game component (TVoru) and this copy's TSeat know it. It reads them as they
// stand at every question, so nothing of the file game changes by going
// through it.

#include "online/PlayedSeat.h"
#include "platform/Random.h"

class TComputerPlayers;

class TFileSeat : public TPlayedSeat {
  public:
    TFileSeat(TVoru& voru, TSeat& seat, TShuffleGenerator& dealGen, TComputerPlayers*& computers)
        : Voru(voru), Seat(seat), DealGen(dealGen), Computers(computers) {}

    int Me() const override { return Voru.MyNumber(); }
    // A posted leave ends the game for this copy, which is about to forget it.
    bool Joined() const override {
        return Voru.Connected() && Voru.MyNumber() != 0 && !LeaveWasPosted(Voru.Record());
    }
    QString NameOf(int player) const override { return Voru.NameOf(player); }
    int Active() const override { return Voru.Active(); }
    int Dealer() const override { return Voru.Dealer(); }
    int Taker() const override { return Voru.Taker(); }
    int Pool() const override { return Voru.Pool(); }
    int TakerPoints() const override { return Voru.TakerPoints(); }
    int DefenderPoints() const override { return Voru.SignedDefenderPoints(); }
    // Where the seat's flow and deal stand, whatever action announced it.
    TSeatStage Stage() const override;
    TStep Step() const override { return Seat.Step(); }
    bool HasDeal() const override { return Seat.HasDeal(); }
    TDealPhase Phase() const override {
        return Seat.Model() ? Seat.Model()->Phase() : TDealPhase::Bidding;
    }
    TPlayerView View() const override { return Seat.View(); }
    std::vector<uint16_t> Hand() const override { return Seat.Hand(); }
    std::vector<uint16_t> Talon() const override { return Seat.Talon(); }
    // Every copy holds the deck: the faces are there, shown to the taker alone.
    std::vector<uint16_t> TalonFaces() const override {
        return Seat.Model() ? Seat.Model()->Talon() : std::vector<uint16_t>();
    }
    TTrickCards Table() const override { return Seat.Table(); }
    std::vector<uint16_t> PlayableCards() const override { return Seat.PlayableCards(); }
    const TDealJournal& Journal() const override { return Seat.Journal(); }
    bool Dial() override { return Seat.Dial(DealGen); }
    bool Bid(TBid bid) override { return Seat.Bid(bid); }
    bool LayAway(uint16_t first, uint16_t second) override { return Seat.LayAway(first, second); }
    bool Play(uint16_t card) override { return Seat.Play(card); }
    bool Confirm() override { return Seat.Confirm(); }
    bool ScoredNow() const override { return Seat.ScoredNow(); }
    const TDealJournal& ScoredJournal() const override { return Seat.ScoredJournal(); }
    int FreeSeats() const override;
    void AddComputer(TLevel level, const QString& name) override;

  private:
    TVoru& Voru;
    TSeat& Seat;
    TShuffleGenerator& DealGen;
    TComputerPlayers*& Computers;
};
