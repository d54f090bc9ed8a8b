// The game server's open tables: the lobby that lists them live, Play now,
// the persons who take computers' seats between deals, the computers that
// take the empty seats after Play now's wait, and the computers that keep
// an away person's seat warm until the person is back.

#include "server/ServerTables.h"

#include "platform/ErrorReport.h"
#include "server/MessageFrame.h"
#include "server/WebSocket.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>

namespace {

// Lobby lists go out at most this often: a busy server changes its open
// tables many times a second, and a follower wants the latest list only.
constexpr int LobbyPaceMs = 250;
// A fixed window, not a sliding one: it starts with the first request made 60 s or more after the
// last one began. A connection may so spend its whole allowance just before a window ends and
// again just after.
constexpr qint64 LobbyWindowMs = 60000;

} // namespace

// Counts Lobby and Play now requests of one connection apart, though both share one window and one
// limit. A refusal is sent from here, so the caller just returns, and a refused request adds
// nothing to the count.
bool TServerTables::LobbyRequestAllowed(TClient& c, const QString& request, bool playNow) {
    TLobbyCounts& counts = c.Lobby;
    const qint64 now = Clock.elapsed();
    if (now - counts.WindowStart >= LobbyWindowMs) {
        counts.WindowStart = now;
        counts.Lists = counts.PlayNows = 0;
    }
    int& used = playNow ? counts.PlayNows : counts.Lists;
    if (used >= Config.LobbyRequestsPerConnection) {
        Refuse(c, request,
               playNow ? "too many Play now requests; try again in a minute"
                       : "too many lobby requests; try again in a minute");
        return false;
    }
    ++used;
    return true;
}

QString TServerTables::AccountCountKey(int64_t account) {
    // No address reads so: the counts of an account and of an address never meet.
    return "account " + QString::number(account);
}

// Tests the account first, then the address, so that neither a new address nor a new login alone
// gets round its own count. It raises no count itself. PlayNow asks before it may make a table,
// and JoinOpen asks again for whoever calls it.
bool TServerTables::OpenJoinAllowed(TClient& c, const QString& request) {
    if (c.Login.Id &&
        CountFor(AccountCountKey(c.Login.Id)).OpenLeaves >= Config.OpenLeavesPerMinute) {
        Refuse(c, request, "this account has left open tables too often; try again in a minute");
        return false;
    }
    if (CountFor(c.Address).OpenLeaves < Config.OpenLeavesPerMinute) return true;
    Refuse(c, request, "this address has left open tables too often; try again in a minute");
    return false;
}

// -- The lobby ------------------------------------------------------------------------

void TServerTables::Lobby(TClient& c, const TClientMessage& m) {
    // Asked before Follow is looked at, so a request to stop following uses up the allowance too.
    if (!LobbyRequestAllowed(c, "lobby", false)) return;
    if (!m.Follow) {
        ForgetLobbyConnection(c);
        return;
    }
    if (!c.Lobby.Following) {
        // The hash makes a missing address 0. The count is the number of that address's following
        // connections, so it goes up with Following and comes down in ForgetLobbyConnection. A
        // connection that follows already skips this and just gets a fresh list.
        int& from = Board.FollowersFrom[c.Address];
        if (from >= Config.LobbyFollowersPerAddress) {
            Refuse(c, "lobby", "too many connections follow the lobby from this address");
            return;
        }
        ++from;
        c.Lobby.Following = true;
        Board.Followers.insert(c.Socket);
    }
    Send(c.Socket, LobbyFrame());
}

