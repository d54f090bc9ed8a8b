/*
 * Turns the state frames of a game server into the seat a window shows, and the window's moves
 * into requests to that server. TakeState is the one way in: it compares the new state with Last,
 * replaces Last whole, brings journal and score sheet up to date, and only then calls OnPlayers,
 * OnStep and OnScored, so the callbacks read settled data. The moves are checked against what Last
 * allows and then sent; they leave Last as it is, and the table changes with the next frame.
 */
#include "online/OnlineSeat.h"

#include "server/ViewJson.h"

#include <QDateTime>
#include <QJsonArray>
#include <algorithm>

namespace {
bool Holds(const std::vector<uint16_t>& cards, uint16_t card) {
    return std::find(cards.begin(), cards.end(), card) != cards.end();
}
} // namespace

TOnlineSeat::TOnlineSeat(TScoreSheet& sheet, QObject* parent) : QObject(parent), Sheet(sheet) {
    // Emptied because TakeState posts only the rows from Sheet.Games() on: rows left from another
    // game would hide as many of this one's. The sheet belongs to the caller and must outlive the
    // seat.
    Sheet = TScoreSheet();
    Connection->OnState = [this](const QJsonObject& frame) { TakeState(frame); };
}

QString TOnlineSeat::NameOf(int player) const {
    if (player < 1 || player > 3 || !Seen) return QString();
    return Last.Players[std::size_t(player)].Name;
}

int TOnlineSeat::AwaySecondsLeft(int player) const {
    if (player < 1 || player > 3 || !Last.Players[std::size_t(player)].Away) return -1;
    const int grace = Connection->GraceMs();
    if (grace <= 0) return -1;
    const qint64 gone = QDateTime::currentMSecsSinceEpoch() - AwaySince[std::size_t(player)];
    // Rounded up: with a grace of 60000 ms and 59500 ms gone, (500 + 999) / 1000 gives 1, so 0
    // shows only when the grace has run out.
    return int(std::max<qint64>(0, (grace - gone + 999) / 1000));
}

int TOnlineSeat::Active() const {
    switch (Last.Stage) {
    case TTableStageSeen::TrickDone:
        return Last.View.Tricks.empty() ? 0 : Last.View.Tricks.back().Winner;
    case TTableStageSeen::Over:
        return Last.Left;
    case TTableStageSeen::NewDeal:
        return Last.Dealer;
    default:
        return Last.ToMove;
    }
}

TStep TOnlineSeat::Step() const {
    if (Last.MayDeal) return TStep::Dial;
    if (!Last.MayBid.empty()) return TStep::Choose;
    if (Last.MayLayAway) return TStep::LayAway;
    if (!Last.MayPlay.empty()) return TStep::PlayCard;
    if (Last.MayConfirm) return TStep::Confirm;
    return TStep::None;
}

TDealPhase TOnlineSeat::Phase() const {
    if (Last.Phase == "layAway") return TDealPhase::LayAway;
    if (Last.Phase == "play") return TDealPhase::Play;
    if (Last.Phase == "done") return TDealPhase::Done;
    // Any other phase text counts as bidding.
    return TDealPhase::Bidding;
}

std::vector<uint16_t> TOnlineSeat::Talon() const {
    return Last.MayLayAway ? Last.View.Talon : std::vector<uint16_t>();
}

// Unlike Talon, not tied to this player's right to lay away; once the view shows no talon, the
// laid-away cards stand in for it.
std::vector<uint16_t> TOnlineSeat::TalonFaces() const {
    if (!Last.View.Talon.empty()) return Last.View.Talon;
    return Last.View.LaidAway;
}

TTrickCards TOnlineSeat::Table() const {
    // A finished trick lies on the table until every OK.
    if (Last.Stage == TTableStageSeen::TrickDone && !Last.View.Tricks.empty())
        return Last.View.Tricks.back().Cards;
    return Last.View.CurrentTrick;
}

// As with the moves below, false for a move that Last does not allow means that nothing was sent.
// True means only that the request went out: the server may still refuse it.
bool TOnlineSeat::Dial() {
    if (!Last.MayDeal) return false;
    Connection->Send({{"type", "deal"}});
    return true;
}

bool TOnlineSeat::Bid(TBid bid) {
    if (std::find(Last.MayBid.begin(), Last.MayBid.end(), bid) == Last.MayBid.end()) return false;
    Connection->Send({{"type", "bid"}, {"bid", BidName(bid)}});
    return true;
}

bool TOnlineSeat::LayAway(uint16_t first, uint16_t second) {
    // The same card given twice would pass both searches below.
    if (!Last.MayLayAway || first == second) return false;
    std::vector<uint16_t> ten = Last.View.Hand;
    ten.insert(ten.end(), Last.View.Talon.begin(), Last.View.Talon.end());
    if (!Holds(ten, first) || !Holds(ten, second)) return false;
    Connection->Send({{"type", "layAway"}, {"cards", QJsonArray{first, second}}});
    return true;
}

