/*
 * Carries a table's options between client messages, stored JSON and the lobby, and works out
 * whether a newcomer can have a seat. Free seats and computers' seats, less the persons already
 * waiting for one, decide HasRoom and go into the lobby's entry. The functions only read the table
 * and its TOpenSeats; the caller makes the changes.
 */
#include "server/OpenTables.h"

#include "server/Protocol.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <algorithm>

QByteArray TTableOptions::ToJson() const {
    QJsonObject json;
    if (Open) json["open"] = true;
    if (KeepWarm) json["whenAway"] = "computer";
    // With both options off the text is "{}" and the level is not kept: a strong one comes back
    // from FromJson as Normal.
    if (Open || KeepWarm) json["level"] = LevelName(Level);
    return QJsonDocument(json).toJson(QJsonDocument::Compact);
}

TTableOptions TTableOptions::FromJson(const QByteArray& text) {
    TTableOptions options;
    // Text that does not parse gives an empty object, and so the default options.
    const QJsonObject json = QJsonDocument::fromJson(text).object();
    options.Open = json["open"].toBool();
    options.KeepWarm = json["whenAway"].toString() == "computer";
    TLevel level;
    // ParseLevel comes first, so level is read only once it has been set. A text it refuses, or
    // Random, leaves the default Normal.
    if (ParseLevel(json["level"].toString().toStdString(), level) && level != TLevel::Random)
        options.Level = level;
    return options;
}

TTableOptions TTableOptions::Of(const TClientMessage& message) {
    TTableOptions options;
    // A Play now table is open even when the message does not say so.
    options.Open = message.Open || message.Type == TClientMessage::PlayNow;
    options.KeepWarm = message.WhenAway == "computer";
    TLevel level;
    if (ParseLevel(message.Level.toStdString(), level) && level != TLevel::Random)
        options.Level = level;
    return options;
}

int FreeSeats(const TTable& table) {
    return 3 - table.SeatsTaken();
}

int TakeableComputerSeats(const TTable& table, const TOpenSeats& open) {
    int computers = 0;
    for (int s = 1; s <= 3; ++s)
        if (table.Seat(s).Taken && table.Seat(s).Computer) ++computers;
    // Each waiting person has a claim on one computer's seat: two computers and one arrival leave
    // 1. One computer and two arrivals give 0, not -1, which would spoil a sum or the lobby's
    // count.
    return std::max(0, computers - int(open.Arrivals.size()));
}

bool HasRoom(const TTable& table, const TOpenSeats& open) {
    if (!open.Options.Open || table.Stage() == TTableStage::Over) return false;
    return FreeSeats(table) > 0 || TakeableComputerSeats(table, open) > 0;
}

// Arrivals are not subtracted here, unlike in TakeableComputerSeats, so a person who already waits
// can be given the seat. Seats count from 1, which leaves 0 to mean none.
int ComputerSeatToTake(const TTable& table, const TOpenSeats&) {
    for (int s = 1; s <= 3; ++s)
        if (table.Seat(s).Taken && table.Seat(s).Computer) return s;
    return 0;
}

QJsonObject LobbyEntry(const QString& code, const TTable& table, const TOpenSeats& open) {
    QJsonArray players;
    int computers = 0;
    for (int s = 1; s <= 3; ++s) {
        const TTableSeat& seat = table.Seat(s);
        if (!seat.Taken) continue;
        // Counts the computers' seats whether or not persons wait for them; "takeable" below is
        // the number less those persons.
        computers += seat.Computer;
        players.append(QJsonObject{{"seat", s},
                                   {"name", QString::fromStdString(ShownName(seat))},
                                   {"computer", seat.Computer},
                                   {"away", ShownAway(seat)}});
    }
    return QJsonObject{{"code", code},
                       {"players", players},
                       {"free", FreeSeats(table)},
                       {"computers", computers},
                       {"takeable", TakeableComputerSeats(table, open)},
                       {"level", LevelName(open.Options.Level)},
                       {"whenAway", open.Options.KeepWarm ? "computer" : "end"},
                       {"deals", table.DealsDealt()},
                       {"stage", table.Stage() == TTableStage::Waiting ? "waiting" : "playing"}};
}