// Builds the list anew from the tables at each call. The pairs hold plain pointers into Tables, so
// no table may be added or removed before the frame is made.
QByteArray TServerTables::LobbyFrame() const {
    std::vector<std::pair<qint64, const TTableEntry*>> open;
    for (const auto& [code, entry] : Tables)
        if (!entry->Unrecorded && HasRoom(*entry->Table, entry->Open))
            open.emplace_back(entry->Open.WaitingSince, entry.get());
    // Those that waited longest first, as Play now takes them.
    std::sort(open.begin(), open.end(), [](const auto& a, const auto& b) {
        // The code settles equal times, so the order does not hang on how Tables is walked.
        return a.first != b.first ? a.first < b.first : a.second->Code < b.second->Code;
    });
    QJsonArray tables;
    for (std::size_t i = 0; i < open.size() && int(i) < Config.LobbyListCap; ++i)
        tables.append(
            LobbyEntry(open[i].second->Code, *open[i].second->Table, open[i].second->Open));
    // With a cap of 50 and 53 open tables, 50 are listed and "more" is 3; with 20 open it is 0,
    // not -30.
    return Frame({{"type", "lobby"},
                  {"tables", tables},
                  {"more", std::max(0, int(open.size()) - Config.LobbyListCap)}});
}

// The first change arms one timer and later ones ride on it, as the list is built when the timer
// fires: changes at 0, 100 and 240 ms give one list at about 250 ms. With no followers nothing is
// armed, since a new follower gets the current list from Lobby at once.
void TServerTables::LobbyChanged() {
    if (Board.Followers.isEmpty() || Board.Due) return;
    Board.Due = true;
    QTimer::singleShot(LobbyPaceMs, this, [this] { Guarded([this] { SendLobby(); }); });
}

void TServerTables::SendLobby() {
    // Cleared before the early return: left set, it would keep LobbyChanged from ever arming a
    // timer again.
    Board.Due = false;
    if (Stopping || Board.Followers.isEmpty()) return;
    const QByteArray frame = LobbyFrame();
    for (TWebSocket* socket : Board.Followers)
        Send(socket, frame);
}

// Undoes both ties a connection may have to the open tables: its following, and its wait for a
// computer's seat. Each part does nothing when there is no such tie, so calling it twice is
// harmless.
void TServerTables::ForgetLobbyConnection(TClient& c) {
    if (c.Lobby.Following) {
        c.Lobby.Following = false;
        Board.Followers.remove(c.Socket);
        const auto from = Board.FollowersFrom.find(c.Address);
        if (from != Board.FollowersFrom.end() && --from.value() <= 0)
            Board.FollowersFrom.erase(from);
    }
    if (c.Lobby.ArrivingAt.isEmpty()) return;
    const auto t = Tables.find(c.Lobby.ArrivingAt);
    // Cleared before the table's lookup is tested, so that a connection whose table has gone is
    // free to ask for another seat.
    c.Lobby.ArrivingAt.clear();
    if (t == Tables.end()) return;
    std::erase_if(t->second->Open.Arrivals,
                  [&](const TOpenSeats::TArrival& a) { return !a.Socket || a.Socket == c.Socket; });
    LobbyChanged();
}

// -- Play now and joining open tables -----------------------------------------------

