/*
 * Queue hands writes to a single writer thread, which takes everything pending as one batch,
 * commits it in one pipeline, reports the result to the receiver's thread and then releases those
 * waiting in Flush. Claim takes a prefix's advisory lock and raises its epoch, and Commit sends
 * the held epochs along, so the database can refuse a process that has been replaced. Claim must
 * come before the first write, since a batch fails while no prefix is held. Once IsLost is set it
 * stays set, and later batches fail without touching the database. LockMutex, QueueMutex and
 * ReceiverMutex guard separate fields, and none is taken here while another is held.
 */
#include "server/PgTableStore.h"

#include "platform/ErrorReport.h"
#include "server/PgSchema.h"
#include "server/PgStatements.h"

#include <QMetaObject>
#include <QThread>
#include <QUrl>
#include <chrono>
#include <unordered_map>

namespace {

using TClock = std::chrono::steady_clock;

// The lock object of a prefix: a sign's own code point, or for a longer
// prefix a hash of it; 0 stands for every table.
int LockObject(const std::string& prefix) {
    // The results fall into separate ranges: 0 for the empty prefix, at most 65535 for a single
    // UTF-16 unit ("A" gives 65), and 65536 or more for longer prefixes, because the last line
    // sets bit 16. Its mask clears the top two bits, so the value stays a positive int, which is
    // what PostgreSQL's two-key locks take.
    if (prefix.empty()) return 0;
    const QString text = QString::fromStdString(prefix);
    if (text.size() == 1) return int(text[0].unicode());
    uint32_t h = 2166136261u;
    for (unsigned char c : prefix)
        h = (h ^ c) * 16777619u;
    return int((h & 0x3fffffff) | 0x10000);
}

std::string PrefixWords(const std::string& prefix) {
    return prefix.empty() ? "the tables of this database"
                          : "the tables of prefix \"" + prefix + "\"";
}

// Builds a PostgreSQL array literal: A and B become {"A","B"}. The quotes matter for the empty
// prefix: {""} is an array of one empty text, while {} would be an array without elements.
std::string ArrayText(const std::vector<std::string>& items) {
    std::string text = "{";
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i) text += ',';
        text += '"' + items[i] + '"'; // prefixes are signs of a code: no quotes inside
    }
    return text + "}";
}

QByteArray HexBytes(const std::string& hex) {
    return QByteArray::fromHex(QByteArray::fromStdString(hex));
}

// A deck as array_to_string gave it; what is missing stays 0, which no
// replay takes for a card.
TDeck DeckOfText(const std::string& text) {
    // The text "12,7,,3" gives 12, 7, 0, 3 and then zeros: strtoul stops at a comma and returns 0
    // for an empty entry. Entries beyond the deck's size are ignored.
    TDeck deck{};
    std::size_t at = 0, n = 0;
    while (at < text.size() && n < deck.size()) {
        deck[n++] = uint16_t(std::strtoul(text.c_str() + at, nullptr, 10));
        const std::size_t comma = text.find(',', at);
        at = comma == std::string::npos ? text.size() : comma + 1;
    }
    return deck;
}

} // namespace

// -- Opening and closing -------------------------------------------------------------

TPgTableStore::TPgTableStore(std::string url, int checkIntervalMs)
    : Url(std::move(url)), CheckIntervalMs(checkIntervalMs) {}

