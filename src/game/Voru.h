#pragma once
// TVoru: one copy's part in the game kept in the shared file "Voru.rec".
// It joins the copy as player 1, 2 or 3, polls the file, raises OnAction for
// every action posted to its player, and writes the steps of the game into
// the record: what follows between deals (the next dealer, the pool, the OKs
// of a trick) it asks the table flow (TableFlow.h), and a copy's own moves
// come from its seat's flow (PostStep). QtCore only: the window, the
// headless player and the tests all use it.

#include "game/FileRecordStore.h"
#include "game/GameRecord.h"
#include "platform/Exceptions.h"
#include "rules/Score.h"
#include "rules/TableFlow.h"
#include "rules/Trick.h"

#include <QObject>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QTimer;

// The component's own error; raised with "To many player" only.
class TVoruError : public Exception {
  public:
    using Exception::Exception;
};

class TVoru;
using TOnAction = std::function<void(QObject* sender, TAction action)>;

// The card tables by the names the game uses, indexed by card code 1..52
// (the rules library holds them; these are its views as the game's arrays).
extern const TArray<bool, 1, 52> TrumpSet; // true for the 14 trump codes
extern const TArray<uint16_t, 1, 52> CardStrength;
extern const TArray<uint16_t, 1, 52> CardPoints;

class TVoru : public QObject {
    Q_OBJECT
  public:
    // ===== The component as the game defines it ================================

    explicit TVoru(QObject* owner = nullptr);
    ~TVoru() override; // leaves the game when joined

    // The game file joined ("Voru.rec" in GameDir); empty before Join.
    const QString& FileName() const { return GamePath; }
    // The record as this copy holds it: as last read or written, or as an
    // operation of this copy is about to write it.
    const TGameRecord& Record() const { return Rec; }
    // The poll: a single-shot timer that each tick starts anew.
    QTimer* Timer() const { return PollTimer; }
    TOnAction OnAction;

    // The record's game fields as this copy last took them up (a read that
    // fails leaves them as they were).
    uint16_t MyNumber() const { return Number; }
    const TArray<TPlayerName, 1, 3>& Names() const { return Known.Names; }
    bool Connected() const { return Joined; }
    uint16_t Active() const { return Known.Active; }
    uint16_t Dealer() const { return Known.Dealer; }
    const TArray<uint16_t, 1, DeckCards>& Deck() const { return Known.Deck; }
    uint16_t Pool() const { return Known.Pool; }
    const TArray<uint16_t, 0, 3>& Trick() const { return Known.Trick; }
    uint16_t Taker() const { return Known.Taker; }
    uint16_t TakerPoints() const { return Known.TakerPoints; }
    uint16_t DefenderPoints() const { return Known.DefenderPoints; }
    uint16_t Leader() const { return Known.Leader; }

    // Record and file.
    void ClearRecord();
    // Re-opens the file and reads the record into Rec and the local copy. A
    // record that fails RecordIsSound raises EBrokenRecord and changes
    // neither. Outside a TRecordUpdate the read holds a shared lock.
    void ReadRecord();
    // Writes Rec under an exclusive lock (the one a TRecordUpdate's read took,
    // or a new one), then closes and re-opens the file, which releases it.
    void WriteRecord();

    // Joining, polling, actions.
    void Join(const QString& name);
    // Leaves the game now, as the destructor does: empties the record (the
    // OKs counted stay) and posts actLeft, unless the game has ended.
    void Leave();
    void SetActions(TAction action);
    void TimerTick();
    // Waits, events flowing, until every copy has taken up its action, the
    // game is gone, or PostWait has passed; a file that does not answer for
    // a moment is asked again.
    void WaitForAll();

    // Card rules.
    void CloseTrick();

