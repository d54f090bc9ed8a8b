// The game server and its store: every change at a table queued to the
// store as it is made, the frames that show it held back until the store has
// committed it, a table taken back to its last committed step when a commit
// fails, and the tables restored at a start.

#include "server/ServerTables.h"

#include "platform/ErrorReport.h"
#include "server/GameArchive.h"
#include "server/Secrets.h"
#include "server/TokenHash.h"
#include "server/WebSocket.h"
#include "server/WriteBatch.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>

namespace {

constexpr int ProbeMs = 1000;
// Close code 1012 (service restart): the client comes back at once and
// finds its table, or is told it is gone.
constexpr int CloseServiceRestart = 1012;

// A seeded server's number for one table: the first table's is the seed, so
// a server's first table deals what the seeded shuffle alone deals.
uint64_t TableSeed(uint64_t seed, int64_t ordinal) {
    uint64_t x = seed + uint64_t(ordinal - 1) * 0x9e3779b97f4a7c15ULL;
    if (ordinal == 1) return x;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
    return x ^ (x >> 31);
}

const QJsonObject NewTableFailed{
    {"type", "error"},
    {"request", "newTable"},
    {"reason", "the server could not record the new table; try again"}};

} // namespace

void TServerTables::SetStore(std::unique_ptr<TTableStore> store) {
    TableStore = std::move(store);
    if (!TableStore) return;
    FlushStore = [this] { TableStore->Flush(); };
    StoreHealthy = [this] { return !StoreLost && TableStore->Healthy(); };
    StoreCounters = [this] { return TableStore->Counters(); };
    TableStore->SetReceiver(
        this, [this](const TStoreCommit& report) { Guarded([&] { OnCommitted(report); }); },
        [this](const QString& why) { Guarded([&] { OnStoreLost(why); }); });
    StoreProbe.setSingleShot(true);
    connect(&StoreProbe, &QTimer::timeout, this, [this] {
        if (TableStore && !StoreLost && !UnrecordedTables.isEmpty()) {
            TableStore->Queue(TStoreWrite{});
            StoreProbe.start(ProbeMs);
        }
    });
    StartAccounts();
}

TDeckFeed::TFresh TServerTables::FreshDecks(int64_t ordinal) const {
    if (!Config.Seed)
        return [](int) {
            return ShuffledDeck(StandardCardSet(), [](uint64_t n) {
                return QRandomGenerator::system()->bounded(quint64(n));
            });
        };
    struct TSeeded {
        uint64_t Seed;
        TShuffleGenerator Gen;
        int Next = 1;
    };
    const uint64_t seed = TableSeed(*Config.Seed, ordinal);
    auto seeded = std::make_shared<TSeeded>(TSeeded{seed, TShuffleGenerator(seed)});
    return [seeded](int deal) {
        if (deal != seeded->Next) {
            // A restored table: the shuffles before its deal are drawn again.
            seeded->Gen.seed(seeded->Seed);
            for (int d = 1; d < deal; ++d)
                ShuffledDeck(seeded->Gen);
        }
        seeded->Next = deal + 1;
        return ShuffledDeck(seeded->Gen);
    };
}

uint64_t TServerTables::ComputerSeed(int64_t ordinal, int seat) const {
    return Config.Seed ? TableSeed(*Config.Seed, ordinal) + uint64_t(seat)
                       : QRandomGenerator::system()->generate64();
}

void TServerTables::MakeTableOf(TTableEntry& entry, std::unique_ptr<TTable> table,
                                std::shared_ptr<TDeckFeed> feed) {
    entry.Table = std::move(table);
    entry.Feed = std::move(feed);
    entry.Sheet = TSheetJson();
    entry.RowsQueued = entry.Table->Rows().size();
}

// -- Recording -----------------------------------------------------------------------

uint64_t TServerTables::Record(TTableEntry& entry, TStoreWrite write) {
    if (!TableStore) return 0;
    write.Code = entry.Code;
    const bool settled = Settled(entry);
    entry.LastTicket = TableStore->Queue(std::move(write));
    if (settled) entry.OldestUnsettled = entry.LastTicket;
    UnsettledTables.insert(entry.Code);
    return entry.LastTicket;
}

void TServerTables::RecordStep(TTableEntry& entry, TStoredStep step) {
    if (!TableStore) return;
    step.Sequence = ++entry.Steps;
    TStoreWrite write;
    write.Kind = TStoreWrite::TableStep;
    write.Step = std::move(step);
    Record(entry, std::move(write));
}