std::unique_ptr<TPgTableStore> TPgTableStore::Open(const QString& url, QString& error,
                                                   int checkIntervalMs) {
    // The interval is at least 10 ms, so that a zero or negative value cannot make the writer's
    // timed wait spin.
    std::unique_ptr<TPgTableStore> store(
        new TPgTableStore(url.toStdString(), std::max(10, checkIntervalMs)));
    std::string why;
    if (!store->WriteDb.Open(store->Url, why) || !store->LockDb.Open(store->Url, why)) {
        error = "cannot connect to PostgreSQL (" + store->Describe() +
                "): " + QString::fromStdString(why);
        return nullptr;
    }
    // The schema comes before the statements, because PostgreSQL can only prepare a statement
    // whose tables exist. Only WriteDb gets the prepared statements; LockDb sends its SQL as text.
    if (!PgPrepareSchema(store->WriteDb, PgSchemaVersion(), why) ||
        !store->Connect(store->WriteDb, why)) {
        error = "PostgreSQL (" + store->Describe() + "): " + QString::fromStdString(why);
        return nullptr;
    }
    store->AccountStore = std::make_unique<TPgAccountStore>(store->Url);
    // The writer starts last: from here on WriteDb is used without a mutex, so nothing on this
    // thread may touch it any more. The early returns above leave Writer unstarted, which the
    // destructor allows for with joinable().
    store->Writer = std::thread([s = store.get()] { s->WriterLoop(); });
    return store;
}

TPgTableStore::~TPgTableStore() {
    {
        // Stopping is set under the mutex so that the writer cannot miss it between testing its
        // condition and going to sleep. The join then waits until the writer has worked off what
        // was still queued, since it leaves its loop only on an empty batch.
        std::lock_guard<std::mutex> lock(QueueMutex);
        Stopping = true;
    }
    Wake.notify_all();
    if (Writer.joinable()) Writer.join();
}

// Opens db if it is not open, and prepares the commit's statements on it.
bool TPgTableStore::Connect(TPgConnection& db, std::string& error) {
    if (!db.Alive() && !db.Open(Url, error)) return false;
    return PgPrepareStatements(db, error);
}

QString TPgTableStore::Describe() const {
    const QUrl url(QString::fromStdString(Url));
    // The description goes into error texts, so the password is removed, and the query too, as
    // libpq also accepts a password there. A text without a scheme, such as libpq's key=value
    // form, is not echoed at all.
    if (url.isValid() && !url.scheme().isEmpty())
        return "PostgreSQL " + url.toString(QUrl::RemovePassword | QUrl::RemoveQuery);
    return "PostgreSQL";
}

void TPgTableStore::SetReceiver(QObject* context, TCommitted committed, TLost lost) {
    std::lock_guard<std::mutex> lock(ReceiverMutex);
    // A fresh object is made for each receiver. Qt delivers a queued call on the thread its object
    // lives on, and drops calls still waiting for an object that is destroyed, so replacing the
    // receiver also discards undelivered reports to the old one.
    Receiver = std::make_unique<QObject>();
    if (context && context->thread() != QThread::currentThread())
        Receiver->moveToThread(context->thread());
    OnCommitted = std::move(committed);
    OnLost = std::move(lost);
}

int TPgTableStore::LockBackendPid() const {
    std::lock_guard<std::mutex> lock(LockMutex);
    return LockDb.IsOpen() ? PQbackendPID(LockDb.Raw()) : 0;
}

// -- Ownership ------------------------------------------------------------------------