    // Deal cycle, bidding, trick flow, scoring. An operation that posts an
    // action does nothing while a posting of this copy still waits (Post).
    // A copy with a seat (TSeat) posts its player's deal, bids, lay-away and
    // cards through PostStep, from the seat's flow, and its OKs through
    // ConfirmTrick and ConfirmScoredGame.
    // Deals deck as the record's dealer.
    void Deal(const TDeck& deck);
    void Take(bool solo);
    void Pass();
    void AllPassed();
    void StartPlay(uint16_t points);
    void PlayCard(uint16_t code);
    void ConfirmTrick();
    void NextTrick();
    void ConfirmGame(int32_t& takerDelta, int32_t& defenderDelta);
    void NextDeal();

    // ===== Our additions ========================================================

    // Makes the reads and the write of one operation a single step for the
    // other copies: while an instance lives, ReadRecord takes an exclusive
    // lock on the record and keeps it until WriteRecord's close lets it go, so
    // no copy writes between this copy's read and its write. Leaving the scope
    // by any path, an exception included, releases a lock still held.
    //     TRecordUpdate update(*this);
    //     ReadRecord(); ... change Rec ...; WriteRecord();
    class TRecordUpdate {
      public:
        explicit TRecordUpdate(TVoru& voru);
        ~TRecordUpdate();
        TRecordUpdate(const TRecordUpdate&) = delete;
        TRecordUpdate& operator=(const TRecordUpdate&) = delete;

      private:
        TVoru& Voru;
    };

    // ConfirmGame that tells whether there was a game to score: false (and
    // 0/0) when a leave emptied the record before this OK; no row is due then.
    bool ConfirmScoredGame(int32_t& takerDelta, int32_t& defenderDelta);
    // A step of this copy's player that the seat's flow has worked out
    // (TSeat, StepRecord.h): write fills the fields of the deal in Rec and
    // names the action, which is posted as each operation above posts its
    // own. No rule is applied here; nothing happens while a posting waits.
    void PostStep(const std::function<TAction(TGameRecord& rec)>& write);
    // An OK given during an outage that waits to be counted.
    bool ConfirmationWaits() const { return WaitingConfirmation != TConfirmation::None; }

    // The folder of the game file; defaults to the executable's directory.
    QString GameDir;
    // The poll interval in ms (100 in play; tests set it lower).
    int PollInterval = 100;
    // While the file does not answer, the poll asks again at this slower pace.
    int RetryInterval = 1000;
    // The pause between two rounds of WaitForAll, in ms; events flow meanwhile.
    int WaitPause = 10;
    // The longest a posting waits for the other copies to take up the action
    // before it (see Post), in ms.
    int PostWait = 2000;
    // Whether a posting of this copy waits to be written.
    bool PostingWaits() const { return Waiting.has_value(); }

    // Presence. While joined, a copy holds a shared lock on one byte of its
    // own behind the record, which the system drops when the process ends in
    // any way. A joined copy looks at the others' bytes every PresenceInterval
    // ms (at its first tick after that); when a player named in the record has
    // lost its lock, it writes the leave on that player's behalf.
    static constexpr off_t PresenceByte(int player) {
        return TFileRecordStore::PresenceByte(player);
    }
    int PresenceInterval = 800;
    // After the file was replaced (removed and made again) every copy moves
    // its lock to the new file at its next look; a copy that has just moved
    // its own judges nobody for this long, so the others have time to follow.
    int PresenceGrace = 3000;

