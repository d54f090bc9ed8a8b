// The game server's requests about tables: creating, joining, resuming a
// seat, seating a computer, the moves, and leaving; and what follows every
// change at a table.

#include "GameServer.h"

#include "ErrorReport.h"
#include "Secrets.h"
#include "TableState.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QWebSocket>
#include <algorithm>

namespace {

QByteArray Frame(const QJsonObject& json) {
    return QJsonDocument(json).toJson(QJsonDocument::Compact);
}

// At most the name length of the game, without control characters.
QString CleanName(const QString& name, const QString& fallback) {
    QString clean;
    for (QChar c : name.trimmed())
        if (c.isPrint()) clean += c;
    clean = clean.left(TTable::MaxNameLength);
    return clean.isEmpty() ? fallback : clean;
}

} // namespace

void TGameServer::Handle(TConnection& c, const TClientMessage& m) {
    switch (m.Type) {
    case TClientMessage::Hello:
        Refuse(c, "hello", "this connection has said hello already");
        return;
    case TClientMessage::NewTable:
        NewTable(c);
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
    }
}

void TGameServer::NewTable(TConnection& c) {
    if (int(Tables.size()) >= Config.MaxTables) {
        Refuse(c, "newTable", "the server holds as many tables as it can; try again later");
        return;
    }
    TAddressCount& count = CountFor(c.Address);
    if (count.NewTables >= Config.NewTablesPerMinute) {
        Refuse(c, "newTable", "too many new tables from this address; try again in a minute");
        return;
    }
    ++count.NewTables;
    QString code;
    do
        code = NewTableCode(Config.CodePrefix);
    while (Tables.count(code));
    auto entry = std::make_unique<TTableEntry>();
    entry->Code = code;
    entry->Table = std::make_unique<TTable>([this] { return NextDeck(); });
    entry->EmptySince = Clock.elapsed();
    Tables.emplace(code, std::move(entry));
    const QString host = !Config.PublicHost.isEmpty() ? Config.PublicHost : Address().toString();
    const QString hostPart = host.contains(':') ? "[" + host + "]" : host;
    const int port = Config.PublicPort ? Config.PublicPort : Port();
    Send(c.Socket, Frame({{"type", "tableCreated"},
                          {"code", code},
                          {"link", QString("voru://%1:%2/%3").arg(hostPart).arg(port).arg(code)}}));
    Log(QString("table %1: created").arg(code));
}

void TGameServer::Join(TConnection& c, const TClientMessage& m) {
    if (!c.Table.isEmpty()) {
        Refuse(c, "join", "this connection has a seat already");
        return;
    }
    TAddressCount& count = CountFor(c.Address);
    if (count.FailedJoins >= Config.FailedJoinsPerMinute) {
        Refuse(c, "join", "too many failed joins from this address; try again in a minute");
        return;
    }
    const QString code = NormalTableCode(m.Code);
    const auto t = Tables.find(code);
    if (code.isEmpty() || t == Tables.end()) {
        ++count.FailedJoins;
        Refuse(c, "join", "there is no table with that code");
        return;
    }
    TTableEntry& entry = *t->second;
    std::string refusal;
    const int seat = entry.Table->Join(CleanName(m.Name, "Player").toStdString(), false, refusal);
    if (seat == 0) {
        ++count.FailedJoins;
        Refuse(c, "join", QString::fromStdString(refusal));
        return;
    }
    entry.Tokens[std::size_t(seat)] = NewSeatToken();
    entry.Sockets[std::size_t(seat)] = c.Socket;
    c.Table = code;
    c.Seat = seat;
    Send(c.Socket, Frame({{"type", "joined"},
                          {"table", code},
                          {"seat", seat},
                          {"token", entry.Tokens[std::size_t(seat)]}}));
    Log(QString("table %1: seat %2 joined").arg(code).arg(seat));
    Publish(entry);
}