bool TPgTableStore::Claim(const QString& prefixText, QString& error) {
    const std::string prefix = prefixText.toStdString();
    std::lock_guard<std::mutex> lock(LockMutex);
    if (IsLost) {
        error = "the store has lost its database";
        return false;
    }
    // Claiming a held prefix again must change nothing: another round would raise the epoch and
    // stack a second lock on the session.
    if (Held.count(prefix)) return true;
    std::string why;
    const std::string lockClass = std::to_string(PgLockClass);
    // A prefix's owner also holds the lock of every table shared, so that
    // no process owns every table while another owns a prefix.
    bool granted = false;
    TPgResult r;
    // With prefixes "A" and "B", two processes each hold object 0 shared and objects 65 and 66
    // exclusively. A third process asking for the empty prefix wants object 0 exclusively and is
    // refused. The try functions answer at once instead of waiting for the other owner.
    if (prefix.empty()) {
        r = LockDb.Query("SELECT pg_try_advisory_lock($1, 0)", {lockClass}, why);
        granted = r && PgText(r.get(), 0, 0) == "t";
    } else {
        r = LockDb.Query("SELECT pg_try_advisory_lock_shared($1, 0)", {lockClass}, why);
        if (r && PgText(r.get(), 0, 0) == "t") {
            r = LockDb.Query("SELECT pg_try_advisory_lock($1, $2)",
                             {lockClass, std::to_string(LockObject(prefix))}, why);
            granted = r && PgText(r.get(), 0, 0) == "t";
            // Session locks are counted, so this gives back only the shared lock taken just above;
            // those taken for other held prefixes remain.
            if (r && !granted)
                LockDb.Exec("SELECT pg_advisory_unlock_shared($1, 0)", {lockClass}, why);
        }
    }
    if (!r) {
        error = "PostgreSQL: " + QString::fromStdString(why);
        return false;
    }
    if (!granted) {
        error = QString::fromStdString(PrefixWords(prefix)) +
                " belong to another server process (it holds their lock in PostgreSQL)";
        return false;
    }
    // The first claim of a prefix stores epoch 1, and each later claim adds one. If this process
    // holds epoch 4 and another then claims the prefix, the row says 5, and the 4 that this
    // process sends with its next commit no longer matches.
    r = LockDb.Query("INSERT INTO voru.owners (prefix, epoch) VALUES ($1, 1) "
                     "ON CONFLICT (prefix) DO UPDATE SET epoch = voru.owners.epoch + 1, "
                     "claimed_at = now() RETURNING epoch",
                     {prefix}, why);
    if (!r) {
        error = "PostgreSQL: " + QString::fromStdString(why);
        std::string ignored;
        // Without a recorded epoch the claim does not count, so its locks are returned for another
        // process or a later attempt. For the empty prefix LockObject gives 0, so this one call
        // releases its only lock.
        LockDb.Exec("SELECT pg_advisory_unlock($1, $2)",
                    {lockClass, std::to_string(LockObject(prefix))}, ignored);
        if (!prefix.empty())
            LockDb.Exec("SELECT pg_advisory_unlock_shared($1, 0)", {lockClass}, ignored);
        return false;
    }
    Held[prefix] = PgInteger(r.get(), 0, 0);
    return true;
}

bool TPgTableStore::CheckLocks(std::string& error) {
    std::lock_guard<std::mutex> lock(LockMutex);
    // Before the first claim there is nothing to lose, so an idle store without prefixes passes
    // without a query.
    if (Held.empty()) return true;
    std::string why;
    TPgResult r = LockDb.Query(
        "SELECT count(*) FROM pg_locks WHERE locktype = 'advisory' AND pid = pg_backend_pid() "
        "AND classid = $1 AND granted",
        {std::to_string(PgLockClass)}, why);
    if (!r) {
        error = "the connection that holds the tables' locks was lost: " + why;
        return false;
    }
    if (PgInteger(r.get(), 0, 0) == 0) {
        error = "the tables' locks are no longer held";
        return false;
    }
    return true;
}

void TPgTableStore::LetGo() {
    // What is lost is let go of, so a backup process can take the prefixes
    // over at once.
    std::lock_guard<std::mutex> lock(LockMutex);
    // Closing ends the database session, and its locks go with it. Held is cleared along with them
    // because its epochs mean nothing without the locks.
    LockDb.Close();
    Held.clear();
}

void TPgTableStore::MarkLost(const std::string& why) {
    LastOk = false;
    // The exchange lets only the first caller go on, so the lost callback is queued at most once
    // however often a loss is noticed.
    if (IsLost.exchange(true)) return;
    std::lock_guard<std::mutex> lock(ReceiverMutex);
    if (!Receiver || !OnLost) return;
    const QString text = QString::fromStdString(why);
    QMetaObject::invokeMethod(
        Receiver.get(), [lost = OnLost, text] { Guarded([&] { lost(text); }); },
        Qt::QueuedConnection);
}

void TPgTableStore::Report(const TStoreCommit& commit) {
    std::lock_guard<std::mutex> lock(ReceiverMutex);
    if (!Receiver || !OnCommitted) return;
    QMetaObject::invokeMethod(
        Receiver.get(), [committed = OnCommitted, commit] { Guarded([&] { committed(commit); }); },
        Qt::QueuedConnection);
}