    // Outages and the end of a game that cannot go on.
    //
    // A file that does not answer for a while (a lock held too long, the
    // folder gone for a moment, a network share that hiccups) keeps the seat:
    // the poll asks again every RetryInterval ms, a posting waits meanwhile,
    // and only after OutageLimit ms does the copy give up and leave.
    int OutageLimit = 30000;
    // The longest wait for the record lock, in ms, before a step fails.
    int LockWait = 2000;
    // How long Join waits for the earlier holder of the seat it would take
    // to hear that its game has ended (see Join), in ms.
    int SeatWait = 5000;
    // Called with a plain line when an outage begins ("The game file does not
    // answer; retrying..."), and with an empty string when it is over; also
    // with the reason when a game is stopped. Empty: no handler.
    std::function<void(const QString& status)> OnStatus;
    bool InOutage() const { return OutageSince.has_value(); }
    // A file that goes back to an earlier state of the game (a share that
    // serves stale data) is an outage too: such a record raises EStaleRecord,
    // so it is never written back or acted on. This copy tells a record of
    // the filling game with fewer players than it has seen; the check given
    // here (the seat's, which knows the deal) tells the rest. It is asked
    // about every sound record of the running game, with `last`, the record
    // this copy last read or wrote.
    using TEarlierCheck = std::function<bool(const TGameRecord& rec, const TGameRecord& last)>;
    void SetEarlierCheck(TEarlierCheck check) { EarlierCheck = std::move(check); }
    // The deck the record held when this copy joined: every record of its
    // game before the first deal holds it.
    const TArray<uint16_t, 1, DeckCards>& DeckAtJoin() const { return JoinDeck; }
    // Ends this copy's part in its game: reports why, writes the leave as a
    // leaving copy does when the record still holds this game, forgets the
    // number and raises actLeft, so the front-end goes back to the not-joined
    // state and New game may follow. No-op when not joined.
    void StopGame(const QString& why);

    // A name as it is shown: the first Length characters, one byte each.
    static QString NameText(const TPlayerName& name);
    QString NameOf(int player) const {
        return player >= 1 && player <= 3 ? NameText(Known.Names[player]) : QString();
    }
    // DefenderPoints as a number of points: the 16-bit field read as signed.
    int SignedDefenderPoints() const { return int16_t(Known.DefenderPoints); }

    // ===== For tests and measurements ===========================================

    // Ticks run so far; lets a test wait for the poll instead of sleeping.
    unsigned long Ticks() const { return TickCount; }
    // Looks that judged the other players; lets a test wait for them.
    unsigned long PresenceChecks() const { return PresenceLooks; }
    // Writes of the record (every WriteRecord), so a test can tell that a
    // copy wrote nothing.
    unsigned long Writes() const { return WriteCount; }
    // The copy dies. It drops its files, and with them its locks, and stops
    // polling, without writing anything, as a killed process does.
    void Abandon();
    // Keeps the record in another store than the game file (before Join):
    // tests play several copies on one TMemoryRecordStore.
    void UseStore(std::unique_ptr<TRecordStore> store);
    // A test seam: this copy holds rec as player `player`, as if it had just
    // read it (nothing is read or written), so a test can set up a moment of
    // a game that no file needs to hold, or make a move as another player.
    void HoldForTest(const TGameRecord& rec, uint16_t player);

  private:
    using TClock = std::chrono::steady_clock;

    QString GamePath;
    TGameRecord Rec;
    TGameRecord Known; // the fields read through Names() .. Leader()
    QTimer* PollTimer = nullptr;
    uint16_t Number = 0;
    bool Joined = false;
    unsigned long TickCount = 0;
    unsigned long PresenceLooks = 0;
    unsigned long WriteCount = 0;

    // The record, its locks and the presence of the players: the game file
    // unless a test gave another store.
    std::unique_ptr<TRecordStore> Store = std::make_unique<TFileRecordStore>();

    friend class TRecordUpdate;
    int UpdateDepth = 0;     // live TRecordUpdate scopes
    QString TickFailure;     // the message of the failure the poll last reported
    unsigned long Joins = 0; // successful Joins so far

