// The deal cycle, the bidding, the flow of the tricks and the score. Each
// operation changes Rec and the local copy alike, posts one action and writes
// the whole record under the exclusive lock.

#include "Voru.h"

namespace {
// A player has left: the record was emptied and actLeft posted.
bool GameHasEnded(const TGameRecord& rec) {
    if (rec.Players < 3) return true;
    for (int n = 1; n <= 3; ++n)
        if (rec.Actions[n] == actLeft) return true;
    return false;
}
} // namespace

bool TVoru::WriteMove() {
    // Every other copy waits while this one looks and writes.
    TRecordUpdate update(*this);
    // Opened afresh: the handle of the last tick is closed when the file did
    // not answer then, and a file replaced since is not the one to write.
    File.Open();
    File.LockExclusive();
    TGameRecord now{};
    File.Seek(0);
    File.Read(&now);
    if (GameHasEnded(now)) return false;
    WriteRecord();
    return true;
}

void TVoru::Deal() {
    for (int i = 1; i <= DeckCards; ++i)
        Rec.Deck[i] = Deck[i];
    SetActions(actDealt);
    WriteMove();
}

void TVoru::Take(bool solo) {
    Rec.Solo = solo ? 1 : 0;
    Active = MyNumber;
    Taker = MyNumber;
    Rec.Active = Active;
    Rec.Taker = Taker;
    Rec.TakerTrick = 0;
    Rec.DefenderTrick = 0;
    SetActions(actTaken);
    WriteMove();
}

void TVoru::Pass() {
    // The dealer chooses last, so the dealer's pass is always the third.
    if (MyNumber == Dealer) {
        AllPassed();
        return;
    }
    Active = NextPlayer(MyNumber);
    Rec.Active = Active;
    SetActions(actNextChoice);
    WriteMove();
}

void TVoru::AllPassed() {
    Rec.Pool += 1;
    Rec.Dealer = NextPlayer(Rec.Dealer);
    Dealer = Rec.Dealer;
    Leader = NextPlayer(Dealer);
    Rec.Leader = Leader;
    Pool = Rec.Pool;
    SetActions(actNewDeal);
    WriteMove();
}

void TVoru::StartPlay(uint16_t points) {
    for (int p = 1; p <= 3; ++p)
        Trick[p] = Rec.Trick[p] = 0;
    TakerPoints = Rec.TakerPoints = points;
    DefenderPoints = Rec.DefenderPoints = 0;
    Trick[0] = Rec.Trick[0] = 0;
    // The player after the dealer leads the first trick, whoever took.
    Active = Rec.Active = NextPlayer(Dealer);
    Leader = Rec.Leader = Active;
    SetActions(actTurn);
    WriteMove();
}

void TVoru::PlayCard(uint16_t code) {
    // The card reaches the file before any action announces it.
    Trick[Active] = Rec.Trick[Active] = code;
    if (!WriteMove()) return;
    Active = NextPlayer(Active);
    if (Active == Leader) {
        CloseTrick();
        return;
    }
    Rec.Active = Active;
    SetActions(actTurn);
    WriteMove();
}

void TVoru::ConfirmTrick() {
    {
        // All three confirm at about the same time: the count is read and
        // written back as one step, so no confirmation is lost.
        TRecordUpdate update(*this);
        ReadRecord();
        if (GameHasEnded(Rec)) return;
        Rec.Confirms += 1;
        WriteRecord();
    }
    if (Rec.Confirms >= 3) NextTrick();
}

void TVoru::NextTrick() {
    // Trick[0] keeps the points of the trick just confirmed; Active and Leader
    // already name its winner, who leads now.
    for (int p = 1; p <= 3; ++p)
        Trick[p] = Rec.Trick[p] = 0;
    SetActions(actTurn);
    WriteMove();
}

void TVoru::ConfirmGame(int32_t& takerDelta, int32_t& defenderDelta) {
    {
        TRecordUpdate update(*this);
        ReadRecord();
        if (GameHasEnded(Rec)) {
            // The record is empty: there is no game left to score.
            takerDelta = defenderDelta = 0;
            return;
        }
        // The working value lives here only; the record and the local copy
        // keep the real points.
        const int workingValue =
            WorkingValue(TakerPoints, Rec.TakerTrick != 0, Rec.DefenderTrick != 0);
        ScoreFor(workingValue, Rec.Solo != 0, takerDelta, defenderDelta);
        Rec.Confirms += 1;
        WriteRecord();
    }
    if (Rec.Confirms >= 3) NextDeal();
}

void TVoru::NextDeal() {
    Dealer = Rec.Dealer = NextPlayer(Dealer);
    for (int p = 1; p <= 3; ++p)
        Trick[p] = Rec.Trick[p] = 0;
    Leader = Rec.Leader = NextPlayer(Dealer);
    SetActions(actNewDeal);
    WriteMove();
}