bool TPgTableStore::Healthy() const {
    // A refused commit makes the store unhealthy only until the next one succeeds, while a loss is
    // permanent.
    return !IsLost && LastOk;
}

TStoreCounters TPgTableStore::Counters() const {
    std::lock_guard<std::mutex> lock(QueueMutex);
    return Count;
}

// -- Writing ----------------------------------------------------------------------------

uint64_t TPgTableStore::Queue(TStoreWrite write) {
    uint64_t ticket;
    {
        std::lock_guard<std::mutex> lock(QueueMutex);
        // The ticket is drawn and the write appended under one lock, so Pending stays in ticket
        // order. The writer relies on this when it takes the last entry's ticket as the end of the
        // batch.
        ticket = ++LastTicket;
        Pending.push_back({ticket, std::move(write)});
    }
    Wake.notify_one();
    return ticket;
}

void TPgTableStore::Flush() {
    std::unique_lock<std::mutex> lock(QueueMutex);
    // The target is fixed on entry, so writes queued during the wait do not prolong it. LastDone
    // moves on after failed commits too: returning means the writes were dealt with, not that they
    // were stored.
    const uint64_t target = LastTicket;
    Done.wait(lock, [&] { return LastDone >= target; });
}

void TPgTableStore::WriterLoop() {
    const auto interval = std::chrono::milliseconds(CheckIntervalMs);
    TClock::time_point lastCheck = TClock::now();
    std::string lostWhy;
    for (;;) {
        std::vector<TQueued> batch;
        {
            std::unique_lock<std::mutex> lock(QueueMutex);
            // The wait is timed so that an idle store still wakes to check its locks. Swapping out
            // the whole queue gathers all writes that arrived during the previous commit into one
            // transaction.
            Wake.wait_for(lock, interval, [&] { return Stopping || !Pending.empty(); });
            batch.swap(Pending);
            if (batch.empty() && Stopping) break;
        }
        // The time test keeps a busy writer from adding a lock query to every commit.
        if (!IsLost && TClock::now() - lastCheck >= interval) {
            lastCheck = TClock::now();
            std::string why;
            if (!CheckLocks(why)) {
                lostWhy = why;
                MarkLost(why);
                LetGo();
            }
        }
        if (batch.empty()) continue;

        TStoreCommit commit;
        commit.UpTo = batch.back().Ticket;
        const TClock::time_point start = TClock::now();
        std::string why;
        if (IsLost) {
            commit.Ok = false;
            why = lostWhy.empty() ? "the store has lost its database" : lostWhy;
        } else {
            commit.Ok = Commit(batch, why);
            LastOk = commit.Ok;
        }
        if (!commit.Ok) commit.Error = "PostgreSQL: " + QString::fromStdString(why);
        const double seconds = std::chrono::duration<double>(TClock::now() - start).count();
        // The report is queued before LastDone moves, so when Flush returns, the callback for
        // those writes is already on its way to the receiver's thread.
        Report(commit);
        {
            std::lock_guard<std::mutex> lock(QueueMutex);
            // With tickets 5, 6 and 7 in one batch, LastDone becomes 7, Commits grows by 1 and
            // Writes by 3, and a Flush waiting for 6 wakes as well.
            LastDone = commit.UpTo;
            if (commit.Ok) {
                ++Count.Commits;
                Count.Writes += batch.size();
                Count.CommitSeconds += seconds;
            } else {
                ++Count.Failures;
            }
        }
        Done.notify_all();
        // A loss found inside Commit arrives here with lostWhy still empty; one found by
        // CheckLocks has already been handled above. The reason is kept because later batches are
        // answered with it.
        if (IsLost && lostWhy.empty()) {
            lostWhy = why;
            LetGo();
        }
    }
}

