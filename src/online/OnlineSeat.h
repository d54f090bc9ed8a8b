#pragma once
// TOnlineSeat: the seat a window plays at a table of a game server. It draws
// nothing and decides nothing: it keeps the last state the server sent and
// tells the window when that state has moved on a step, and the window draws
// the seat's state (TSeatState) as it draws the file game's. The state is
// whole, so a window that missed steps, or got its seat back after a lost
// connection, draws the table from it alone.

#include "game/ScoreSheet.h"
#include "online/OnlineState.h"
#include "online/PlayedSeat.h"
#include "online/TableConnection.h"

#include <QObject>
#include <functional>

class TOnlineSeat : public QObject, public TPlayedSeat {
    Q_OBJECT
  public:
    // sheet: the score sheet the window draws; it starts anew here.
    TOnlineSeat(TScoreSheet& sheet, QObject* parent = nullptr);

    TTableConnection* Connection = new TTableConnection(this);

    // The table has moved on a step (stage: the state's), or a player was
    // seated (Joined); newDeal when it brought a hand this seat had not seen.
    std::function<void(TSeatStage stage, bool newDeal)> OnStep;
    // A deal was scored: its row is on the sheet and the journal holds it.
    std::function<void()> OnScored;
    // A player came, went away or came back.
    std::function<void()> OnPlayers;

    const TOnlineState& State() const { return Last; }
    bool HasState() const { return Seen; }
    // The time left of the grace of a seat that is away, as far as this copy
    // can tell (it counts from when it saw the seat go); -1 when not away.
    int AwaySecondsLeft(int player) const;

    // TPlayedSeat
    int Me() const override { return Seen ? Last.Seat : 0; }
    bool Joined() const override { return Seen && Last.Stage != TTableStageSeen::Over; }
    QString NameOf(int player) const override;
    int Active() const override;
    int Dealer() const override { return Last.Dealer; }
    int Taker() const override { return Last.HasView ? Last.View.Taker : 0; }
    int Pool() const override { return Last.Pool; }
    int TakerPoints() const override { return Last.TakerPoints; }
    int DefenderPoints() const override { return Last.DefenderPoints; }
    TSeatStage Stage() const override { return StageOf(Last); }
    TStep Step() const override;
    bool HasDeal() const override { return Last.HasView; }
    TDealPhase Phase() const override;
    TPlayerView View() const override { return Last.View; }
    std::vector<uint16_t> Hand() const override { return Last.View.Hand; }
    std::vector<uint16_t> Talon() const override;
    std::vector<uint16_t> TalonFaces() const override;
    TTrickCards Table() const override;
    std::vector<uint16_t> PlayableCards() const override { return Last.MayPlay; }
    const TDealJournal& Journal() const override { return DealJournal; }
    bool Dial() override;
    bool Bid(TBid bid) override;
    bool LayAway(uint16_t first, uint16_t second) override;
    bool Play(uint16_t card) override;
    bool Confirm() override;
    bool ScoredNow() const override { return Settled; }
    const TDealJournal& ScoredJournal() const override { return LastScored; }
    int FreeSeats() const override;
    void AddComputer(TLevel level, const QString& name) override;

    // Takes up one state frame (the connection hands them here).
    void TakeState(const QJsonObject& frame);
    // A request of this seat the server refused (the connection's OnRefused).
    void NoteRefusal(const QString& request);
    // Says the last step again, so the window draws it anew (after a
    // refused move, whose card or button the window had already changed).
    void Redraw();
    // The same, once the next state has come: after a lost connection, a move
    // sent just before may not have reached the server.
    void RedrawWithNextState() { RedrawDue = true; }

  private:
    void UpdateJournal();
    // The stage a state shows: the table's, and within a deal its step.
    static TSeatStage StageOf(const TOnlineState& s);

    TScoreSheet& Sheet;
    TOnlineState Last;
    bool Seen = false;
    bool RedrawDue = false;
    // addComputer requests sent since the last state.
    int ComputersAsked = 0;
    QString LastKey;
    QString LastNames;
    int ShownDeal = -1;
    // The stage last announced (Joined for a player seated).
    TSeatStage LastStage = TSeatStage::None;
    TDealJournal DealJournal;
    // The last state brought a row; the deal it scored.
    bool Settled = false;
    TDealJournal LastScored;
    // The hand as dealt and the talon as the taker saw it, kept from the
    // states of the deal; a copy that came in later knows what it was shown.
    int JournalDeal = -1;
    std::vector<uint16_t> DealtHand;
    std::vector<uint16_t> SeenTalon;
    // When this copy saw each seat go away (ms since the epoch), 0 when not away.
    std::array<qint64, 4> AwaySince{};
};