void TServerTables::PlayNow(TClient& c, const TClientMessage& m) {
    // A connection has one seat or one awaited seat at most. This and the path are tested before
    // any counting, so these refusals cost none of the allowance.
    if (!c.Table.isEmpty() || !c.Lobby.ArrivingAt.isEmpty()) {
        Refuse(c, "playNow", "this connection has a seat already");
        return;
    }
    if (!c.PathTable.isEmpty()) {
        Refuse(c, "playNow",
               QString("this connection was opened for table %1; connect to / for Play now")
                   .arg(c.PathTable));
        return;
    }
    if (!LobbyRequestAllowed(c, "playNow", true) || !OpenJoinAllowed(c, "playNow")) return;
    TAddressCount& count = CountFor(c.Address);
    if (count.PlayNows >= Config.PlayNowPerMinute) {
        Refuse(c, "playNow", "too many Play now requests from this address; try again in a minute");
        return;
    }
    ++count.PlayNows;
    const TTableOptions options = TTableOptions::Of(m);
    // The open table that has waited longest for a player; with computers
    // asked for, one whose computers are of the level asked for.
    TTableEntry* best = nullptr;
    // A search for the smallest WaitingSince, the lower code winning a tie. Of two tables with
    // room since 4001 and 9001 the first is taken, unless computers are asked for and its level is
    // another. Without computers asked for, the level does not matter.
    for (auto& [code, entry] : Tables) {
        if (entry->Unrecorded || !HasRoom(*entry->Table, entry->Open)) continue;
        if (m.Computers && entry->Open.Options.Level != options.Level) continue;
        if (!best || entry->Open.WaitingSince < best->Open.WaitingSince ||
            (entry->Open.WaitingSince == best->Open.WaitingSince && code < best->Code))
            best = entry.get();
    }
    if (!best) best = MakeTable(c, options, "playNow");
    if (!best) return;
    // Copied because best may dangle once JoinOpen has written its frames; it is not used after
    // that call.
    const QString code = best->Code;
    const uint64_t serial = best->Serial;
    JoinOpen(c, *best, m.Name.trimmed().isEmpty() ? QString("Player") : m.Name, "playNow");
    // The table may have gone while its frames were written.
    TTableEntry* entry = EntryOf(code, serial);
    if (m.Computers && entry) ArmFill(*entry, m.WaitMs > 0 ? m.WaitMs : Config.PlayNowWaitMs);
}

// Seats the person at once when a seat is empty. Otherwise the person is queued in Arrivals for a
// computer's seat, which AfterOpenChange hands over between deals. With neither to be had, the
// request is refused and counted as a failed join of the address.
void TServerTables::JoinOpen(TClient& c, TTableEntry& entry, const QString& typedName,
                             const QString& request) {
    if (!OpenJoinAllowed(c, request)) return;
    // Cut and cleaned as every name (Table.h), whatever the request.
    QList<char32_t> kept;
    // Counted in code points, not UTF-16 units, so a character outside the basic plane counts once
    // and is never cut in half. The trim comes after the cut, so leading spaces use up length; a
    // name of spaces alone ends as "Player".
    for (const char32_t ch : typedName.toUcs4())
        if (QChar::isPrint(ch) && kept.size() < TTable::MaxNameLength) kept.push_back(ch);
    QString name = QString::fromUcs4(kept.constData(), kept.size()).trimmed();
    if (name.isEmpty()) name = "Player";
    TTable& table = *entry.Table;
    std::string refusal;
    if (FreeSeats(table) > 0) {
        const int seat = table.Join(name.toStdString(), false, refusal);
        if (seat == 0) {
            ++CountFor(c.Address).FailedJoins;
            Refuse(c, request, QString::fromStdString(refusal));
            return;
        }
        Seated(c, entry, seat);
        Publish(entry);
        return;
    }
    if (TakeableComputerSeats(table, entry.Open) <= 0) {
        ++CountFor(c.Address).FailedJoins;
        Refuse(c, request,
               table.Stage() == TTableStage::Over ? "the game at this table is over"
                                                  : TTable::TooManyPlayers);
        return;
    }
    // A computer's seat: taken at once between deals, else when the deal in
    // play is over.
    entry.Open.Arrivals.push_back({c.Socket, name.toStdString()});
    // Goes with the entry in Arrivals: both are set here, and both are cleared when the seat is
    // given or the wait is dropped. While it is set, PlayNow refuses the connection.
    c.Lobby.ArrivingAt = entry.Code;
    // A forecast for the client: AfterOpenChange chooses again when the seat is handed over, so
    // the person may get another one.
    const int seat = ComputerSeatToTake(table, entry.Open);
    const QString code = entry.Code;
    const uint64_t serial = entry.Serial;
    Log(QString("table %1: a person waits for a computer's seat").arg(code));
    Send(c.Socket, Frame({{"type", "seatComing"}, {"table", code}, {"seat", seat}}));
    if (TTableEntry* still = EntryOf(code, serial)) Publish(*still);
}

// -- After every change at an open table ------------------------------------------------

