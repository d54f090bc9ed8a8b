#pragma once
// One headless copy of the game: it reacts to every action of its TVoru the
// way a window does, with a strategy in place of the player's clicks, keeps a
// score sheet and checks the invariants of every game it plays.

#include "ScoreSheet.h"
#include "Strategy.h"
#include "Voru.h"

#include <QString>
#include <array>
#include <functional>
#include <memory>
#include <random>
#include <vector>

class THeadlessPlayer {
  public:
    // gamesWanted 0: play until the game ends. cardSet: the codes of the card
    // set, already found fit for a deal.
    THeadlessPlayer(std::unique_ptr<TVoru> voru, std::unique_ptr<TStrategy> strategy,
                    std::vector<int> cardSet, std::mt19937 dealGen, int gamesWanted);

    // Called once, with the exit code, when the player is done: 0 after its
    // games, 3 when the game ended because a player left. Called from inside a
    // poll: the receiver ends the run later, outside of it.
    std::function<void(int exitCode)> OnDone;

    void Join(const QString& name) { Voru->Join(name); }
    // Ends the run from outside the game (a failure, a stop): OnDone is
    // called with exitCode unless the player is done already, and no action
    // is answered any more.
    void Stop(int exitCode) { Done(exitCode); }
    bool IsFinished() const { return Finished; }
    // Leaves the game (the destructor of TVoru) unless it has already ended.
    void Leave() { Voru.reset(); }

    TVoru* Game() const { return Voru.get(); }
    int Games() const { return GamesPlayed; }
    int Violations() const { return ViolationCount; }
    const TScoreSheet& Sheet() const { return Scores; }
    // Problems found, one line each, for the report.
    const QStringList& Problems() const { return ProblemLog; }
    // The line printed at the end: games=N scores=T1,T2,T3 violations=V.
    QString Summary() const;

  private:
    void OnAction(TAction action);
    void Done(int exitCode);
    void NewDeal();
    void Choose();
    void LayAway();
    void Turn();
    void TrickDone();
    void TakeHandIfNew(bool force);
    void CheckGame(int32_t takerDelta, int32_t defenderDelta);
    void Violation(const QString& what);

    std::unique_ptr<TVoru> Voru;
    std::unique_ptr<TStrategy> Strategy;
    std::vector<int> CardSet;
    std::mt19937 DealGen;
    const int GamesWanted;

    std::vector<uint16_t> Hand;          // the cards still in the hand
    std::array<uint16_t, 26> HandDeck{}; // the deal the hand was taken from
    bool NeedNewHand = true;             // the next deal is a new one
    uint16_t PoolAtDeal = 0;
    int CardsPlayed = 0;     // in this deal
    int TricksConfirmed = 0; // in this deal

    int GamesPlayed = 0;
    bool Finished = false; // played the games wanted; waits for the next deal
    bool Ended = false;    // OnDone has been called
    int ViolationCount = 0;
    QStringList ProblemLog;
    TScoreSheet Scores;
};
