#pragma once
// The limits and pacing of one game server. The defaults suit a server on
// the open internet; tests make the times short.

#include "server/Accounts.h"
#include "server/TableTalk.h"

#include <QChar>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

struct TServerConfig {
    // How long a seat whose connection was lost is kept for its player.
    int GraceMs = 120000;
    // The pause of a computer before each deal, bid, lay-away and card, so
    // that a person at the table can follow; 0 moves at once.
    int ComputerPaceMs = 700;
    // The threads that search the computers' decisions and the hints; 0:
    // the machine's cores but one, at least one.
    int Workers = 0;
    // Tests only: runs on a worker before each computer's decision, so a
    // test can hold a decision while it watches the table.
    std::function<void()> BeforeDecision;
    // Tests only: deals from the seeded shuffle, so deals can be compared.
    std::optional<uint64_t> Seed;
    // The host named in the links of new tables; empty: the listening address.
    QString PublicHost;
    // The port named in those links; 0: the listening port. Behind a proxy,
    // the proxy's port.
    int PublicPort = 0;
    // The sign that begins every code this server makes (null: none), so a
    // proxy in front of several servers can route a code to its server.
    QChar CodePrefix;

    int MaxTables = 10000;
    // Connections at once; the server keeps below its limit of open
    // descriptors whatever this says.
    int MaxConnections = 20000;
    // Connections at once from one address (behind a proxy: from the proxy).
    int MaxConnectionsPerAddress = 64;
    // Messages per second a connection may send, and the burst it may save up.
    double MessagesPerSecond = 20;
    double MessageBurst = 40;
    // Malformed, unknown or flooding messages a connection may send before it is closed.
    int MaxFaults = 10;
    // Per address and minute. A failed join is a join or a resume that found
    // no seat; a resume with a seat's token is never one.
    int NewTablesPerMinute = 30;
    int FailedJoinsPerMinute = 30;
    // What a connection and an address may say at tables.
    TTalkLimits Talk;
    // The limits on accounts and logins (Accounts.h).
    TAccountLimits AccountLimits;
    // Open tables (OpenTables.h). Per address and minute: leaves of open
    // tables before an address is slowed (its joins of open tables and its
    // Play now refused for the rest of the minute), and Play now requests.
    int OpenLeavesPerMinute = 5;
    int PlayNowPerMinute = 30;
    // Per connection and minute: lobby requests and Play now requests.
    int LobbyRequestsPerConnection = 10;
    // Connections that follow the lobby from one address at once.
    int LobbyFollowersPerAddress = 8;
    // The most open tables one lobby list names (those that waited longest).
    int LobbyListCap = 50;
    // How long Play now waits for people before its computers sit down,
    // when the request names no wait.
    int PlayNowWaitMs = 10000;
    // A seat at an open table whose connection drops before the first deal
    // is kept this long (a page going from the lobby to the table), then free.
    int OpenSeatHoldMs = 15000;
    // A connection that said nothing (no message, no pong) this long is
    // pinged, and closed after IdleCloseMs.
    int IdlePingMs = 30000;
    int IdleCloseMs = 90000;
    // A table that nobody is at (no connection, no seat kept for a lost one)
    // is dropped after this long.
    int EmptyTableMs = 60000;
    // A finished game in which nobody with an account played is kept this
    // many days (GameArchive.h).
    int KeepGamesDays = 90;
    // Writes one line per table and connection event to standard error
    // (never a token).
    bool Log = true;
    // Writes, when the server stops, how long it took to handle a message
    // (from reading it to having written every frame it caused).
    bool Stats = false;
};
