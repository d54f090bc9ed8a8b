#pragma once
// What a run of voru-player, through the game file or at a server, prints and
// how it ends: the lines on stdout and stderr, the end of the event loop, and
// the problems told after the games.

#include "platform/ErrorReport.h"
#include "platform/ExitCodes.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <cstdio>

// One line, flushed at once: a watching script sees it as it happens.
void PrintLine(std::FILE* stream, const QString& text);

// A stable number for the name, so that players given one seed still shuffle
// and choose differently.
uint32_t NameHash(const QString& name);

// Ends the event loop with code after the event that decided it.
void ExitLoopWith(int code);

// An error reported anywhere in the run is printed and stops the player.
template <typename TPlayer> void StopOnReportedError(TPlayer& player) {
    SetErrorReporter([&player](const QString& message) {
        PrintLine(stderr, message);
        player.Stop(ExitFailure);
    });
}

// The steps of other players that broke the rules, and a game that ended
// because a player left, on stderr.
void PrintProblems(const QStringList& problems, int exitCode);