bool TPgTableStore::Commit(const std::vector<TQueued>& batch, std::string& error) {
    std::vector<std::string> prefixes, epochs;
    {
        // The claims are copied so that LockMutex is free during the round trip and a Claim or
        // Load need not wait for the commit.
        std::lock_guard<std::mutex> lock(LockMutex);
        for (const auto& [prefix, epoch] : Held) {
            prefixes.push_back(prefix);
            epochs.push_back(std::to_string(epoch));
        }
    }
    if (prefixes.empty()) {
        error = "this process has claimed no tables, so it may write none";
        return false;
    }
    std::string epochList;
    for (const std::string& e : epochs)
        epochList += (epochList.empty() ? "" : ",") + e;
    std::vector<TPgStatement> statements;
    // The check has to stay at index 0, because the end of this method recognises a changed owner
    // by failedAt being 0.
    statements.push_back({"check", {ArrayText(prefixes), "{" + epochList + "}"}});
    for (const TQueued& q : batch) {
        if (!q.Write.Code.isEmpty()) {
            const std::string code = q.Write.Code.toStdString();
            bool owned = false;
            // A code must begin with a held prefix: with "A" held, "AB" passes and "BA" fails. The
            // empty prefix matches every code. One foreign table refuses the whole batch before
            // anything is sent.
            for (const std::string& p : prefixes)
                owned = owned || code.rfind(p, 0) == 0;
            if (!owned) {
                error = "table " + code + " does not belong to this process";
                return false;
            }
        }
        PgStatementsOf(q.Write, statements);
    }

    std::size_t failedAt = 0;
    if (!WriteDb.Alive() || !PgRunPipeline(WriteDb, statements, failedAt, error)) {
        // Whether the transaction committed before the connection broke
        // cannot be known here: rather than guess, this process stops
        // serving, and whoever serves the tables next reads what is stored.
        if (error.empty()) error = WriteDb.LastError();
        MarkLost("the connection to the database was lost: " + error);
        WriteDb.Close();
        return false;
    }
    if (failedAt == statements.size()) {
        // Games are kept only once their writes are committed. The writer reports and wakes Flush
        // after this, so both wait for it.
        KeepGames(batch);
        return true;
    }
    if (failedAt == 0) MarkLost(error); // another process owns a prefix of ours now
    return false;
}

// -- Loading ------------------------------------------------------------------------------

