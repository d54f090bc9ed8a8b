#pragma once
// The command line of the headless player.

#include "ai/Strategy.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

struct TPlayerOptions {
    QString Name;
    int Games = 0; // 0: play until the game ends
    TLevel Level = TLevel::Random;
    int ThinkMs = 0;              // the pause before each bid, lay-away and card
    std::optional<uint32_t> Seed; // none: seeded from the clock
    QString Dir;                  // the game folder
    int PollMs = 100;
    int OutageMs = 30000; // how long the seat is kept while the file does not answer
    bool Stats = false;
    QString CheckDir; // --check-dir: only check this folder's locks, play nothing
    QString Replay;   // --replay: only check this game record and print its rows

    // Play at a game server instead of through the game file.
    QString Server;        // --server: ws://, wss:// or voru:// URL; empty: the file
    QString Table;         // --table: the code of the table to join
    bool NewTable = false; // --new-table
    QStringList Computers; // --add-computer: levels of computers to seat at the table
    QString CaCert;        // --ca-cert: a certificate to trust for wss://
    // --account and --password-file: logs in with the account before it sits.
    QString Account;
    QString PasswordFile;
    // Open tables: --play-now in place of --table or --new-table; its
    // computers after --fill-after seconds (0: none); the level of a table's
    // computers; --open and --keep-warm, the options of a new table.
    bool PlayNow = false;
    int FillAfter = 0;
    QString TableLevel;
    bool Open = false;
    bool KeepWarm = false;
};

// The result of reading the command line: the options, or the text to print
// and the exit code (0 for --help, 64 for bad arguments).
struct TParsedOptions {
    std::optional<TPlayerOptions> Options;
    QString Text;
    int ExitCode = 0;
};

// arguments[0] is the program's name; programDir is the folder of the program,
// from which the game folder is chosen without --dir (ChooseGameDir).
TParsedOptions ParsePlayerOptions(const QStringList& arguments, const QString& programDir);