void TGameServer::Resume(TConnection& c, const TClientMessage& m) {
    if (!c.Table.isEmpty()) {
        Refuse(c, "resume", "this connection has a seat already");
        return;
    }
    TAddressCount& count = CountFor(c.Address);
    if (count.FailedJoins >= Config.FailedJoinsPerMinute) {
        Refuse(c, "resume", "too many failed joins from this address; try again in a minute");
        return;
    }
    const QString code = NormalTableCode(m.Code);
    const auto t = Tables.find(code);
    int seat = 0;
    if (!code.isEmpty() && t != Tables.end())
        for (int s = 1; s <= 3; ++s)
            if (!t->second->Tokens[std::size_t(s)].isEmpty() &&
                !t->second->Computers[std::size_t(s)] &&
                SameToken(t->second->Tokens[std::size_t(s)], m.Token))
                seat = s;
    if (seat == 0) {
        ++count.FailedJoins;
        Refuse(c, "resume", "no seat at a table with that code has that token");
        return;
    }
    TTableEntry& entry = *t->second;
    // The same player from a new connection: the old one, if it still
    // lingers, no longer speaks for the seat.
    if (QWebSocket* old = entry.Sockets[std::size_t(seat)]) {
        auto o = Connections.find(old);
        if (o != Connections.end()) {
            o->Table.clear();
            o->Seat = 0;
        }
        Close(old, "the seat was taken up by a new connection");
    }
    ++entry.AwayEpoch[std::size_t(seat)];
    entry.Sockets[std::size_t(seat)] = c.Socket;
    entry.Table->SetAway(seat, false);
    c.Table = code;
    c.Seat = seat;
    Send(c.Socket, Frame({{"type", "joined"},
                          {"table", code},
                          {"seat", seat},
                          {"token", entry.Tokens[std::size_t(seat)]}}));
    Log(QString("table %1: seat %2 is back").arg(code).arg(seat));
    Publish(entry);
}

void TGameServer::AddComputer(TConnection& c, const TClientMessage& m) {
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
    std::string refusal;
    const int seat = entry.Table->Join(
        CleanName(m.Name, QString("Computer (%1)").arg(LevelName(level))).toStdString(), true,
        refusal);
    if (seat == 0) {
        Refuse(c, "addComputer", QString::fromStdString(refusal));
        return;
    }
    const uint64_t seed =
        Config.Seed ? *Config.Seed + ++ComputerSeeds : QRandomGenerator::system()->generate64();
    entry.Computers[std::size_t(seat)] = std::make_unique<TComputerSeat>(seat, level, seed);
    Log(QString("table %1: a computer (%2) sits in seat %3")
            .arg(entry.Code, LevelName(level))
            .arg(seat));
    Publish(entry);
}

void TGameServer::Move(TConnection& c, const TClientMessage& m, const QString& request) {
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
    const std::string refusal = entry.Table->Command(c.Seat, command);
    if (!refusal.empty()) {
        Refuse(c, request, QString::fromStdString(refusal));
        return;
    }
    Publish(entry);
}

void TGameServer::Hint(TConnection& c) {
    const auto t = Tables.find(c.Table);
    if (c.Table.isEmpty() || t == Tables.end()) {
        Refuse(c, "hint", "this connection has no seat at a table");
        return;
    }
    QString refusal;
    const QByteArray frame = t->second->Hints.For(*t->second->Table, c.Seat, refusal);
    if (frame.isEmpty())
        Refuse(c, "hint", refusal);
    else
        Send(c.Socket, frame);
}

void TGameServer::Leave(TConnection& c) {
    const auto t = Tables.find(c.Table);
    if (c.Table.isEmpty() || t == Tables.end()) {
        Refuse(c, "leave", "this connection has no seat at a table");
        return;
    }
    TTableEntry& entry = *t->second;
    const QString code = c.Table;
    const int seat = c.Seat;
    entry.Table->Leave(seat);
    entry.Sockets[std::size_t(seat)] = nullptr;
    entry.Tokens[std::size_t(seat)].clear();
    c.Table.clear();
    c.Seat = 0;
    Send(c.Socket, Frame({{"type", "left"}, {"table", code}}));
    Log(QString("table %1: seat %2 left").arg(code).arg(seat));
    Publish(entry);
    DropTableIfEmpty(code);
}

