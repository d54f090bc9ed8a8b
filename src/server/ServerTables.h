#pragma once
// The game server's tables: many at once, each dealt and refereed by the
// deal model (Table.h), found by their codes, seated by the connections that
// ask (ServerSides.h: a message comes from a socket, an answer goes to one),
// each seat sent its state after every change at its table, a seat kept for
// a lost connection through the grace period, and the computers seated at
// them run. Besides the tables, the requests beside play are answered here:
// the lobby, watching and table talk, accounts, kept games and ratings.
// The computers' decisions and the hints are searched on a pool of worker
// threads (WorkerPool.h), so the event loop never waits on them: each works
// on a copy of its seat's view, and its answer comes back to this thread,
// where it is checked as any move and dropped when its table has gone or
// moved on.
//
// With a store (TableStore.h), every change is queued to the store as it is
// made, and what shows it (the new table's code, a seat's token, the state
// frames) is sent only once the store has committed it; a restarted server
// restores every unfinished table from the store.

#include "platform/WorkerPool.h"
#include "server/AccountStore.h"
#include "server/Accounts.h"
#include "server/ComputerSeat.h"
#include "server/MoveClock.h"
#include "server/OpenTables.h"
#include "server/Protocol.h"
#include "server/ServerConfig.h"
#include "server/ServerSides.h"
#include "server/StateFrames.h"
#include "server/StateStreams.h"
#include "server/Table.h"
#include "server/TableHint.h"
#include "server/TableReplay.h"
#include "server/TableStore.h"
#include "server/TableTalk.h"
#include "server/TableWatchers.h"

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <array>
#include <deque>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

class TServerTables : public QObject, public TTableSide {
    Q_OBJECT
  public:
    // Answers through links, which outlives this.
    TServerTables(TServerConfig config, TConnectionSide& links, QObject* parent = nullptr);
    ~TServerTables() override;

    void Greeted(const TPeer& peer) override;
    void Message(TWebSocket* socket, const TClientMessage& message) override;
    void Gone(TWebSocket* socket) override;

    int TableCount() const { return int(Tables.size()); }
    // The table of code, for tests and the fuzz target; null when there is none.
    const TTable* FindTable(const QString& code) const;
    // Decisions and hint searches handed to the workers whose answers this
    // thread has not taken yet.
    int Thinking() const { return Outstanding; }
    uint64_t AcceptedMoves() const { return MovesAccepted; }
    // The id the game at table code is kept under; empty when there is no such table.
    QString GameIdOf(const QString& code) const;

    // Keeps every table in store from now on (before Restore).
    void SetStore(std::unique_ptr<TTableStore> store);
    TTableStore* Store() const { return TableStore.get(); }
    // Serves again every unfinished table of the store (of this server's
    // code prefix): every person's seat away, its grace counted from now.
    // False with why when the store cannot be read.
    bool Restore(QString& error);
    // What the store lends the tables, set by SetStore; each left unset,
    // there is none (tests may stand in for one). Flush blocks until every
    // write queued so far is committed; Healthy says whether the store
    // answers now; Counters are its commits so far.
    std::function<void()> FlushStore;
    std::function<bool()> StoreHealthy;
    std::function<TStoreCounters()> StoreCounters;
    // Whether the store answers: always without one.
    bool StoreAnswers() const { return !StoreHealthy || StoreHealthy(); }
    // The record of a kept game, for GET /games/ID.json.
    void AnswerGameRecord(const QString& id,
                          std::function<void(int status, const QByteArray& body)> reply);

    // No table changes from now on (a restart: what is committed stays).
    void Stop() { Stopping = true; }
    // Changes tables again after Stop, as a restarted server that restored
    // them would: every seat of a person is away and its grace starts anew.
    void Reopen();