bool TPgTableStore::Load(const QString& prefixText, TStoredTables& tables, QString& error) {
    const std::string prefix = prefixText.toStdString();
    std::lock_guard<std::mutex> lock(LockMutex);
    std::string why;
    // The rollback ends the open transaction, which PostgreSQL would otherwise keep in its failed
    // state, refusing later queries of Claim and CheckLocks on this connection. The session's
    // advisory locks survive it.
    auto fail = [&](const std::string& text) {
        std::string ignored;
        LockDb.Run("ROLLBACK", ignored);
        error = "PostgreSQL: cannot load the tables: " + QString::fromStdString(text);
        return false;
    };
    if (IsLost) {
        error = "the store has lost its database";
        return false;
    }
    // One snapshot for the five reads; each walks the unfinished tables of
    // the prefix in the order of their codes.
    if (!LockDb.Run("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY", why)) return fail(why);
    const std::string unfinished = " JOIN voru.tables t ON t.code = x.code WHERE NOT t.finished"
                                   " AND left(x.code, length($1)) = $1 ORDER BY x.code";
    const char* sql[] = {
        "SELECT code, ordinal, made_ms, options::text, game_id FROM voru.tables x WHERE NOT "
        "finished"
        " AND left(code, length($1)) = $1 ORDER BY code",
        "SELECT x.code, seat, name, computer_level, computer_seed, encode(token_hash, 'hex')"
        " FROM voru.seats x",
        "SELECT x.code, seq, kind, seat, command, choice, first, second,"
        " array_to_string(deck, ','), name, computer_level, computer_seed,"
        " encode(x.token_hash, 'hex') FROM voru.steps x",
        "SELECT x.code, \"row\", taker, taker_delta, defender_delta FROM voru.score_rows x",
    };
    const char* order[] = {"", "", ", seq", ", \"row\""};
    TPgResult results[4];
    // One index ties query, order and result together. For q = 2 the steps query gains the join
    // and "ORDER BY x.code, seq", so each table's steps can simply be appended in sequence.
    for (int q = 0; q < 4; ++q) {
        results[q] = LockDb.Query(q == 0 ? std::string(sql[q]) : sql[q] + unfinished + order[q],
                                  {prefix}, why);
        if (!results[q]) return fail(why);
    }
    // The highest ordinal of every table, finished ones too.
    TPgResult last = LockDb.Query("SELECT coalesce(max(ordinal), 0) FROM voru.tables", {}, why);
    if (!last) return fail(why);
    LockDb.Run("COMMIT", why);

    TStoredTables result;
    std::unordered_map<std::string, std::size_t> index;
    const PGresult* made = results[0].get();
    for (int i = 0; i < PQntuples(made); ++i) {
        TStoredTable t;
        t.Code = QString::fromStdString(PgText(made, i, 0));
        t.Ordinal = PgInteger(made, i, 1);
        t.MadeMs = PgInteger(made, i, 2);
        t.Options = QByteArray::fromStdString(PgText(made, i, 3));
        t.GameId = QString::fromStdString(PgText(made, i, 4));
        // Positions are stored instead of pointers, because the vector may move its tables as it
        // grows.
        index[PgText(made, i, 0)] = result.Tables.size();
        result.Tables.push_back(std::move(t));
    }
    auto tableOf = [&](const PGresult* r, int row) -> TStoredTable* {
        const auto found = index.find(PgText(r, row, 0));
        return found == index.end() ? nullptr : &result.Tables[found->second];
    };
    const PGresult* seats = results[1].get();
    for (int i = 0; i < PQntuples(seats); ++i) {
        TStoredTable* t = tableOf(seats, i);
        const long long seat = PgInteger(seats, i, 1);
        // Seats are numbered from 1 and index the array directly, so the range test must come
        // before the access.
        if (!t || seat < 1 || seat > 3) continue;
        TStoredSeat& s = t->Seats[std::size_t(seat)];
        s.Taken = true;
        s.Name = PgText(seats, i, 2);
        s.ComputerLevel = int(PgInteger(seats, i, 3));
        s.ComputerSeed = uint64_t(PgInteger(seats, i, 4));
        s.TokenHash = HexBytes(PgText(seats, i, 5));
    }
    const PGresult* steps = results[2].get();
    for (int i = 0; i < PQntuples(steps); ++i) {
        TStoredTable* t = tableOf(steps, i);
        if (!t) continue;
        // As stored: the replay judges what a damaged row says.
        TStoredStep s;
        s.Sequence = PgInteger(steps, i, 1);
        s.Kind = TStoredStep::TKind(PgInteger(steps, i, 2));
        s.Seat = int(PgInteger(steps, i, 3));
        s.Command.Kind = TCommand::TKind(PgInteger(steps, i, 4));
        s.Command.Choice = TBid(PgInteger(steps, i, 5));
        s.Command.First = uint16_t(PgInteger(steps, i, 6));
        s.Command.Second = uint16_t(PgInteger(steps, i, 7));
        s.Deck = DeckOfText(PgText(steps, i, 8));
        s.Name = PgText(steps, i, 9);
        // A NULL level becomes -1, which keeps it apart from a stored level 0.
        s.ComputerLevel = PQgetisnull(steps, i, 10) ? -1 : int(PgInteger(steps, i, 10));
        s.ComputerSeed = uint64_t(PgInteger(steps, i, 11));
        s.TokenHash = HexBytes(PgText(steps, i, 12));
        t->Steps.push_back(std::move(s));
    }
    const PGresult* rows = results[3].get();
    for (int i = 0; i < PQntuples(rows); ++i)
        if (TStoredTable* t = tableOf(rows, i))
            t->Rows.push_back({int(PgInteger(rows, i, 2)), int32_t(PgInteger(rows, i, 3)),
                               int32_t(PgInteger(rows, i, 4))});
    result.LastOrdinal = PgInteger(last.get(), 0, 0);
    // The caller's tables are replaced only here, so a failed load leaves them as they were.
    tables = std::move(result);
    return true;
}
