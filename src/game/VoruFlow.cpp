// The deal cycle, the bidding, the flow of the tricks and the score. Each
// operation changes Rec and the local copy alike, posts one action and writes
// the whole record under the exclusive lock.

#include "game/Voru.h"

#include "game/RecordCheck.h"
#include "game/StepRecord.h"
#include "platform/ErrorReport.h"
#include "rules/Deal.h"
#include "rules/TableFlow.h"

// -- Posting ------------------------------------------------------------------
//
// Actions are not queued: a copy that has not yet taken up one action when the
// next is posted never hears the first. So a posting waits until every other
// copy that is present has taken up the action before (its entry idle). It
// does not wait inside the operation, where events would flow and a second
// click could land in the middle of it: the operation keeps the record it
// would write, and this copy's own poll writes it once the others are there,
// or once PostWait has passed (a hung copy holds the game only that long).

bool TVoru::Post(TAction action) {
    if (Waiting) return false; // one posting at a time: a second command is no command
    SetActions(action);
    Waiting = TWaitingPost{Rec, TClock::now() + std::chrono::milliseconds(PostWait)};
    try {
        // Not written yet: the poll writes it later, unless the game ended.
        return WriteMove() || Waiting.has_value();
    } catch (const std::exception& e) {
        // The file does not answer for the moment: the posting waits, and
        // the poll writes it once the file answers (or gives up the game
        // past OutageLimit), so the command is not lost.
        if (Waiting && IsOutage(e)) {
            BeginOutage();
            return true;
        }
        // The operation failed as a whole: nothing waits, and the command may
        // be given again.
        Waiting.reset();
        throw;
    }
}

bool TVoru::OthersTookUp(const TGameRecord& now) const {
    for (int n = 1; n <= 3; ++n)
        if (n != Number && now.Actions[n] != actIdle && PlayerPresent(n)) return false;
    return true;
}

bool TVoru::WriteMove() {
    if (!Waiting) return false;
    // Every other copy waits while this one looks and writes.
    TRecordUpdate update(*this);
    // Opened afresh: the handle of the last tick is closed when the file did
    // not answer then, and a file replaced since is not the one to write.
    Store->Open();
    Store->LockExclusive();
    TGameRecord now{};
    Store->Read(now);
    // A file gone back would take the move as the end of the game, or the
    // others as a move out of turn: the posting waits until it is whole again.
    if (RecordIsSound(now) && WentBack(now)) throw EStaleRecord();
    // A move must not bring back a game that is over.
    if (GameHasEnded(now)) {
        Waiting.reset();
        return false;
    }
    if (!OthersTookUp(now) && TClock::now() < Waiting->Until) return false;
    Rec = Waiting->Record;
    CopyToLocal();
    WriteRecord();
    Waiting.reset();
    return true;
}

void TVoru::PostStep(const std::function<TAction(TGameRecord& rec)>& write) {
    if (PostingWaits()) return;
    const TAction action = write(Rec);
    CopyToLocal();
    Post(action);
}

void TVoru::Deal(const TDeck& deck) {
    if (PostingWaits()) return;
    // The record says who deals and what the pool holds; a record that names
    // no dealer gets no deal.
    TTableFlow flow;
    const int dealer = Rec.Dealer;
    flow.Resume(TTableStage::NewDeal, dealer, Rec.Pool);
    if (dealer < 1 || dealer > 3 || !flow.Deal(dealer, deck).empty()) return;
    PostStep([&flow](TGameRecord& rec) { return WriteDeal(rec, flow); });
}

void TVoru::Take(bool solo) {
    if (PostingWaits()) return;
    Rec.Solo = solo ? 1 : 0;
    Known.Active = Number;
    Known.Taker = Number;
    Rec.Active = Known.Active;
    Rec.Taker = Known.Taker;
    Rec.TakerTrick = 0;
    Rec.DefenderTrick = 0;
    Post(actTaken);
}

void TVoru::Pass() {
    if (PostingWaits()) return;
    if (ChooserAfterPass(Number, Known.Dealer) == 0) {
        AllPassed();
        return;
    }
    Known.Active = uint16_t(ChooserAfterPass(Number, Known.Dealer));
    Rec.Active = Known.Active;
    Post(actNextChoice);
}

void TVoru::AllPassed() {
    TTableFlow flow;
    flow.Resume(TTableStage::InDeal, Rec.Dealer, Rec.Pool);
    flow.PassedByAll();
    Known.Dealer = Rec.Dealer = uint16_t(flow.Dealer());
    Known.Pool = Rec.Pool = uint16_t(flow.Pool());
    Known.Leader = Rec.Leader = uint16_t(FirstLeader(Known.Dealer));
    Post(actNewDeal);
}

void TVoru::StartPlay(uint16_t points) {
    if (PostingWaits()) return;
    for (int p = 1; p <= 3; ++p)
        Known.Trick[p] = Rec.Trick[p] = 0;
    Known.TakerPoints = Rec.TakerPoints = points;
    Known.DefenderPoints = Rec.DefenderPoints = 0;
    Known.Trick[0] = Rec.Trick[0] = 0;
    Known.Active = Rec.Active = uint16_t(FirstLeader(Known.Dealer));
    Known.Leader = Rec.Leader = Known.Active;
    Post(actTurn);
}

