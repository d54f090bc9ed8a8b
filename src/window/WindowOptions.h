#pragma once
// The command line of the window: where the game is kept and where the window
// opens.

#include "ai/Strategy.h"
#include "online/TableLink.h"

#include <QPoint>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

struct TWindowOptions {
    QString Dir;                   // --dir: the game folder; empty: chosen as usual
    std::optional<QPoint> Pos;     // --pos X,Y: the window's place on the screen
    int Computers = 0;             // --computers N: computer players added on joining
    TLevel Level = TLevel::Normal; // --level: their strength, and the one first offered
    // A table of a game server to open at once: a voru:// link, or --server
    // and --table. A server without a table opens the dialog with it filled in.
    TTableAddress Table;
};

struct TParsedWindowOptions {
    std::optional<TWindowOptions> Options;
    QString Text;     // the help, or what is wrong with the arguments
    int ExitCode = 0; // 0 for --help, 64 for bad arguments
};

// arguments[0] is the program's name.
TParsedWindowOptions ParseWindowOptions(const QStringList& arguments);

// Why no window can be opened in this environment, or empty when one can:
// Qt gives up with an abort when it finds no display, so the program asks
// first and says what to do. getEnv reads one environment variable.
QString NoDisplayProblem(const std::function<QString(const char* name)>& getEnv);