void TServerTables::AfterOpenChange(TTableEntry& entry) {
    TOpenSeats& open = entry.Open;
    TTable& table = *entry.Table;
    if (table.Stage() == TTableStage::Over) {
        // Nobody comes back for a seat a computer kept: its person was away
        // past the grace already.
        for (int s = 1; s <= 3; ++s)
            if (open.StandIn[std::size_t(s)]) {
                // Before LeaveSeat, so that the seat is given up without its computer. As the game
                // is over, EndStandIn records no Back step.
                EndStandIn(entry, s);
                LeaveSeat(entry, s);
            }
    }
    if (!open.Options.Open) return;
    while (!open.Arrivals.empty() && table.BetweenDeals()) {
        // Copied and taken off the queue before anything is sent, so an arrival is handled once,
        // whether it is seated, refused or gone. First come, first served.
        const TOpenSeats::TArrival arrival = open.Arrivals.front();
        open.Arrivals.erase(open.Arrivals.begin());
        auto c = arrival.Socket ? Clients.find(arrival.Socket) : Clients.end();
        if (c == Clients.end() || Links.Closing(c->Socket)) continue;
        c->Lobby.ArrivingAt.clear();
        const int seat = ComputerSeatToTake(table, open);
        if (seat == 0 || !table.TakeComputerSeat(seat, arrival.Name)) {
            // Refuse and Seated write frames, and the table may go meanwhile; entry, open and
            // table are references into it, so the loop goes on only if it is still found.
            const QString code = entry.Code;
            const uint64_t serial = entry.Serial;
            Refuse(*c, "join", TTable::TooManyPlayers);
            if (!EntryOf(code, serial)) return;
            continue;
        }
        // The seat's totals and rows stay with it: the sheet shows what the
        // computer scored before.
        entry.Computers[std::size_t(seat)].reset();
        entry.ComputerDue[std::size_t(seat)] = false;
        const QString code = entry.Code;
        const uint64_t serial = entry.Serial;
        Seated(*c, entry, seat);
        if (!EntryOf(code, serial)) return;
        Log(QString("table %1: a person takes the computer's seat %2").arg(code).arg(seat));
    }
    const bool room = HasRoom(table, open);
    // 0 means no room, so 1 is added to keep a clock reading of 0 apart from it. The time stands
    // while room lasts: room at 4000 ms gives 4001, a full table 0, and room again at 12000 gives
    // 12001, the back of the line.
    if (room && open.WaitingSince == 0) open.WaitingSince = Clock.elapsed() + 1;
    if (!room) open.WaitingSince = 0;
    LobbyChanged();
}

// Keeps the earliest time asked for; FillAt 0 means no wait is set. At 10000 a wait of 30000 sets
// 40000. At 12000 a wait of 60000 changes nothing, while one of 5000 sets 17000 and starts a
// second timer.
void TServerTables::ArmFill(TTableEntry& entry, int waitMs) {
    const qint64 at = Clock.elapsed() + waitMs;
    if (entry.Open.FillAt != 0 && entry.Open.FillAt <= at) return;
    entry.Open.FillAt = at;
    const QString code = entry.Code;
    const uint64_t serial = entry.Serial;
    QTimer::singleShot(waitMs, Qt::PreciseTimer, this,
                       [this, code, serial] { Guarded([&] { FillSeats(code, serial); }); });
}