void TVoru::PlayCard(uint16_t code) {
    if (PostingWaits()) return;
    // The card and the action that announces it reach the file in one write.
    Known.Trick[Known.Active] = Rec.Trick[Known.Active] = code;
    Known.Active = NextPlayer(Known.Active);
    if (Known.Active == Known.Leader) {
        CloseTrick();
        return;
    }
    Rec.Active = Known.Active;
    Post(actTurn);
}

void TVoru::ConfirmTrick() {
    try {
        CountConfirmation(TConfirmation::Trick);
    } catch (const std::exception& e) {
        if (!KeepConfirmation(e, TConfirmation::Trick)) throw;
    }
}

TTableFlow TVoru::FlowAtFinishedTrick(bool last) const {
    TTableFlow flow;
    flow.Resume(TTableStage::InDeal, Known.Dealer, Known.Pool);
    flow.TrickFinished(last);
    return flow;
}

bool TVoru::CountOk(bool last) {
    TTableFlow flow = FlowAtFinishedTrick(last);
    flow.OksCounted(uint16_t(Rec.Confirms + 1));
    Rec.Confirms = uint16_t(flow.OksCounted());
    return flow.Stage() != TTableStage::TrickDone;
}

// One OK counted. All three confirm at about the same time: the count is read
// and written back as one step, so no confirmation is lost. The third goes on
// to the next trick or the next deal. False when the game has ended.
bool TVoru::CountConfirmation(TConfirmation kind, TScore* score) {
    bool confirmedByAll = false;
    {
        TRecordUpdate update(*this);
        ReadRecord();
        if (GameHasEnded(Rec)) return false;
        // Scored from the record this very OK is counted on.
        if (score) ScoreFromRecord(score->Taker, score->Defender);
        confirmedByAll = CountOk(kind == TConfirmation::Game);
        WriteRecord();
    }
    if (confirmedByAll) {
        if (kind == TConfirmation::Game)
            NextDeal();
        else
            NextTrick();
    }
    return true;
}

// An OK given while the file does not answer is not lost: the poll counts it
// once the file answers again (CountWaitingConfirmation), as it writes a
// posting that waited.
bool TVoru::KeepConfirmation(const std::exception& e, TConfirmation kind) {
    if (!IsOutage(e) || WaitingConfirmation != TConfirmation::None) return false;
    WaitingConfirmation = kind;
    BeginOutage();
    return true;
}

void TVoru::CountWaitingConfirmation() {
    const TConfirmation kind = WaitingConfirmation;
    if (kind == TConfirmation::None) return;
    WaitingConfirmation = TConfirmation::None;
    try {
        CountConfirmation(kind);
    } catch (const std::exception& e) {
        if (!KeepConfirmation(e, kind)) throw;
    }
}

void TVoru::NextTrick() {
    // Trick[0] keeps the points of the trick just confirmed; Active and Leader
    // already name its winner, who leads now.
    for (int p = 1; p <= 3; ++p)
        Known.Trick[p] = Rec.Trick[p] = 0;
    Post(actTurn);
}

void TVoru::ConfirmGame(int32_t& takerDelta, int32_t& defenderDelta) {
    ConfirmScoredGame(takerDelta, defenderDelta);
}

bool TVoru::ConfirmScoredGame(int32_t& takerDelta, int32_t& defenderDelta) {
    try {
        TScore score{0, 0};
        const bool counted = CountConfirmation(TConfirmation::Game, &score);
        // An empty record has no game left to score.
        takerDelta = score.Taker;
        defenderDelta = score.Defender;
        return counted;
    } catch (const std::exception& e) {
        // The file does not answer: the deal is scored from the record as
        // the last poll read it (nothing changes it before all three have
        // confirmed), and the OK is counted once the file answers.
        if (!KeepConfirmation(e, TConfirmation::Game)) throw;
        ScoreFromRecord(takerDelta, defenderDelta);
        return true;
    }
}

void TVoru::ScoreFromRecord(int32_t& takerDelta, int32_t& defenderDelta) const {
    // The working value lives here only; the record and the local copy keep
    // the real points.
    const int workingValue =
        WorkingValue(Known.TakerPoints, Rec.TakerTrick != 0, Rec.DefenderTrick != 0);
    ScoreFor(workingValue, Rec.Solo != 0, takerDelta, defenderDelta);
}

void TVoru::NextDeal() {
    // All three have confirmed the deal's last trick.
    TTableFlow flow = FlowAtFinishedTrick(true);
    flow.OksCounted(3);
    Known.Dealer = Rec.Dealer = uint16_t(flow.Dealer());
    for (int p = 1; p <= 3; ++p)
        Known.Trick[p] = Rec.Trick[p] = 0;
    Known.Leader = Rec.Leader = uint16_t(FirstLeader(Known.Dealer));
    Post(actNewDeal);
}
