// The game server's requests about tables: creating, joining, resuming a
// seat, seating a computer, the moves, and leaving; and what follows every
// change at a table.

#include "server/ServerTables.h"

#include "platform/ErrorReport.h"
#include "server/GameArchive.h"
#include "server/MessageFrame.h"
#include "server/PlayerName.h"
#include "server/Secrets.h"
#include "server/TableState.h"
#include "server/TokenHash.h"
#include "server/WebSocket.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <algorithm>
#include <memory>

void TServerTables::NewTable(TClient& c, const TClientMessage& m) {
    const TMoveClockSetting clock{m.MoveClockMs, m.MoveReserveMs};
    if (const QString fault = clock.Fault(); !fault.isEmpty()) {
        Refuse(c, "newTable", fault);
        return;
    }
    TTableEntry* made = MakeTable(c, TTableOptions::Of(m), "newTable", clock, m.Watchers);
    if (!made) return;
    TTableEntry& entry = *made;
    const QString host =
        !Config.PublicHost.isEmpty() ? Config.PublicHost : Links.Address().toString();
    const QString hostPart = host.contains(':') ? "[" + host + "]" : host;
    const int port = Config.PublicPort ? Config.PublicPort : Links.Port();
    SendRecorded(
        entry, c.Socket,
        Frame({{"type", "tableCreated"},
               {"code", entry.Code},
               {"link", QString("voru://%1:%2/%3").arg(hostPart).arg(port).arg(entry.Code)}}));
}

TServerTables::TTableEntry* TServerTables::MakeTable(TClient& c, const TTableOptions& options,
                                                     const QString& request,
                                                     const TMoveClockSetting& clock,
                                                     bool watchers) {
    if (StoreLost) {
        Refuse(c, request, "the server cannot record new tables now; try again later");
        return nullptr;
    }
    if (int(Tables.size()) >= Config.MaxTables) {
        Refuse(c, request, "the server holds as many tables as it can; try again later");
        return nullptr;
    }
    TAddressCount& count = CountFor(c.Address);
    if (count.NewTables >= Config.NewTablesPerMinute) {
        Refuse(c, request, "too many new tables from this address; try again in a minute");
        return nullptr;
    }
    ++count.NewTables;
    QString code;
    do
        code = NewTableCode(Config.CodePrefix);
    while (Tables.count(code));
    auto made = std::make_unique<TTableEntry>();
    TTableEntry& entry = *made;
    entry.Code = code;
    entry.Ordinal = ++LastOrdinal;
    entry.MadeMs = QDateTime::currentMSecsSinceEpoch();
    auto feed = std::make_shared<TDeckFeed>(FreshDecks(entry.Ordinal));
    MakeTableOf(entry, std::make_unique<TTable>([feed] { return feed->Draw(); }), feed);
    entry.Open.Options = options;
    entry.EmptySince = Clock.elapsed();
    entry.MoveClock = TMoveClock(clock);
    entry.WatchersAllowed = watchers;
    Tables.emplace(code, std::move(made));
    TStoreWrite write;
    write.Kind = TStoreWrite::TableMade;
    // One object holds every option: each part reads its own keys back.
    QJsonObject stored = QJsonDocument::fromJson(options.ToJson()).object();
    clock.WriteTo(stored);
    WriteWatchOptions(stored, watchers);
    write.Options = Frame(stored);
    write.MadeMs = entry.MadeMs;
    write.Ordinal = entry.Ordinal;
    entry.GameId = NewGameId();
    write.GameId = entry.GameId;
    entry.MadeTicket = Record(entry, std::move(write));
    Log(QString("table %1: created%2").arg(code, options.Open ? " (open)" : ""));
    if (options.Open) AfterOpenChange(entry);
    return &entry;
}

TServerTables::TTableEntry* TServerTables::TableByCode(TClient& c, const QString& typed,
                                                       const QString& request) {
    TAddressCount& count = CountFor(c.Address);
    if (count.FailedJoins >= Config.FailedJoinsPerMinute) {
        Refuse(c, request, "too many failed joins from this address; try again in a minute");
        return nullptr;
    }
    const QString code = NormalTableCode(typed);
    TakeOver(code);
    const auto t = Tables.find(code);
    if (code.isEmpty() || t == Tables.end()) {
        ++count.FailedJoins;
        Refuse(c, request, "there is no table with that code");
        return nullptr;
    }
    return t->second.get();
}

