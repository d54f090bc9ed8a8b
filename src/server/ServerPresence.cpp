// The game server's tables and the connections at them: a connection that
// says hello comes to the tables, each of its messages goes to the handler
// of its request, and one that goes leaves its seat kept for the grace
// period (or free again); a seat not taken back in time leaves its table,
// and tables nobody is at are dropped.

#include "server/ServerTables.h"

#include "platform/ErrorReport.h"
#include "server/MessageFrame.h"
#include "server/WebSocket.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>

namespace {

// An empty table can outlive EmptyTableMs by up to about this long, since only a sweep looks for
// it.
constexpr int SweepMs = 1000;
// The length of the window behind the per-minute limits of an address; CountFor and Sweep must
// agree on it.
constexpr qint64 AddressWindowMs = 60000;

} // namespace

TServerTables::TServerTables(TServerConfig config, TConnectionSide& links, QObject* parent)
    : QObject(parent), Config(std::move(config)), Links(links) {
    // Started before the timer, since Sweep and CountFor measure their times against this clock.
    Clock.start();
    connect(&SweepTimer, &QTimer::timeout, this, [this] { Guarded([this] { Sweep(); }); });
    SweepTimer.start(SweepMs);
}

// Flushes before reading the counters, so that writes still queued are in the printed figures. The
// store counts seconds and the line shows milliseconds: 0.25 prints as 250.
TServerTables::~TServerTables() {
    if (Config.Stats && TableStore) {
        TableStore->Flush();
        const TStoreCounters n = TableStore->Counters();
        std::fprintf(stderr,
                     "voru-server: the store committed %llu writes in %llu commits (%llu failed), "
                     "%.0f ms committing\n",
                     static_cast<unsigned long long>(n.Writes),
                     static_cast<unsigned long long>(n.Commits),
                     static_cast<unsigned long long>(n.Failures), n.CommitSeconds * 1000);
    }
}

// The pointer is borrowed from the table's entry and is good only until that table is dropped; an
// unknown code gives null.
const TTable* TServerTables::FindTable(const QString& code) const {
    const auto it = Tables.find(code);
    return it == Tables.end() ? nullptr : it->second->Table.get();
}

void TServerTables::Log(const QString& line) const {
    if (!Config.Log) return;
    std::fprintf(stderr, "voru-server: %s\n", qPrintable(line));
}

// The new record has no table yet, so a connection that goes before taking a seat passes through
// Gone without touching one.
void TServerTables::Greeted(const TPeer& peer) {
    TClient c;
    c.Socket = peer.Socket;
    c.Id = peer.Id;
    c.Address = peer.Address;
    c.PathTable = peer.PathTable;
    c.Version = peer.Version;
    Clients.insert(peer.Socket, c);
}

// A message from a socket that was never greeted, or has already gone, is dropped without an
// answer.
void TServerTables::Message(TWebSocket* socket, const TClientMessage& message) {
    auto it = Clients.find(socket);
    if (it != Clients.end()) Handle(*it, message);
}

void TServerTables::Handle(TClient& c, const TClientMessage& m) {
    // Asked before anything else, so a request refused here reaches no handler.
    if (WatcherRefused(c, m)) return;
    switch (m.Type) {
    case TClientMessage::Hello:
        Refuse(c, "hello", "this connection has said hello already");
        return;
    case TClientMessage::NewTable:
        NewTable(c, m);
        return;
    case TClientMessage::Join:
        Join(c, m);
        return;
    case TClientMessage::Resume:
        Resume(c, m);
        return;
    case TClientMessage::AddComputer:
        AddComputer(c, m);
        return;
    case TClientMessage::Leave:
        Leave(c);
        return;
    case TClientMessage::Deal:
        // The five moves share one handler; the text names the request.
        Move(c, m, "deal");
        return;
    case TClientMessage::Bid:
        Move(c, m, "bid");
        return;
    case TClientMessage::LayAway:
        Move(c, m, "layAway");
        return;
    case TClientMessage::Play:
        Move(c, m, "play");
        return;
    case TClientMessage::Ok:
        Move(c, m, "ok");
        return;
    case TClientMessage::Hint:
        Hint(c);
        return;
    case TClientMessage::Sync:
        Sync(c);
        return;
    case TClientMessage::Watch:
        Watch(c, m);
        return;
    case TClientMessage::Say:
        Say(c, m);
        return;
    case TClientMessage::MakeAccount:
    case TClientMessage::LogIn:
    case TClientMessage::LogInSession:
    case TClientMessage::LogOut:
    case TClientMessage::ChangePassword:
    case TClientMessage::DeleteAccount:
        AccountRequest(c, m);
        return;
    case TClientMessage::MyGames:
    case TClientMessage::RecentGames:
        ListGames(c, m);
        return;
    case TClientMessage::Lobby:
        Lobby(c, m);
        return;
    case TClientMessage::PlayNow:
        PlayNow(c, m);
        return;
    case TClientMessage::Leaderboard:
    case TClientMessage::PlayerPage:
        RatingRequest(c, m);
        return;
    }
}