void TServerTables::RecordRows(TTableEntry& entry) {
    const std::vector<TScoreRow>& rows = entry.Table->Rows();
    for (; entry.RowsQueued < rows.size(); ++entry.RowsQueued) {
        TStoreWrite write;
        write.Kind = TStoreWrite::ScoreRow;
        write.RowIndex = int(entry.RowsQueued);
        write.Row = rows[entry.RowsQueued];
        Record(entry, std::move(write));
    }
}

void TServerTables::RecordJoin(TTableEntry& entry, int seat, int level, uint64_t seed) {
    TStoredStep step;
    step.Kind = TStoredStep::Join;
    step.Seat = seat;
    step.Name = entry.Table->Seat(seat).Name;
    step.ComputerLevel = level;
    step.ComputerSeed = seed;
    step.TokenHash = entry.TokenHashes[std::size_t(seat)];
    step.Account = level < 0 ? entry.Accounts[std::size_t(seat)] : 0;
    RecordStep(entry, std::move(step));
}

std::string TServerTables::ApplyCommand(TTableEntry& entry, int seat, const TCommand& command) {
    const std::string refusal = entry.Table->Command(seat, command);
    if (!refusal.empty() || !TableStore) return refusal;
    TStoredStep step;
    step.Kind = TStoredStep::Move;
    step.Seat = seat;
    step.Command = command;
    if (command.Kind == TCommand::Deal) step.Deck = entry.Table->Deal()->Deck();
    RecordStep(entry, std::move(step));
    RecordRows(entry);
    return {};
}

void TServerTables::LeaveSeat(TTableEntry& entry, int seat) {
    entry.TokenHashes[std::size_t(seat)].clear();
    entry.Accounts[std::size_t(seat)] = 0;
    if (!entry.Table->Seat(seat).Taken) return;
    const TTableStage before = entry.Table->Stage();
    entry.Table->Leave(seat);
    TStoredStep step;
    step.Kind = TStoredStep::Leave;
    step.Seat = seat;
    RecordStep(entry, std::move(step));
    // The game is over: it is kept now, and its link opens while its
    // players still look at the last deal.
    if (before != TTableStage::Over && entry.Table->Stage() == TTableStage::Over) {
        TStoreWrite over;
        over.Kind = TStoreWrite::GameOver;
        Record(entry, std::move(over));
    }
}

bool TServerTables::Settled(const TTableEntry& entry) const {
    return !TableStore || entry.LastTicket <= SettledTicket;
}

void TServerTables::SendRecorded(TTableEntry& entry, TWebSocket* socket, const QByteArray& frame) {
    if (Settled(entry))
        Send(socket, frame);
    else
        entry.Pending.push_back({entry.LastTicket, socket, frame});
}

bool TServerTables::Recordable(TClient& c, const QString& request, const TTableEntry& entry) {
    if (!entry.Unrecorded) return true;
    Refuse(c, request,
           "the server cannot record this table's moves just now; try again in a moment");
    return false;
}

// -- Reports of the store --------------------------------------------------------------

void TServerTables::OnCommitted(const TStoreCommit& report) {
    if (report.UpTo <= SettledTicket) return;
    SettledTicket = report.UpTo;
    if (!report.Ok) {
        Log("the store could not commit: " + report.Error);
        // Every table with a write in the failed range goes back to what is
        // stored; a table whose writes all came after it plays on.
        std::vector<QString> failed;
        for (const QString& code : UnsettledTables) {
            const auto t = Tables.find(code);
            if (t != Tables.end() && t->second->OldestUnsettled <= report.UpTo)
                failed.push_back(code);
        }
        for (const QString& code : failed)
            RollBack(code);
        if (!UnrecordedTables.isEmpty() && !StoreProbe.isActive()) StoreProbe.start(ProbeMs);
    } else if (!UnrecordedTables.isEmpty()) {
        Log("the store takes writes again");
        for (const QString& code : UnrecordedTables) {
            const auto t = Tables.find(code);
            if (t != Tables.end()) t->second->Unrecorded = false;
        }
        UnrecordedTables.clear();
    }
    std::vector<QString> done;
    for (const QString& code : UnsettledTables) {
        const auto t = Tables.find(code);
        if (t == Tables.end()) {
            done.push_back(code);
            continue;
        }
        TTableEntry& entry = *t->second;
        // What the commit lets go at this table, one send per connection.
        TWriteBatch batch;
        std::size_t sent = 0;
        for (; sent < entry.Pending.size() && entry.Pending[sent].Ticket <= SettledTicket; ++sent)
            if (entry.Pending[sent].Socket)
                Send(entry.Pending[sent].Socket, entry.Pending[sent].Frame);
        entry.Pending.erase(entry.Pending.begin(), entry.Pending.begin() + qsizetype(sent));
        if (!Settled(entry)) {
            entry.OldestUnsettled = SettledTicket + 1;
            continue;
        }
        done.push_back(code);
        if (entry.PublishDue) Publish(entry);
    }
    for (const QString& code : done)
        UnsettledTables.remove(code);
}