void TServerTables::Join(TClient& c, const TClientMessage& m) {
    if (!c.Table.isEmpty() || !c.Lobby.ArrivingAt.isEmpty()) {
        Refuse(c, "join", "this connection has a seat already");
        return;
    }
    TTableEntry* found = TableByCode(c, m.Code, "join");
    if (!found) return;
    TTableEntry& entry = *found;
    if (!Recordable(c, "join", entry)) return;
    if (entry.Open.Options.Open) {
        JoinOpen(c, entry, CleanName(m.Name, "Player"), "join");
        return;
    }
    std::string refusal;
    const int seat = entry.Table->Join(SeatName(c, m.Name).toStdString(), false, refusal);
    if (seat == 0) {
        ++CountFor(c.Address).FailedJoins;
        Refuse(c, "join", QString::fromStdString(refusal));
        return;
    }
    Seated(c, entry, seat);
    Publish(entry);
}

void TServerTables::Seated(TClient& c, TTableEntry& entry, int seat) {
    // Only the token's hash is kept: the token itself goes to its player
    // alone, once.
    const QString token = NewSeatToken();
    entry.TokenHashes[std::size_t(seat)] = TokenHash(token);
    entry.Accounts[std::size_t(seat)] = c.Login.Id;
    RecordJoin(entry, seat, -1, 0);
    entry.Sockets[std::size_t(seat)] = c.Socket;
    c.Table = entry.Code;
    c.Seat = seat;
    RememberSeat(c, entry, seat);
    SendRecorded(entry, c.Socket,
                 Frame({{"type", "joined"},
                        {"table", entry.Code},
                        {"seat", seat},
                        {"token", token},
                        {"game", entry.GameId}}));
    Log(QString("table %1: seat %2 joined").arg(entry.Code).arg(seat));
    SendTalkSoFar(entry, c.Socket, false);
}

void TServerTables::Resume(TClient& c, const TClientMessage& m) {
    if (!c.Table.isEmpty()) {
        Refuse(c, "resume", "this connection has a seat already");
        return;
    }
    const QString code = NormalTableCode(m.Code);
    TakeOver(code);
    const auto t = Tables.find(code);
    if (code.isEmpty() || t == Tables.end()) {
        TAddressCount& count = CountFor(c.Address);
        if (count.FailedJoins >= Config.FailedJoinsPerMinute) {
            Refuse(c, "resume", "too many failed joins from this address; try again in a minute");
            return;
        }
        // Most often a table that finished, or that a restart could not
        // bring back, while its player was away.
        ++count.FailedJoins;
        Refuse(c, "resume", "This table is no longer on the server.");
        return;
    }
    const QByteArray offered = TokenHash(m.Token);
    int seat = 0;
    for (int s = 1; s <= 3; ++s)
        if ((!t->second->Computers[std::size_t(s)] || t->second->Open.StandIn[std::size_t(s)]) &&
            SameTokenHash(t->second->TokenHashes[std::size_t(s)], offered))
            seat = s;
    if (seat == 0) {
        // Only a resume that finds no seat counts: a player with its token
        // is never kept out by others' mistakes from the same address.
        TAddressCount& count = CountFor(c.Address);
        if (count.FailedJoins >= Config.FailedJoinsPerMinute) {
            Refuse(c, "resume", "too many failed joins from this address; try again in a minute");
            return;
        }
        ++count.FailedJoins;
        Refuse(c, "resume", "no seat at a table with that code has that token");
        return;
    }
    TTableEntry& entry = *t->second;
    // The same player from a new connection: the old one, if it still
    // lingers, no longer speaks for the seat.
    if (TWebSocket* old = entry.Sockets[std::size_t(seat)]) {
        auto o = Clients.find(old);
        if (o != Clients.end()) {
            o->Table.clear();
            o->Seat = 0;
        }
        Close(old, "the seat was taken up by a new connection");
    }
    ++entry.AwayEpoch[std::size_t(seat)];
    entry.Sockets[std::size_t(seat)] = c.Socket;
    entry.Table->SetAway(seat, false);
    // Its person takes the seat back from the computer at once, mid-deal.
    EndStandIn(entry, seat);
    c.Table = code;
    c.Seat = seat;
    RememberSeat(c, entry, seat);
    SendRecorded(entry, c.Socket,
                 Frame({{"type", "joined"},
                        {"table", code},
                        {"seat", seat},
                        {"token", m.Token},
                        {"game", entry.GameId}}));
    Log(QString("table %1: seat %2 is back").arg(code).arg(seat));
    Publish(entry);
    SendTalkSoFar(entry, c.Socket, false);
}