bool TOnlineSeat::Play(uint16_t card) {
    if (!Holds(Last.MayPlay, card)) return false;
    Connection->Send({{"type", "play"}, {"card", card}});
    return true;
}

bool TOnlineSeat::Confirm() {
    if (!Last.MayConfirm) return false;
    Connection->Send({{"type", "ok"}});
    // The row comes when all three have confirmed (OnScored).
    return false;
}

int TOnlineSeat::FreeSeats() const {
    if (!Seen || Last.Stage != TTableStageSeen::Waiting) return 0;
    // Starts below zero by the computers still on their way: with one seat taken and one computer
    // asked for, -1 + 2 leaves 1 seat to offer.
    int free = -ComputersAsked;
    for (int p = 1; p <= 3; ++p)
        free += !Last.Players[std::size_t(p)].Taken;
    return std::max(0, free);
}

void TOnlineSeat::AddComputer(TLevel level, const QString& name) {
    Connection->Send({{"type", "addComputer"}, {"level", LevelName(level)}, {"name", name}});
    // Its seat is taken from now on, as far as this window offers seats.
    ++ComputersAsked;
}

TSeatStage TOnlineSeat::StageOf(const TOnlineState& s) {
    switch (s.Stage) {
    case TTableStageSeen::Waiting:
        return TSeatStage::Joined;
    case TTableStageSeen::NewDeal:
        return TSeatStage::NewDeal;
    case TTableStageSeen::TrickDone:
        return TSeatStage::TrickDone;
    case TTableStageSeen::Over:
        return TSeatStage::Left;
    case TTableStageSeen::InDeal:
        break;
    }
    if (s.Phase == "layAway") return TSeatStage::Taken;
    if (s.Phase == "play") return TSeatStage::Turn;
    // Still in the bidding: the first bid of any player moves the stage from Dealt to Choosing.
    for (int p = 1; p <= 3; ++p)
        if (s.View.Bids[std::size_t(p)] != TBid::None) return TSeatStage::Choosing;
    return TSeatStage::Dealt;
}

// Builds the journal anew from each state with a view. Only the dealt hand, the talon seen and the
// score are carried from one state of a deal to the next, because a later view need not show them
// any more.
void TOnlineSeat::UpdateJournal() {
    const TPlayerView& v = Last.View;
    if (!Last.HasView) return;
    if (JournalDeal != Last.DealNumber) {
        JournalDeal = Last.DealNumber;
        DealtHand.clear();
        SeenTalon.clear();
        // Cleared so that the score fields copied further down do not bring the last deal's result
        // into this one.
        DealJournal = TDealJournal();
    }
    // Taken once, and only during the bidding: later the hand has changed through the lay-away and
    // the cards played.
    if (DealtHand.empty() && Last.Phase == "bidding") DealtHand = v.Hand;
    if (!v.Talon.empty()) SeenTalon = v.Talon;
    TDealJournal j;
    j.Me = v.Me;
    j.Dealer = v.Dealer;
    j.Pool = v.Pool;
    j.Hand = DealtHand;
    if (j.Hand.empty()) {
        // Come in after the bidding: the hand now, the cards this player has
        // played, and for the taker its lay-away without the talon it took.
        j.Hand = v.Hand;
        for (const TSeenTrick& t : v.Tricks)
            j.Hand.push_back(t.Cards[std::size_t(v.Me)]);
        if (v.CurrentTrick[std::size_t(v.Me)] != 0)
            j.Hand.push_back(v.CurrentTrick[std::size_t(v.Me)]);
        j.Hand.insert(j.Hand.end(), v.LaidAway.begin(), v.LaidAway.end());
        // A taker who came in during the lay-away has seen the talon. With 5 cards in hand, 2
        // played in tricks, 1 on the table and 2 laid away it counts 10 here, and taking out the
        // talon's 2 leaves the 8 it was dealt.
        for (uint16_t c : SeenTalon)
            if (const auto it = std::find(j.Hand.begin(), j.Hand.end(), c); it != j.Hand.end())
                j.Hand.erase(it);
    }
    j.Talon = v.Me == v.Taker ? SeenTalon : std::vector<uint16_t>();
    j.Bids = v.Bids;
    j.Taker = v.Taker;
    j.Solo = v.Solo;
    j.AllPassed = Last.AllPassed;
    j.LaidAway = v.LaidAway;
    j.Tricks = v.Tricks;
    j.TakerPoints = Last.TakerPoints;
    j.DefenderPoints = Last.DefenderPoints;
    // TakeState writes the score into DealJournal after this method has run, so it must be copied
    // over or the next state of the same deal would lose it.
    j.Scored = DealJournal.Scored;
    j.TakerDelta = DealJournal.TakerDelta;
    j.DefenderDelta = DealJournal.DefenderDelta;
    DealJournal = j;
}