void TServerTables::RollBack(const QString& code) {
    const auto t = Tables.find(code);
    if (t == Tables.end()) return;
    TTableEntry& entry = *t->second;
    // What is committed is in the store: the server keeps no copy of a
    // table's log, which would grow with every move.
    std::unique_ptr<TReplayedTable> replayed;
    QString why = "it was never stored";
    TStoredTables stored;
    if (entry.MadeTicket < entry.OldestUnsettled && TableStore->Load(code, stored, why)) {
        why = "it is not in the store";
        for (const TStoredTable& table : stored.Tables) {
            if (table.Code != code) continue;
            std::string problem;
            replayed =
                ReplayTable(table.Steps, table.Steps.size(), FreshDecks(entry.Ordinal), problem);
            why = QString::fromStdString(problem);
        }
    }
    if (!replayed) {
        Log(QString("table %1: not recorded, and cannot be taken back (%2); dropped")
                .arg(code, why));
        for (const TPendingFrame& p : entry.Pending)
            if (p.Socket && p.Frame.contains("\"tableCreated\""))
                Send(p.Socket, QJsonDocument(NewTableFailed).toJson(QJsonDocument::Compact));
        for (int s = 1; s <= 3; ++s)
            if (TWebSocket* socket = entry.Sockets[std::size_t(s)])
                Unseat(socket, "join", "the server could not record the table; try again");
        Tables.erase(t);
        UnsettledTables.remove(code);
        return;
    }
    Log(QString("table %1: not recorded; back at step %2").arg(code).arg(replayed->Steps()));
    const std::array<QByteArray, 4> hashes = entry.TokenHashes;
    entry.Steps = replayed->Steps();
    entry.Talk = replayed->Talk();
    entry.Pending.clear();
    const std::array<TStoredSeat, 4> seats = replayed->Seats();
    MakeTableOf(entry, replayed->TakeTable(), replayed->Feed());
    for (int s = 1; s <= 3; ++s) {
        const std::size_t i = std::size_t(s);
        const TStoredSeat& seat = seats[i];
        entry.TokenHashes[i] = seat.TokenHash;
        auto& computer = entry.Computers[i];
        if (seat.Taken && seat.ComputerLevel != -1) {
            if (!computer || int(computer->Level()) != seat.ComputerLevel)
                computer = std::make_unique<TComputerSeat>(s, TLevel(seat.ComputerLevel),
                                                           seat.ComputerSeed);
        } else {
            computer.reset();
        }
        entry.ComputerDue[i] = false;
        // A connection whose seat was not recorded sits there no more.
        if (TWebSocket* socket = entry.Sockets[i]) {
            if (!seat.Taken || seat.ComputerLevel != -1 || seat.TokenHash != hashes[i]) {
                entry.Sockets[i] = nullptr;
                Unseat(socket, "join", "the server could not record this seat; try again");
            }
        }
        if (seat.Taken && seat.ComputerLevel == -1 && !seat.TokenHash.isEmpty() &&
            !entry.Sockets[i] && !entry.Table->Seat(s).StandIn)
            KeepAway(entry, s);
    }
    RestoreStandIns(entry);
    entry.Unrecorded = true;
    entry.PublishDue = true;
    UnrecordedTables.insert(code);
}

void TServerTables::Unseat(TWebSocket* socket, const QString& request, const QString& reason) {
    auto c = Clients.find(socket);
    if (c == Clients.end()) return;
    c->Table.clear();
    c->Seat = 0;
    Refuse(*c, request, reason);
}

void TServerTables::KeepAway(TTableEntry& entry, int seat, int graceMs) {
    entry.Table->SetAway(seat, true);
    const uint64_t epoch = ++entry.AwayEpoch[std::size_t(seat)];
    const QString code = entry.Code;
    QTimer::singleShot(graceMs < 0 ? Config.GraceMs : graceMs, this, [this, code, seat, epoch] {
        Guarded([&] { SeatLost(code, seat, epoch); });
    });
}