void TServerTables::AddComputer(TClient& c, const TClientMessage& m) {
    const auto t = Tables.find(c.Table);
    if (c.Table.isEmpty() || t == Tables.end()) {
        Refuse(c, "addComputer", "join a table before seating a computer at it");
        return;
    }
    TLevel level;
    if (!ParseLevel(m.Level.toStdString(), level) || level == TLevel::Random) {
        Refuse(c, "addComputer", "a computer's level is easy, normal or strong");
        return;
    }
    TTableEntry& entry = *t->second;
    if (!Recordable(c, "addComputer", entry)) return;
    std::string refusal;
    const int seat = entry.Table->Join(
        GuestName(CleanName(m.Name, QString("Computer (%1)").arg(LevelName(level)))).toStdString(),
        true, refusal);
    if (seat == 0) {
        Refuse(c, "addComputer", QString::fromStdString(refusal));
        return;
    }
    const uint64_t seed = ComputerSeed(entry.Ordinal, seat);
    RecordJoin(entry, seat, int(level), seed);
    entry.Computers[std::size_t(seat)] = std::make_unique<TComputerSeat>(seat, level, seed);
    Log(QString("table %1: a computer (%2) sits in seat %3")
            .arg(entry.Code, LevelName(level))
            .arg(seat));
    Publish(entry);
}

void TServerTables::Move(TClient& c, const TClientMessage& m, const QString& request) {
    const auto t = Tables.find(c.Table);
    if (c.Table.isEmpty() || t == Tables.end()) {
        Refuse(c, request, "this connection has no seat at a table");
        return;
    }
    TCommand command;
    switch (m.Type) {
    case TClientMessage::Deal:
        command.Kind = TCommand::Deal;
        break;
    case TClientMessage::Bid:
        command.Kind = TCommand::Bid;
        command.Choice = m.Choice;
        break;
    case TClientMessage::LayAway:
        command.Kind = TCommand::LayAway;
        command.First = m.First;
        command.Second = m.Second;
        break;
    case TClientMessage::Play:
        command.Kind = TCommand::Card;
        command.First = m.First;
        break;
    default:
        command.Kind = TCommand::Ok;
        break;
    }
    TTableEntry& entry = *t->second;
    if (!Recordable(c, request, entry)) return;
    const std::string refusal = ApplyCommand(entry, c.Seat, command);
    if (!refusal.empty()) {
        Refuse(c, request, QString::fromStdString(refusal));
        return;
    }
    ++MovesAccepted;
    Publish(entry);
}

void TServerTables::Hint(TClient& c) {
    const auto t = Tables.find(c.Table);
    if (c.Table.isEmpty() || t == Tables.end()) {
        Refuse(c, "hint", "this connection has no seat at a table");
        return;
    }
    TTableEntry& entry = *t->second;
    const TTableHints::TReply reply = entry.Hints.Ask(*entry.Table, c.Seat);
    switch (reply.Kind) {
    case TTableHints::TReply::Frame:
        Send(c.Socket, reply.HintFrame);
        return;
    case TTableHints::TReply::Refused:
        Refuse(c, "hint", reply.Refusal);
        return;
    case TTableHints::TReply::Searching:
        return;
    case TTableHints::TReply::Search:
        break;
    }
    // The answer goes to this seat's connection if it is still the one that
    // asked: the seat's away epoch grows with every lost or new connection.
    const QString code = entry.Code;
    const uint64_t serial = entry.Serial;
    const uint64_t epoch = entry.AwayEpoch[std::size_t(c.Seat)];
    const TTableHints::TQuestion question = reply.Question;
    ++Outstanding;
    Workers.Run([question] { return TTableHints::Search(question); },
                [this, code, serial, question, epoch](std::optional<QByteArray> frame,
                                                      const QString& error) {
                    --Outstanding;
                    Guarded([&] { HintAnswer(code, serial, question, epoch, frame, error); });
                });
}

void TServerTables::HintAnswer(const QString& code, uint64_t serial,
                               const TTableHints::TQuestion& question, uint64_t epoch,
                               const std::optional<QByteArray>& frame, const QString& error) {
    TTableEntry* entry = EntryOf(code, serial);
    if (!entry) return;
    if (!frame) {
        entry->Hints.Failed(question);
        ReportError(QString("table %1: the hint's search failed: %2").arg(code, error));
        return;
    }
    const int asks = entry->Hints.Answer(*entry->Table, question, *frame);
    TWebSocket* socket = entry->Sockets[std::size_t(question.Seat)];
    if (!socket || entry->AwayEpoch[std::size_t(question.Seat)] != epoch) return;
    for (int i = 0; i < asks; ++i)
        Send(socket, *frame);
}

