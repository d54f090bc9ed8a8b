#pragma once
// What the store answers about the games it keeps (GameArchive.h): a game
// in a list, and the question that lists them.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct TKeptPlayer {
    std::string Name;
    int ComputerLevel = -1; // a TLevel as a number; -1 for a person
    int Total = 0;          // the seat's total at the end
};

// One kept game, as a list shows it.
struct TGameSummary {
    QString Id;
    int64_t StartedMs = 0;
    int64_t EndedMs = 0;
    int Deals = 0;
    int LeftSeat = 0;
    std::array<TKeptPlayer, 4> Players{}; // seats 1..3
};

struct TGameQuery {
    // The games of these ids; else the games a seat of one of these token
    // hashes or of Account played; else the most recent games of the whole server.
    QStringList Ids;
    std::vector<QByteArray> TokenHashes;
    // With TokenHashes: the games of this account too (0: none).
    int64_t Account = 0;
    int Limit = 20;
};