  private:
    // A connection as the tables know it: who it is, and where it sits,
    // watches, waits and is logged in.
    struct TClient {
        TWebSocket* Socket = nullptr;
        uint64_t Id = 0;
        QString Address;
        // The table its request's path names (/t/CODE), empty for /: a
        // proxy routed it here by that code, so it may join no other.
        QString PathTable;
        int Version = 1;
        QString Table; // the code of the table it sits at, empty when none
        int Seat = 0;
        // The table it watches (empty when none), and its number there.
        QString Watching;
        int Watcher = 0;
        TTalkCredit TalkCredit;
        TLogin Login;
        // The token hashes of the seats it has held, for its list of games.
        std::vector<QByteArray> SeatHashes;
        TLobbyCounts Lobby;
    };
    // A frame that shows what is not yet committed: sent once the store has
    // committed every write up to Ticket.
    struct TPendingFrame {
        uint64_t Ticket = 0;
        QPointer<TWebSocket> Socket;
        QByteArray Frame;
    };
    struct TTableEntry {
        // Tells this table from a later one of the same code, for the
        // answers of the workers.
        static inline uint64_t LastSerial = 0;
        const uint64_t Serial = ++LastSerial;
        QString Code;
        // The id its game is kept under (GameArchive.h).
        QString GameId;
        std::unique_ptr<TTable> Table;
        std::shared_ptr<TDeckFeed> Feed;
        TSheetJson Sheet;
        // SHA-256 of each seat's token (TokenHash.h); empty for none.
        std::array<QByteArray, 4> TokenHashes;
        // The account of the connection that took each seat (0: a guest).
        std::array<int64_t, 4> Accounts{};
        TStateStreams Streams;
        std::array<TWebSocket*, 4> Sockets{};
        std::array<std::unique_ptr<TComputerSeat>, 4> Computers;
        std::array<bool, 4> ComputerDue{};
        // Grows when a seat goes away or comes back: a grace timer of an
        // older absence does nothing.
        std::array<uint64_t, 4> AwayEpoch{};
        qint64 EmptySince = 0;
        TTableHints Hints;
        // The table's move clock, when its players chose one (ServerClock.cpp).
        TMoveClock MoveClock;
        // Whether others may watch, as its players chose when they made it.
        bool WatchersAllowed = true;
        TTableWatchers Watchers;
        TTableTalk Talk;
        // Its options, and what an open table keeps (OpenTables.h).
        TOpenSeats Open;

        // What the store knows of it (with a store only).
        int64_t Ordinal = 0;
        int64_t MadeMs = 0;
        // Steps queued so far: the number of the next one is one more.
        int64_t Steps = 0;
        uint64_t MadeTicket = 0;
        uint64_t LastTicket = 0;
        // The first ticket not yet reported, while there is one.
        uint64_t OldestUnsettled = 0;
        std::size_t RowsQueued = 0;
        bool PublishDue = false;
        // A commit of it failed: back at its last committed step, it takes
        // no person's move until the store answers again.
        bool Unrecorded = false;
        std::vector<TPendingFrame> Pending;
    };
    struct TAddressCount {
        qint64 WindowStart = 0;
        int NewTables = 0;
        int FailedJoins = 0;
        int Said = 0; // lines of table talk
        int OpenLeaves = 0;
        int PlayNows = 0;
    };

    void Handle(TClient& c, const TClientMessage& m);
    void NewTable(TClient& c, const TClientMessage& m);
    // The table whose code was typed, for a join or a watch; null, having
    // refused request, when there is none (a failed join of the address) or
    // the address failed too often.
    TTableEntry* TableByCode(TClient& c, const QString& typed, const QString& request);
    void Join(TClient& c, const TClientMessage& m);
    void Resume(TClient& c, const TClientMessage& m);
    void AddComputer(TClient& c, const TClientMessage& m);
    void Move(TClient& c, const TClientMessage& m, const QString& request);
    void Leave(TClient& c);
    // Answers the seat's hint request for its own seat only.
    void Hint(TClient& c);
    void SeatLost(const QString& code, int seat, uint64_t epoch);
    // Sends the whole state again to a version 2 client that missed a frame.
    void Sync(TClient& c);
    // Watchers and table talk (ServerWatch.cpp).
    void Watch(TClient& c, const TClientMessage& m);
    // A watcher's leave: it watches no more.
    void StopWatching(TClient& c);
    void WatcherGone(TWebSocket* socket, const QString& code);
    // True, having refused it, for what a watcher may not ask.
    bool WatcherRefused(TClient& c, const TClientMessage& m);
    // Sends the watchers (or only the one of socket) their state.
    void PublishWatchers(TTableEntry& entry, const TStateFrames& frames,
                         const TWebSocket* only = nullptr);
    void TellWatcherCount(TTableEntry& entry);
    void SyncWatcher(TClient& c);
    void Say(TClient& c, const TClientMessage& m);
    // The table's last lines the socket may hear, and the watchers' count.
    void SendTalkSoFar(TTableEntry& entry, TWebSocket* socket, bool watcher);
    // The table goes: its watchers are told.
    void ForgetWatchers(TTableEntry& entry);