void TServerTables::Leave(TClient& c) {
    if (c.Table.isEmpty() && !c.Watching.isEmpty()) {
        StopWatching(c);
        return;
    }
    if (!c.Lobby.ArrivingAt.isEmpty()) {
        // Waiting for a computer's seat: it waits no more.
        const QString code = c.Lobby.ArrivingAt;
        ForgetLobbyConnection(c);
        Send(c.Socket, Frame({{"type", "left"}, {"table", code}}));
        return;
    }
    const auto t = Tables.find(c.Table);
    if (c.Table.isEmpty() || t == Tables.end()) {
        Refuse(c, "leave", "this connection has no seat at a table");
        return;
    }
    TTableEntry& entry = *t->second;
    const QString code = c.Table;
    const int seat = c.Seat;
    if (entry.Open.Options.Open) {
        ++CountFor(c.Address).OpenLeaves;
        // An account is slowed wherever it comes from.
        if (c.Login.Id) ++CountFor(AccountCountKey(c.Login.Id)).OpenLeaves;
    }
    LeaveSeat(entry, seat);
    entry.Sockets[std::size_t(seat)] = nullptr;
    c.Table.clear();
    c.Seat = 0;
    // Told at once, and told nothing more of the seat it gave up (a frame
    // held back for the store would come after this one).
    std::erase_if(entry.Pending, [&](const TPendingFrame& p) { return p.Socket == c.Socket; });
    Send(c.Socket, Frame({{"type", "left"}, {"table", code}}));
    Log(QString("table %1: seat %2 left").arg(code).arg(seat));
    Publish(entry);
    DropTableIfEmpty(code);
}

// -- After every change ---------------------------------------------------------------

void TServerTables::Publish(TTableEntry& entry) {
    // A frame written may find its peer gone, and the table can go with the
    // peer's connection before the write returns: it is looked up again then.
    const QString code = entry.Code;
    const uint64_t serial = entry.Serial;
    AfterOpenChange(entry);
    if (!EntryOf(code, serial)) return;
    // Nothing is shown that is not yet committed: the commit's report
    // publishes it.
    entry.PublishDue = !Settled(entry);
    if (entry.PublishDue) return;
    const auto& sockets = entry.Sockets;
    if (entry.Watchers.Count() ||
        std::any_of(sockets.begin(), sockets.end(), [](TWebSocket* s) { return s != nullptr; })) {
        // The shared parts once, then each seat's own.
        const TStateFrames frames(*entry.Table, entry.Code, entry.Sheet);
        for (int s = 1; s <= 3; ++s) {
            TWebSocket* socket = entry.Sockets[std::size_t(s)];
            const TClient* c = ClientOf(socket);
            const QByteArray frame =
                entry.Streams.Next(s, c ? c->Id : 0, c ? c->Version : 1, *entry.Table, frames);
            if (frame.isEmpty()) continue;
            Send(socket, frame);
            if (!EntryOf(code, serial)) return;
        }
        PublishWatchers(entry, frames);
    }
    if (TableIsEmpty(entry)) {
        if (entry.EmptySince == 0) entry.EmptySince = Clock.elapsed();
    } else {
        entry.EmptySince = 0;
    }
    RunComputers(entry);
    RunClock(entry);
}

void TServerTables::RunComputers(TTableEntry& entry) {
    const TTableStage stage = entry.Table->Stage();
    if (stage == TTableStage::Over || stage == TTableStage::Waiting) return;
    for (int s = 1; s <= 3; ++s) {
        const TComputerSeat* computer = entry.Computers[std::size_t(s)].get();
        // Due stays set from here until the computer's move is made or
        // dropped: a seat has one decision at a time.
        if (!computer || entry.ComputerDue[std::size_t(s)] || !entry.Table->AllowedFor(s).Any())
            continue;
        entry.ComputerDue[std::size_t(s)] = true;
        // An OK is no move a person waits to see.
        const int pause = entry.Table->AllowedFor(s).Ok ? 0 : Config.ComputerPaceMs;
        const QString code = entry.Code;
        const uint64_t serial = entry.Serial;
        QTimer::singleShot(pause, this, [this, code, serial, s] {
            Guarded([&] { ComputerMove(code, serial, s); });
        });
    }
}

TServerTables::TTableEntry* TServerTables::EntryOf(const QString& code, uint64_t serial) {
    const auto t = Tables.find(code);
    // The table may be gone, and a new one may carry the code.
    return t == Tables.end() || t->second->Serial != serial ? nullptr : t->second.get();
}