void TServerTables::OnStoreLost(const QString& why) {
    if (StoreLost) return;
    StoreLost = true;
    // One of several servers behind a proxy (a server of a sign) takes no
    // new connection any more: a client that comes back at once after 1012
    // reaches, through the proxy, the backup that takes the tables over
    // from the database, rather than this process to be told they are gone.
    if (!Config.CodePrefix.isNull()) Links.StopListening();
    Log(QString("the store is lost (%1): its %2 tables are not served any more")
            .arg(why)
            .arg(Tables.size()));
    // Served unrecorded, a table would lose at the next restart what its
    // players saw; closed with 1012, their clients come back to be told.
    for (auto& [code, entry] : Tables)
        for (int s = 1; s <= 3; ++s)
            if (TWebSocket* socket = entry->Sockets[std::size_t(s)]) {
                auto c = Clients.find(socket);
                if (c != Clients.end()) {
                    c->Table.clear();
                    c->Seat = 0;
                }
                Links.CloseNow(socket, CloseServiceRestart, "the server lost its store");
            }
    Tables.clear();
    UnsettledTables.clear();
    UnrecordedTables.clear();
}

// -- A start ------------------------------------------------------------------------------

bool TServerTables::Restore(QString& error) {
    if (!TableStore) return true;
    if (!RestoreSign(Config.CodePrefix.isNull() ? QString() : QString(Config.CodePrefix), error))
        return false;
    // Once the tables are claimed: a store may write nothing before.
    StartKeepingGames();
    return true;
}

bool TServerTables::RestoreSign(const QString& prefix, QString& error) {
    TStoredTables stored;
    if (!TableStore->Load(prefix, stored, error)) return false;
    LastOrdinal = std::max(LastOrdinal, stored.LastOrdinal);
    int restored = 0;
    for (TStoredTable& table : stored.Tables) {
        if (Tables.count(table.Code)) continue;
        std::string problem;
        const TTableOptions options = TTableOptions::FromJson(table.Options);
        std::unique_ptr<TReplayedTable> replayed =
            ReplayTable(table.Steps, table.Steps.size(), FreshDecks(table.Ordinal), problem);
        if (!replayed) {
            // Kept in the store for a person to look at, and not served.
            ReportError(QString("table %1 cannot be rebuilt from the store (%2); it is left out")
                            .arg(table.Code, QString::fromStdString(problem)));
            continue;
        }
        auto entry = std::make_unique<TTableEntry>();
        entry->Code = table.Code;
        entry->Ordinal = table.Ordinal;
        entry->MadeMs = table.MadeMs;
        entry->GameId = table.GameId.isEmpty() ? NewGameId() : table.GameId;
        entry->Steps = replayed->Steps();
        entry->WatchersAllowed = WatchersAllowedBy(table.Options);
        entry->Talk = replayed->Talk();
        entry->Open.Options = options;
        const std::array<TStoredSeat, 4> seats = replayed->Seats();
        MakeTableOf(*entry, replayed->TakeTable(), replayed->Feed());
        entry->EmptySince = Clock.elapsed();
        QString clockFault;
        entry->MoveClock = TMoveClock(TMoveClockSetting::ReadFrom(
            QJsonDocument::fromJson(table.Options).object(), clockFault));
        if (!clockFault.isEmpty())
            ReportError(
                QString("table %1: %2; it plays on without a clock").arg(table.Code, clockFault));
        TTableEntry& e = *entry;
        Tables.emplace(table.Code, std::move(entry));
        for (int s = 1; s <= 3; ++s) {
            const TStoredSeat& seat = seats[std::size_t(s)];
            if (!seat.Taken) continue;
            e.TokenHashes[std::size_t(s)] = seat.TokenHash;
            if (seat.ComputerLevel != -1)
                e.Computers[std::size_t(s)] = std::make_unique<TComputerSeat>(
                    s, TLevel(seat.ComputerLevel), seat.ComputerSeed);
            else if (!seat.TokenHash.isEmpty() && !e.Table->Seat(s).StandIn)
                KeepAway(e, s);
        }
        RestoreStandIns(e);
        Publish(e);
        ++restored;
    }
    Log(QString("restored %1 tables from %2").arg(restored).arg(TableStore->Describe()));
    return true;
}