    // The kept games (ServerHistory.cpp): a list for a connection, a record
    // for GET /games/ID.json, and the guests' games that are due removed.
    void RememberSeat(TClient& c, const TTableEntry& entry, int seat);
    void ListGames(TClient& c, const TClientMessage& m);
    // leaderboard and player (ServerRatings.cpp).
    void RatingRequest(TClient& c, const TClientMessage& m);
    void PruneGames();
    // A deleted account's games are kept as guests' games from now on.
    void ForgetAccountGames(int64_t account);
    // The game id is being kept by the write of ticket (its table is gone).
    void KeepingGame(const QString& id, uint64_t ticket);
    // Removes guests' games due removed now and every hour (with a store,
    // once Restore has claimed its tables).
    void StartKeepingGames();
    // Open tables and the lobby (ServerLobby.cpp).
    void Lobby(TClient& c, const TClientMessage& m);
    void PlayNow(TClient& c, const TClientMessage& m);
    // A new table of options, counted against the address's new tables;
    // null, having refused request, when none may be made now.
    TTableEntry* MakeTable(TClient& c, const TTableOptions& options, const QString& request,
                           const TMoveClockSetting& clock = {}, bool watchers = true);
    // Seats c at the open table now, or when its deal in play is over; or refuses.
    void JoinOpen(TClient& c, TTableEntry& entry, const QString& name, const QString& request);
    // c has taken seat: a token, the store, joined.
    void Seated(TClient& c, TTableEntry& entry, int seat);
    // False, having refused request, when the address or the connection's
    // account left open tables too often.
    bool OpenJoinAllowed(TClient& c, const QString& request);
    // The key of an account's counts among the addresses' (CountFor).
    static QString AccountCountKey(int64_t account);
    bool LobbyRequestAllowed(TClient& c, const QString& request, bool playNow);
    // What an open table does after every change: persons who waited take
    // computers' seats between deals, stand-ins go when the game is over,
    // and the lobby hears of it.
    void AfterOpenChange(TTableEntry& entry);
    void ArmFill(TTableEntry& entry, int waitMs);
    void FillSeats(const QString& code, uint64_t serial);
    // A computer plays the away person's seat, or gives it back.
    void StandIn(TTableEntry& entry, int seat);
    void EndStandIn(TTableEntry& entry, int seat);
    // The stand-ins of a table rebuilt from the store.
    void RestoreStandIns(TTableEntry& entry);
    bool AnyPersonHere(const TTableEntry& entry, int besides) const;
    // A connection that goes: no more lobby lists, no more waiting for a seat.
    void ForgetLobbyConnection(TClient& c);
    void LobbyChanged();
    void SendLobby();
    QByteArray LobbyFrame() const;
    // The connection of socket, null when there is none.
    const TClient* ClientOf(const TWebSocket* socket) const;

    // Sends every seat at the table its state and sets the computers going.
    void Publish(TTableEntry& entry);
    void RunComputers(TTableEntry& entry);
    void ComputerMove(const QString& code, uint64_t serial, int seat);
    void ComputerAnswer(const QString& code, uint64_t serial,
                        const TComputerSeat::TQuestion& question,
                        const std::optional<TCommand>& command, const QString& error);
    void HintAnswer(const QString& code, uint64_t serial, const TTableHints::TQuestion& question,
                    uint64_t epoch, const std::optional<QByteArray>& frame, const QString& error);
    // The move clock (ServerClock.cpp): after every change, the waits that
    // begin get their time; when one runs out, a computer moves for the seat.
    void RunClock(TTableEntry& entry);
    void ClockRanOut(const QString& code, uint64_t serial, int seat, uint64_t wait);
    void ClockAnswer(const QString& code, uint64_t serial, const TComputerSeat::TQuestion& question,
                     uint64_t wait, const std::optional<TCommand>& command, const QString& error);
    void ClockMoves(TTableEntry& entry, int seat, const TCommand& command);
    // The table of code if it is still the one of serial.
    TTableEntry* EntryOf(const QString& code, uint64_t serial);
    void DropTableIfEmpty(const QString& code);
    bool TableIsEmpty(const TTableEntry& entry) const;
    // Forgets the table, and tells the store it is done with.
    void DropTable(const QString& code);

    // Accounts (ServerAccounts.cpp).
    using TAccountWork = std::function<TAccountOutcome(TAccountStore&)>;
    using TAccountDone = std::function<void(TClient&, const TAccountOutcome&)>;
    void StartAccounts();
    void AccountRequest(TClient& c, const TClientMessage& m);
    void MakeAccount(TClient& c, const TClientMessage& m);
    void LogIn(TClient& c, const TClientMessage& m);
    void LogInSession(TClient& c, const TClientMessage& m);
    void LogOut(TClient& c);
    void ChangePassword(TClient& c, const TClientMessage& m);
    void DeleteAccount(TClient& c, const TClientMessage& m);
    // Runs work on the workers (a few at a time: each hash holds its
    // memory), then done with its outcome if the connection is still there.
    void RunAccountJob(TClient& c, const QString& request, TAccountWork work, TAccountDone done);
    void StartAccountJobs();
    // Logs out every other connection of the account (but keep's session).
    void EndLogins(int64_t id, const QByteArray& keep, const QString& reason);
    // The name a seat taken by c goes by; a guest's never an account's.
    QString SeatName(const TClient& c, const QString& typed) const;
    QString GuestName(const QString& cleaned) const { return AccountGuard.GuestName(cleaned); }

