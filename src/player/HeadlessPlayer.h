#pragma once
// One headless copy of the game: it reacts to every action of its TVoru
// through the same seat as the window (Seat.h), with a strategy in place of
// the player's clicks, and checks the invariants of every game it plays. The
// strategy sees only its seat's view of the deal model.

#include "ai/Strategy.h"
#include "game/Seat.h"
#include "game/Voru.h"
#include "platform/ExitCodes.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class THeadlessPlayer {
  public:
    // gamesWanted 0: play until the game ends. cardSet: the codes of the card
    // set, already found fit for a deal.
    THeadlessPlayer(std::unique_ptr<TVoru> voru, std::unique_ptr<TStrategy> strategy,
                    std::vector<uint16_t> cardSet, TShuffleGenerator dealGen, int gamesWanted);

    // Called once, with the exit code, when the player is done: 0 after its
    // games, 3 when the game ended because a player left. Called from inside a
    // poll: the receiver ends the run later, outside of it.
    std::function<void(int exitCode)> OnDone;

    // The pause before each bid, lay-away and card, so that a person at the
    // table sees the moves one by one, and DialPauses of them before dealing;
    // 0 (the default) moves at once, inside the poll that asked for the move.
    void SetThinkMs(int ms) { ThinkMs = ms; }

    // Joins a new game, with a new score sheet.
    void Join(const QString& name);
    // Ends the run from outside the game (a failure, a stop): OnDone is
    // called with exitCode unless the player is done already, and no action
    // is answered any more.
    void Stop(int exitCode) { Done(exitCode); }
    // Leaves the game (the destructor of TVoru) unless it has already ended.
    void Leave();

    TVoru* Game() const { return Voru.get(); }
    int Games() const { return GamesPlayed; }
    int Violations() const { return ViolationCount; }
    const TScoreSheet& Sheet() const { return PlayerSeat.Sheet; }
    const TDealJournal& Journal() const { return PlayerSeat.Journal(); }
    const TSeat& Seat() const { return PlayerSeat; }
    // Problems found, one line each, for the report.
    const QStringList& Problems() const { return ProblemLog; }
    // The line printed at the end: games=N scores=T1,T2,T3 violations=V.
    QString Summary() const;

    static constexpr int DialPauses = 3;

  private:
    void OnAction(TAction action);
    // Makes the move the step asks for, at once or after the pause.
    void Move(TStep step);
    void MakeMove(TStep step);
    void Done(int exitCode);
    // The strategy's bid, lay-away or card, checked (CheckedMove.h).
    void Decide(TStep step);
    void Confirm();
    // A deal all three confirmed: checked and counted.
    void CountGame();
    void CheckGame();
    void Violation(const QString& what);

    std::unique_ptr<TVoru> Voru;
    std::unique_ptr<TStrategy> Strategy;
    std::vector<uint16_t> CardSet;
    TShuffleGenerator DealGen;
    const int GamesWanted;
    int ThinkMs = 0;
    // Counts the actions heard: a paused move is made only when no action
    // came after the one that asked for it.
    unsigned long ActionsHeard = 0;

    TSeat PlayerSeat;

    int GamesPlayed = 0;
    bool Finished = false; // played the games wanted; waits for the next deal
    bool Ended = false;    // OnDone has been called
    int ViolationCount = 0;
    QStringList ProblemLog;
};