void TServerTables::ComputerMove(const QString& code, uint64_t serial, int seat) {
    // A server that is stopping changes no table (Reopen sets the computers
    // going again).
    if (Stopping) return;
    TTableEntry* entry = EntryOf(code, serial);
    if (!entry || !entry->Computers[std::size_t(seat)]) return;
    const TComputerSeat& computer = *entry->Computers[std::size_t(seat)];
    if (const std::optional<TCommand> due = computer.Due(*entry->Table)) {
        entry->ComputerDue[std::size_t(seat)] = false;
        if (ApplyCommand(*entry, seat, *due).empty()) {
            ++MovesAccepted;
            Publish(*entry);
        } else {
            RunComputers(*entry);
        }
        return;
    }
    const std::optional<TComputerSeat::TQuestion> question = computer.Ask(*entry->Table);
    if (!question) {
        entry->ComputerDue[std::size_t(seat)] = false;
        RunComputers(*entry);
        return;
    }
    // The decision works on its copy of the view; the table answers its
    // people meanwhile.
    const auto asked = std::make_shared<const TComputerSeat::TQuestion>(*question);
    const std::function<void()> before = Config.BeforeDecision;
    ++Outstanding;
    Workers.Run(
        [asked, before] {
            if (before) before();
            return TComputerSeat::Decide(*asked);
        },
        [this, code, serial, asked](std::optional<TCommand> command, const QString& error) {
            --Outstanding;
            Guarded([&] { ComputerAnswer(code, serial, *asked, command, error); });
        });
}

void TServerTables::ComputerAnswer(const QString& code, uint64_t serial,
                                   const TComputerSeat::TQuestion& question,
                                   const std::optional<TCommand>& command, const QString& error) {
    TTableEntry* entry = EntryOf(code, serial);
    const int seat = question.Seat;
    // A table dropped while its computer thought: the answer goes with it.
    if (!entry || !entry->Computers[std::size_t(seat)]) return;
    entry->ComputerDue[std::size_t(seat)] = false;
    // Stopping, no table changes: Reopen (or the restored table) asks again.
    if (Stopping) return;
    std::optional<TCommand> move = command;
    if (!move) {
        ReportError(QString("table %1: the computer in seat %2 could not decide: %3")
                        .arg(code)
                        .arg(seat)
                        .arg(error));
        move = TComputerSeat::Fallback(question);
    }
    // Checked as any move: the table may have moved on, and then the
    // computer is asked again.
    if (TComputerSeat::StillAsked(question, *entry->Table) &&
        ApplyCommand(*entry, seat, *move).empty()) {
        ++MovesAccepted;
        Publish(*entry);
    } else {
        RunComputers(*entry);
    }
}

bool TServerTables::TableIsEmpty(const TTableEntry& entry) const {
    for (int s = 1; s <= 3; ++s) {
        if (entry.Sockets[std::size_t(s)]) return false;
        // A seat kept for a lost connection keeps the table, also when the
        // game ended while its player was away: coming back within the
        // grace, the player sees the end and the sheet.
        const TTableSeat& seat = entry.Table->Seat(s);
        if (seat.Taken && !seat.Computer && !entry.TokenHashes[std::size_t(s)].isEmpty() &&
            (entry.Table->Stage() != TTableStage::Over || seat.Away))
            return false;
    }
    return true;
}

void TServerTables::DropTableIfEmpty(const QString& code) {
    const auto t = Tables.find(code);
    if (t == Tables.end() || !TableIsEmpty(*t->second)) return;
    // A table nobody joined yet waits for its creator (the sweep drops it);
    // a table whose players have all gone goes at once.
    if (t->second->Table->SeatsTaken() == 0 && t->second->Table->Stage() == TTableStage::Waiting)
        return;
    Log(QString("table %1: everybody has gone; dropped").arg(code));
    DropTable(code);
}

void TServerTables::DropTable(const QString& code) {
    const auto t = Tables.find(code);
    if (t == Tables.end()) return;
    TStoreWrite write;
    write.Kind = TStoreWrite::TableFinished;
    KeepingGame(t->second->GameId, Record(*t->second, std::move(write)));
    ForgetWatchers(*t->second);
    const bool open = t->second->Open.Options.Open;
    for (const TOpenSeats::TArrival& a : t->second->Open.Arrivals) {
        auto waiting = a.Socket ? Clients.find(a.Socket) : Clients.end();
        if (waiting == Clients.end()) continue;
        waiting->Lobby.ArrivingAt.clear();
        Refuse(*waiting, "join", "the table has closed");
    }
    Tables.erase(t);
    if (open) LobbyChanged();
}