    // The store's side (ServerStore.cpp).
    // The decks of the table of ordinal: a seeded server's depend on the
    // seed, the ordinal and the deal's number only, so a restored table
    // deals on as it would have.
    TDeckFeed::TFresh FreshDecks(int64_t ordinal) const;
    uint64_t ComputerSeed(int64_t ordinal, int seat) const;
    void MakeTableOf(TTableEntry& entry, std::unique_ptr<TTable> table,
                     std::shared_ptr<TDeckFeed> feed);
    // Applies a seat's command and records it; the refusal, or empty.
    std::string ApplyCommand(TTableEntry& entry, int seat, const TCommand& command);
    void RecordJoin(TTableEntry& entry, int seat, int level, uint64_t seed);
    // The seat is given up: its token opens it no more.
    void LeaveSeat(TTableEntry& entry, int seat);
    uint64_t Record(TTableEntry& entry, TStoreWrite write);
    void RecordStep(TTableEntry& entry, TStoredStep step);
    void RecordRows(TTableEntry& entry);
    bool Settled(const TTableEntry& entry) const;
    // Sends the frame once what the table has queued so far is committed.
    void SendRecorded(TTableEntry& entry, TWebSocket* socket, const QByteArray& frame);
    // False, having refused it, when the table's changes cannot be recorded now.
    bool Recordable(TClient& c, const QString& request, const TTableEntry& entry);
    void OnCommitted(const TStoreCommit& report);
    void OnStoreLost(const QString& why);
    // Takes the table back to what the store holds of it, or drops it when
    // the store holds none of it.
    void RollBack(const QString& code);
    void Unseat(TWebSocket* socket, const QString& request, const QString& reason);
    // The seat is away: kept for its player through the grace period.
    void KeepAway(TTableEntry& entry, int seat, int graceMs = -1);
    // Serves again every unfinished table of the store whose code begins
    // with prefix; false with why when the store cannot be read.
    bool RestoreSign(const QString& prefix, QString& error);
    // A table of another server's sign, asked for here: a proxy sends a sign
    // to its backup while the sign's own server is down. Claims the sign in
    // the store (granted once that server's hold on it is gone) and restores
    // its unfinished tables (ServerTakeOver.cpp).
    void TakeOver(const QString& code);

    void Send(TWebSocket* socket, const QByteArray& frame) { Links.Send(socket, frame); }
    void Refuse(TClient& c, const QString& request, const QString& reason);
    void Fault(TClient& c, const QString& reason) { Links.Fault(c.Socket, reason); }
    void Close(TWebSocket* socket, const QString& reason) { Links.Close(socket, reason); }
    void Sweep();
    TAddressCount& CountFor(const QString& address);
    void Log(const QString& line) const;

    TServerConfig Config;
    TConnectionSide& Links;
    QHash<TWebSocket*, TClient> Clients;
    std::unordered_map<QString, std::unique_ptr<TTableEntry>> Tables;
    QHash<QString, TAddressCount> Addresses;
    QTimer SweepTimer;
    QElapsedTimer Clock;
    std::unique_ptr<TTableStore> TableStore;
    // Every ticket up to this one is reported (committed, or failed).
    uint64_t SettledTicket = 0;
    int64_t LastOrdinal = 0;
    bool StoreLost = false;
    // Tables with writes not yet reported, and tables that could not be recorded.
    QSet<QString> UnsettledTables;
    QSet<QString> UnrecordedTables;
    QTimer StoreProbe;
    // The signs of other servers taken over.
    QSet<QString> TakenSigns;
    // Set by Stop: nothing changes a table any more.
    bool Stopping = false;
    TLobbyBoard Board;
    uint64_t MovesAccepted = 0;
    int Outstanding = 0;
    TAccountGuard AccountGuard{Config.AccountLimits};
    std::deque<std::function<void()>> AccountQueue;
    int AccountJobs = 0;
    QTimer AccountSweep;
    // Reads of kept games handed to the workers and not yet answered.
    int HistoryReads = 0;
    // Games whose tables are gone, with the ticket of the write that keeps them.
    QHash<QString, uint64_t> GamesBeingKept;
    QTimer PruneTimer;
    // Last, so it goes first: no answer of its jobs runs once this goes.
    TWorkerPool Workers{Config.Workers};
};