// Takes code and serial rather than the entry, which may be gone when the timer fires.
void TServerTables::FillSeats(const QString& code, uint64_t serial) {
    if (Stopping) return;
    TTableEntry* entry = EntryOf(code, serial);
    // An earlier timer of a wait made shorter since does nothing.
    if (!entry || entry->Open.FillAt == 0) return;
    if (const qint64 early = entry->Open.FillAt - Clock.elapsed(); early > 0) {
        // A timer a little early (the system's timers may be) waits the rest.
        QTimer::singleShot(int(early), Qt::PreciseTimer, this,
                           [this, code, serial] { Guarded([&] { FillSeats(code, serial); }); });
        return;
    }
    // Cleared before the tests below, so the wait is spent even if no computer sits down, and a
    // later Play now can arm a new one.
    entry->Open.FillAt = 0;
    TTable& table = *entry->Table;
    // Computers only for a person who is there.
    if (table.Stage() != TTableStage::Waiting || entry->Unrecorded || !AnyPersonHere(*entry, 0))
        return;
    const TLevel level = entry->Open.Options.Level;
    while (FreeSeats(table) > 0) {
        std::string refusal;
        const int seat =
            table.Join(QString("Computer (%1)").arg(LevelName(level)).toStdString(), true, refusal);
        if (seat == 0) break;
        // Derived from the table's ordinal and the seat, as in StandIn and RestoreStandIns, so the
        // same seat of the same table gets the same seed again.
        const uint64_t seed = ComputerSeed(entry->Ordinal, seat);
        RecordJoin(*entry, seat, int(level), seed);
        entry->Computers[std::size_t(seat)] = std::make_unique<TComputerSeat>(seat, level, seed);
        Log(QString("table %1: a computer (%2) takes the empty seat %3")
                .arg(code, LevelName(level))
                .arg(seat));
    }
    // Once, after the loop, so that clients see all the new computers in one change.
    Publish(*entry);
}

// -- A lost seat kept warm --------------------------------------------------------------

bool TServerTables::AnyPersonHere(const TTableEntry& entry, int besides) const {
    // Seats run from 1 to 3, so besides 0 leaves none out.
    for (int s = 1; s <= 3; ++s)
        if (s != besides && entry.Sockets[std::size_t(s)] && !entry.Table->Seat(s).Computer)
            return true;
    return false;
}

void TServerTables::StandIn(TTableEntry& entry, int seat) {
    const std::size_t i = std::size_t(seat);
    if (entry.Open.StandIn[i] || entry.Computers[i]) return;
    entry.Open.StandIn[i] = true;
    entry.Table->SetStandIn(seat, true);
    entry.Computers[i] = std::make_unique<TComputerSeat>(seat, entry.Open.Options.Level,
                                                         ComputerSeed(entry.Ordinal, seat));
    entry.ComputerDue[i] = false;
    TStoredStep step;
    step.Kind = TStoredStep::StandIn;
    step.Seat = seat;
    RecordStep(entry, std::move(step));
}

void TServerTables::EndStandIn(TTableEntry& entry, int seat) {
    const std::size_t i = std::size_t(seat);
    if (!entry.Open.StandIn[i]) return;
    entry.Open.StandIn[i] = false;
    entry.Table->SetStandIn(seat, false);
    // A decision under way is dropped when it comes back (ComputerAnswer).
    entry.Computers[i].reset();
    entry.ComputerDue[i] = false;
    if (entry.Table->Stage() == TTableStage::Over) return;
    TStoredStep step;
    step.Kind = TStoredStep::Back;
    step.Seat = seat;
    RecordStep(entry, std::move(step));
}

// Takes the table's StandIn flags as the truth and brings Computers and Open.StandIn into line
// with them. Unlike StandIn and EndStandIn it records no step and leaves the table itself
// unchanged.
void TServerTables::RestoreStandIns(TTableEntry& entry) {
    for (int s = 1; s <= 3; ++s) {
        const std::size_t i = std::size_t(s);
        const bool standIn = entry.Table->Seat(s).StandIn;
        if (standIn && !entry.Computers[i]) {
            entry.Computers[i] = std::make_unique<TComputerSeat>(s, entry.Open.Options.Level,
                                                                 ComputerSeed(entry.Ordinal, s));
            entry.ComputerDue[i] = false;
        } else if (!standIn && entry.Open.StandIn[i]) {
            entry.Computers[i].reset();
            entry.ComputerDue[i] = false;
        }
        entry.Open.StandIn[i] = standIn;
    }
}
