#pragma once
// The card set of the game: the codes listed in "Voru.Ini", section "CARDS",
// and the shuffle that turns it into a deck. Used by the window and by the
// headless player alike.

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <random>
#include <vector>

inline const char* CardSetFileName = "Voru.Ini";
inline const char* CardSetSection = "CARDS";

struct TCardSetFile {
    QStringList Keys;       // the key names, in file order
    std::vector<int> Codes; // one per key; 0 from the first key that is no number on
    QString Error;          // the conversion error, empty when every key is a number
    // Why the file could not be read: missing, or not a regular file (a named
    // pipe, a device, a folder). Empty when it was read.
    QString FileProblem;
};

// Reads the keys of section "CARDS" in file order and converts them. A missing
// file or section gives an empty set and no error; so does a name that is not
// a regular file, which is never read (FileProblem says why).
TCardSetFile ReadCardSet(const QString& fileName);

// What makes a set unusable for a deal, in words; empty when it is exactly 26
// different codes from 1 to 52.
QString CardSetProblem(const std::vector<int>& codes);

// A new random order of the card set: positions 1..size of the result (index
// 0..size-1) hold every code of the set once, the rest 0. Any card set gives a
// result and the shuffle always ends, whatever the set holds.
std::array<uint16_t, 52> ShuffledDeck(const std::vector<int>& cardSet, std::mt19937& gen);
