#pragma once
// The command line of the headless player.

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

struct TPlayerOptions {
    QString Name;
    int Games = 0;                // 0: play until the game ends
    std::optional<uint32_t> Seed; // none: seeded from the clock
    QString Dir;                  // the game folder
    int PollMs = 100;
    bool Stats = false;
};

// The result of reading the command line: the options, or the text to print
// and the exit code (0 for --help, 64 for bad arguments).
struct TParsedOptions {
    std::optional<TPlayerOptions> Options;
    QString Text;
    int ExitCode = 0;
};

// arguments[0] is the program's name; defaultDir is used without --dir.
TParsedOptions ParsePlayerOptions(const QStringList& arguments, const QString& defaultDir);