void TOnlineSeat::TakeState(const QJsonObject& frame) {
    TOnlineState s;
    // A frame that cannot be read is dropped whole, and the last good state stays.
    if (!ReadOnlineState(frame, s)) return;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // Each computer asked for is seated (one more seat taken) or refused.
    int takenBefore = 0, takenNow = 0;
    for (int p = 1; p <= 3; ++p) {
        takenBefore += Seen && Last.Players[std::size_t(p)].Taken;
        takenNow += s.Players[std::size_t(p)].Taken;
    }
    // With 2 computers asked for and the taken seats going from 1 to 2, 1 request stays open. A
    // seat given up counts as no change.
    ComputersAsked = std::max(0, ComputersAsked - std::max(0, takenNow - takenBefore));
    bool playersChanged = !Seen;
    for (int p = 1; p <= 3; ++p) {
        const bool away = s.Players[std::size_t(p)].Away;
        // Set only at the first state that shows the seat away, so further states do not start its
        // grace again.
        if (away && AwaySince[std::size_t(p)] == 0) AwaySince[std::size_t(p)] = now;
        if (!away) AwaySince[std::size_t(p)] = 0;
        if (Seen && (away != Last.Players[std::size_t(p)].Away ||
                     s.Players[std::size_t(p)].Name != Last.Players[std::size_t(p)].Name))
            playersChanged = true;
    }
    // The comparisons with the former state end here, and s must not be read after the move.
    Last = std::move(s);
    Seen = true;
    UpdateJournal();

    // The sheet holds every row the table has posted.
    bool scored = false;
    Settled = false;
    // Rows already on the sheet are skipped: with 3 games posted and 5 rows in the state, rows 3
    // and 4 are added, counted from 0.
    for (std::size_t n = std::size_t(Sheet.Games()); n < Last.Rows.size(); ++n) {
        const TOnlineRow& row = Last.Rows[n];
        Sheet.Post(uint16_t(row.Taker), row.TakerDelta, row.DefenderDelta);
        scored = true;
    }
    // Comes after UpdateJournal, which replaces DealJournal, and before OnScored. LastScored keeps
    // the copy once the next deal has cleared the journal.
    if (scored && Last.HasView && Last.View.Taker != 0 && !Last.AllPassed) {
        const TOnlineRow& row = Last.Rows.back();
        DealJournal.Scored = true;
        DealJournal.TakerDelta = row.TakerDelta;
        DealJournal.DefenderDelta = row.DefenderDelta;
        LastScored = DealJournal;
    }
    Settled = scored;
    if (playersChanged && OnPlayers) OnPlayers();

    QString names;
    for (int p = 1; p <= 3; ++p)
        names += Last.Players[std::size_t(p)].Name + '\n';
    const TSeatStage stage = StageOf(Last);
    // A joining player is announced as the file announces each join.
    if (names != LastNames && stage != TSeatStage::Left) {
        LastNames = names;
        LastStage = TSeatStage::Joined;
        if (OnStep) OnStep(TSeatStage::Joined, false);
    }
    // A copy seated again after a lost connection draws the rows it missed;
    // the result notice is for a deal it saw end.
    if (scored && !LastKey.isEmpty() && OnScored) OnScored();
    const QString key = Last.StepKey();
    if (key == LastKey && RedrawDue) {
        RedrawDue = false;
        Redraw();
        return;
    }
    // The key has changed, or no redraw was asked for: a new step is drawn by OnStep below in any
    // case, so the wish is spent.
    RedrawDue = false;
    if (key == LastKey || stage == TSeatStage::Joined) {
        LastKey = key;
        return;
    }
    LastKey = key;
    // ShownDeal starts at -1 and deal numbers at 0 or more, so the first hand seen always counts
    // as new. It is marked before OnStep, so each deal is announced as new once.
    const bool newDeal =
        Last.HasView && Last.Stage != TTableStageSeen::NewDeal && Last.DealNumber != ShownDeal;
    if (newDeal) ShownDeal = Last.DealNumber;
    LastStage = stage;
    if (OnStep) OnStep(stage, newDeal);
}

void TOnlineSeat::NoteRefusal(const QString& request) {
    if (request == "addComputer") ComputersAsked = std::max(0, ComputersAsked - 1);
}

void TOnlineSeat::Redraw() {
    // A finished trick this player has confirmed already is shown as it is:
    // its OK is not offered again.
    if (LastStage == TSeatStage::TrickDone && !Last.MayConfirm) return;
    // None and Joined have no step of play to draw again; newDeal is false because the hand was
    // announced before.
    if (Seen && LastStage != TSeatStage::None && LastStage != TSeatStage::Joined && OnStep)
        OnStep(LastStage, false);
}