// -- After every change ---------------------------------------------------------------

void TGameServer::Publish(TTableEntry& entry) {
    const auto& sockets = entry.Sockets;
    if (std::any_of(sockets.begin(), sockets.end(), [](QWebSocket* s) { return s != nullptr; })) {
        // The shared parts once, then each seat's own.
        const TStateFrames frames(*entry.Table, entry.Code, entry.Sheet);
        for (int s = 1; s <= 3; ++s) {
            QWebSocket* socket = entry.Sockets[std::size_t(s)];
            const TConnection* c = ConnectionOf(socket);
            const QByteArray frame =
                entry.Streams.Next(s, c ? c->Id : 0, c ? c->Version : 1, *entry.Table, frames);
            if (!frame.isEmpty()) Send(socket, frame);
        }
    }
    if (TableIsEmpty(entry)) {
        if (entry.EmptySince == 0) entry.EmptySince = Clock.elapsed();
    } else {
        entry.EmptySince = 0;
    }
    RunComputers(entry);
}

void TGameServer::RunComputers(TTableEntry& entry) {
    const TTableStage stage = entry.Table->Stage();
    if (stage == TTableStage::Over || stage == TTableStage::Waiting) return;
    for (int s = 1; s <= 3; ++s) {
        const TComputerSeat* computer = entry.Computers[std::size_t(s)].get();
        if (!computer || entry.ComputerDue[std::size_t(s)] || !entry.Table->AllowedFor(s).Any())
            continue;
        entry.ComputerDue[std::size_t(s)] = true;
        // An OK is no move a person waits to see.
        const int pause = entry.Table->AllowedFor(s).Ok ? 0 : Config.ComputerPaceMs;
        const QString code = entry.Code;
        QTimer::singleShot(pause, this, [this, code, s, computer] {
            Guarded([&] { ComputerMove(code, s, computer); });
        });
    }
}

void TGameServer::ComputerMove(const QString& code, int seat, const TComputerSeat* computer) {
    const auto t = Tables.find(code);
    // The table may be gone, and a new one may carry the code.
    if (t == Tables.end() || t->second->Computers[std::size_t(seat)].get() != computer) return;
    TTableEntry& entry = *t->second;
    entry.ComputerDue[std::size_t(seat)] = false;
    const std::optional<TCommand> command =
        entry.Computers[std::size_t(seat)]->Choose(*entry.Table);
    if (command && entry.Table->Command(seat, *command).empty())
        Publish(entry);
    else
        RunComputers(entry);
}

bool TGameServer::TableIsEmpty(const TTableEntry& entry) const {
    for (int s = 1; s <= 3; ++s) {
        if (entry.Sockets[std::size_t(s)]) return false;
        // A seat kept for a lost connection keeps the table.
        const TTableSeat& seat = entry.Table->Seat(s);
        if (seat.Taken && !seat.Computer && !entry.Tokens[std::size_t(s)].isEmpty() &&
            entry.Table->Stage() != TTableStage::Over)
            return false;
    }
    return true;
}

void TGameServer::DropTableIfEmpty(const QString& code) {
    const auto t = Tables.find(code);
    if (t == Tables.end() || !TableIsEmpty(*t->second)) return;
    // A table nobody joined yet waits for its creator (the sweep drops it);
    // a table whose players have all gone goes at once.
    if (t->second->Table->SeatsTaken() == 0 && t->second->Table->Stage() == TTableStage::Waiting)
        return;
    Log(QString("table %1: everybody has gone; dropped").arg(code));
    Tables.erase(t);
}