void TServerTables::Gone(TWebSocket* socket) {
    auto it = Clients.find(socket);
    if (it == Clients.end()) return;
    // Copied out because erasing the client below ends the use of the iterator.
    // ForgetLobbyConnection needs the record too, so it runs before the erase.
    const QString code = it->Table;
    const int seat = it->Seat;
    const QString watching = it->Watching;
    ForgetLobbyConnection(*it);
    Clients.erase(it);
    if (!watching.isEmpty()) WatcherGone(socket, watching);
    if (code.isEmpty()) return;
    const auto t = Tables.find(code);
    if (t == Tables.end()) return;
    TTableEntry& entry = *t->second;
    // Another connection may have taken the seat over in the meantime; the end of the old one must
    // not empty it.
    if (entry.Sockets[std::size_t(seat)] != socket) return;
    // Cleared even while stopping, so no pointer to a closed socket stays behind; Reopen later
    // starts the wait for the seat's player.
    entry.Sockets[std::size_t(seat)] = nullptr;
    // Closed by Shutdown: the seat stays as it was committed.
    if (Stopping) return;
    if (entry.Open.Options.Open && entry.Table->LeaveFrees()) {
        // A page that goes from the lobby to the table's own page comes back
        // within moments; a seat not taken back is free again.
        KeepAway(entry, seat, Config.OpenSeatHoldMs);
        Publish(entry);
        return;
    }
    if (entry.Table->Stage() == TTableStage::Waiting || entry.Table->Stage() == TTableStage::Over) {
        // Nothing to keep: a seat of a game not begun is free again.
        if (entry.Table->Stage() == TTableStage::Waiting) LeaveSeat(entry, seat);
        // Published before the drop, which may destroy the table that entry refers to. SeatLost
        // keeps the same order.
        Publish(entry);
        DropTableIfEmpty(code);
        return;
    }
    KeepAway(entry, seat);
    Log(QString("table %1: seat %2 lost its connection; kept for %3 ms")
            .arg(code)
            .arg(seat)
            .arg(Config.GraceMs));
    Publish(entry);
}

// Ends the wait for a player who has not come back. The epoch tells one absence from another: a
// call carrying 4 does nothing once the seat's AwayEpoch is 5, and neither does one for a seat
// that has a socket again.
void TServerTables::SeatLost(const QString& code, int seat, uint64_t epoch) {
    const auto t = Tables.find(code);
    if (t == Tables.end()) return;
    TTableEntry& entry = *t->second;
    if (Stopping || entry.AwayEpoch[std::size_t(seat)] != epoch || entry.Sockets[std::size_t(seat)])
        return;
    // A computer steps in only when the table asks for it, a game is under way that leaving would
    // not simply free the seat of, and another person is still there to play on. Otherwise the
    // seat is given up below.
    if (entry.Open.Options.KeepWarm && !entry.Table->LeaveFrees() &&
        entry.Table->Stage() != TTableStage::Over && AnyPersonHere(entry, seat)) {
        Log(QString("table %1: seat %2 did not come back; a computer plays it meanwhile")
                .arg(code)
                .arg(seat));
        StandIn(entry, seat);
        Publish(entry);
        return;
    }
    Log(QString("table %1: seat %2 did not come back; it has left").arg(code).arg(seat));
    LeaveSeat(entry, seat);
    Publish(entry);
    DropTableIfEmpty(code);
}

void TServerTables::Sweep() {
    if (Stopping) return;
    const qint64 now = Clock.elapsed();
    // Codes are collected first because DropTable changes Tables, which must not happen while the
    // loop walks it.
    std::vector<QString> empty;
    for (const auto& [code, entry] : Tables)
        if (TableIsEmpty(*entry) && now - entry->EmptySince >= Config.EmptyTableMs)
            empty.push_back(code);
    for (const QString& code : empty) {
        Log(QString("table %1: nobody is at it; dropped").arg(code));
        DropTable(code);
    }
    // Forgetting an expired window loses nothing, as CountFor would reset it anyway; it keeps
    // Addresses from growing with every address ever seen. A window begun at 5000 goes from 65000
    // on.
    for (auto it = Addresses.begin(); it != Addresses.end();)
        it = now - it->WindowStart >= AddressWindowMs ? Addresses.erase(it) : std::next(it);
}

// Windows are fixed, not sliding: one begun at 10000 keeps its counts until the first call at
// 70000 or later, which starts again from zero. The caller changes the counts through the
// reference, which a later Sweep may invalidate.
TServerTables::TAddressCount& TServerTables::CountFor(const QString& address) {
    TAddressCount& count = Addresses[address];
    const qint64 now = Clock.elapsed();
    if (now - count.WindowStart >= AddressWindowMs) {
        count = TAddressCount();
        count.WindowStart = now;
    }
    return count;
}

void TServerTables::Refuse(TClient& c, const QString& request, const QString& reason) {
    Send(c.Socket, ErrorFrame(request, reason));
}

// Takes up work again after a stop, with the tables still in memory. Waits begin afresh, so
// players get their full time to return.
void TServerTables::Reopen() {
    Stopping = false;
    const qint64 now = Clock.elapsed();
    for (auto& [code, entryPointer] : Tables) {
        TTableEntry& entry = *entryPointer;
        entry.ComputerDue.fill(false);
        const TTableStage stage = entry.Table->Stage();
        const bool kept = stage != TTableStage::Waiting && stage != TTableStage::Over;
        for (int s = 1; s <= 3 && kept; ++s) {
            // Only seats held by a person are waited for: computers need no connection, and a seat
            // without a token hash has nobody who could resume it.
            if (entry.Computers[std::size_t(s)] || entry.TokenHashes[std::size_t(s)].isEmpty())
                continue;
            KeepAway(entry, s);
        }
        // Zero means no start was noted. Setting it to now gives the table the whole of
        // EmptyTableMs before Sweep drops it.
        if (TableIsEmpty(entry) && entry.EmptySince == 0) entry.EmptySince = now;
        RunComputers(entry);
        // As a restored table's: every wait and reserve starts anew.
        entry.MoveClock = TMoveClock(entry.MoveClock.Settings());
        RunClock(entry);
    }
}
