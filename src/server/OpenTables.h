#pragma once
// Open tables: a table anyone finds in the lobby and joins with a click, as
// well as by its code. What the server keeps of a table for it besides the
// seats (its options, the computers that stand in for away persons, the
// persons who wait for a computer's seat until the deal in play is over),
// and the lobby's list of open tables, as the protocol writes it.
//
// No network here: the server (ServerLobby.cpp) keeps these and acts on them.

#include "ai/Strategy.h"
#include "server/Table.h"

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

class TWebSocket;
struct TClientMessage;

// What the players chose at the table's making; kept in the store as the
// table's options.
struct TTableOptions {
    // Listed in the lobby; a person may take a computer's seat between deals.
    bool Open = false;
    // A person away past the grace: a computer of Level plays the seat until
    // the person is back (rather than the game ending).
    bool KeepWarm = false;
    // Of the computers that take the empty seats and stand in for away persons.
    TLevel Level = TLevel::Normal;

    // As the store keeps them: "{}" for a private table that ends when a
    // person is lost, as every table did before there were options.
    QByteArray ToJson() const;
    // What the store kept; what it cannot read is left as before options.
    static TTableOptions FromJson(const QByteArray& text);
    // Those a newTable or playNow names.
    static TTableOptions Of(const TClientMessage& message);
};

// An open table's seats as the server keeps them beside the table.
struct TOpenSeats {
    TTableOptions Options;
    // The seats a computer plays while their persons are away.
    std::array<bool, 4> StandIn{};
    // Persons who wait for a computer's seat until the deal in play ends, in
    // the order they came.
    struct TArrival {
        QPointer<TWebSocket> Socket;
        std::string Name;
    };
    std::vector<TArrival> Arrivals;
    // Since when (the server's clock) it waits for a player; 0 while it has
    // no room for one.
    qint64 WaitingSince = 0;
    // When computers take its empty seats (Play now with computers); 0: never.
    qint64 FillAt = 0;
};

// The seats a person may take now or at the next deal: free ones, and
// computers' seats (not those that stand in) beyond the persons waiting.
int FreeSeats(const TTable& table);
int TakeableComputerSeats(const TTable& table, const TOpenSeats& open);
bool HasRoom(const TTable& table, const TOpenSeats& open);
// The first computer's seat a person may take over, 0 when none.
int ComputerSeatToTake(const TTable& table, const TOpenSeats& open);

// One open table as the lobby lists it.
QJsonObject LobbyEntry(const QString& code, const TTable& table, const TOpenSeats& open);

// A connection's requests of the lobby, counted per minute.
struct TLobbyCounts {
    qint64 WindowStart = 0;
    int Lists = 0;
    int PlayNows = 0;
    bool Following = false;
    // The open table where it waits for a computer's seat; empty when none.
    QString ArrivingAt;
};

// The connections that follow the lobby, and whether a list is due.
struct TLobbyBoard {
    QSet<TWebSocket*> Followers;
    QHash<QString, int> FollowersFrom; // by address
    bool Due = false;
};
