#pragma once
// voru-player at a game server (--server): the run of one TNetPlayer from
// the command line to its exit code and summary line.

#include "player/PlayerOptions.h"

#include <QString>
#include <QUrl>
#include <cstdint>

// The seed of the strategy of the player of this name under the base seed:
// players given one seed still choose differently.
uint64_t NetStrategySeed(uint32_t base, const QString& name);

// The server's URL and the table's code from --server and --table: a link
// voru://HOST:PORT/CODE names both, and means wss:// (ws:// on a loopback
// address).
QUrl ServerUrlOf(const QString& server, QString& code);

// Plays as the options say, inside a running QCoreApplication; returns the
// exit code (see the help of voru-player).
int RunNetPlayer(const TPlayerOptions& options);