    // A posting kept until the other copies have taken up the action before.
    struct TWaitingPost {
        TGameRecord Record; // as the operation left Rec, its action set
        TClock::time_point Until;
    };
    std::optional<TWaitingPost> Waiting;
    enum class TConfirmation { None, Trick, Game };
    TConfirmation WaitingConfirmation = TConfirmation::None;
    struct TScore {
        int32_t Taker, Defender;
    };
    // score, when given, gets the deal's score as the record holds it.
    bool CountConfirmation(TConfirmation kind, TScore* score = nullptr);
    bool KeepConfirmation(const std::exception& e, TConfirmation kind);
    void CountWaitingConfirmation();
    // The table's flow where the record stands once a trick is finished
    // (the deal's last when last): the record holds no deal model.
    TTableFlow FlowAtFinishedTrick(bool last) const;
    // This copy's OK counted onto the record's; true when it was the third.
    bool CountOk(bool last);
    void ScoreFromRecord(int32_t& takerDelta, int32_t& defenderDelta) const;
    // Sets the action and writes Rec when the others are ready, or keeps it
    // for the poll to write; false when a posting waits already.
    bool Post(TAction action);
    // Writes the waiting posting when it is due; drops it when the game has
    // ended. True when written.
    bool WriteMove();
    bool OthersTookUp(const TGameRecord& now) const;

    void ReadFromFile(bool exclusive);
    bool ReadSoundRecord();
    void CopyToLocal();
    // What one poll found: nothing to do, an action taken up, a record that
    // no longer holds this copy's game, or a game that cannot go on (why).
    enum class TPollResult { Nothing, Action, LostGame, DeadEnd };
    TPollResult PollOnce(TAction& action, QString& why);
    void ReportTickFailure(const std::exception& e, int& next);
    bool GameGone() const;
    bool AllIdle() const;
    void PostFirstDeal();
    void WaitForAll(TClock::time_point until);
    void Forget();
    // Drops what waits to be written: a posting, an OK.
    void DropWaiting();
    // Stops polling, drops what waits, closes the file and lets the
    // presence lock go; the number and the outage stay.
    void LetGo() noexcept;
    void PauseWithEvents(int ms);
    // Writes the leave unless the file holds another game (or this one ended
    // already): a copy that missed its game's end never writes into the next.
    void WriteLeaveIfMine();
    // Writes seat's leave over Rec, the OKs counted in found (the record the
    // leave finds) kept.
    void PostLeave(int seat, const TGameRecord& found);
    // One attempt to join; 0 when joined, else the seat that is not yet free.
    int TryJoin(const QString& name);

    TEarlierCheck EarlierCheck;
    // The record as this copy last read or wrote it, and its deck at Join.
    TGameRecord LastSeen{};
    TArray<uint16_t, 1, DeckCards> JoinDeck{};
    // Whether a sound record is an earlier state of this copy's game.
    bool WentBack(const TGameRecord& rec) const;

    // When the current outage began; empty while the file answers.
    std::optional<TClock::time_point> OutageSince;
    // Whether a failure is one a short wait may cure (a lock held, the file
    // or its folder gone for a moment) rather than a refusal to be told.
    static bool IsOutage(const std::exception& e);
    void BeginOutage();
    void OutageOver();
    // StopGame, with or without writing the leave.
    void EndGame(const QString& why, bool writeLeave);
    // Handles a failed tick; false when the copy gave up its game.
    bool TickFailed(const std::exception& e, int& next);
    // The name this copy joined with, as the record holds it.
    TPlayerName OwnName{};
    // The record holds no game of this copy's any more (see PollOnce).
    bool LostGame(const TGameRecord& rec) const;
    // Leaves quietly: this copy's game is not in the file any more.
    void LeaveLostGame();
    void RaiseLeft();

    TClock::time_point LastPresenceCheck{};
    TClock::time_point GraceUntil{};
    // Whether some other open of the file holds player n's presence lock.
    bool PlayerPresent(int player) const;
    void TakePresence();
    void DropPresence() noexcept;
    bool NobodyPresent(int players) const;
    bool PlaysIn(const TGameRecord& rec) const;
    int FirstAbsent(const TGameRecord& rec) const;
    bool PresenceFollowsFile(TClock::time_point now);
    void CheckPresenceWhenDue();
    void CheckPresence(TClock::time_point now);
};

// Writes a name into a TPlayerName: the length byte (at most 25) and that many
// characters; the bytes behind them stay as they were.
void StoreName(TPlayerName& target, const QString& name);
