#pragma once
// The card set of the game: the codes listed in "Voru.Ini", section "CARDS".
// Used by the window and by the headless player alike.

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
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

// The codes of a set found fit for a deal, as the deal model takes them.
std::vector<uint16_t> CardCodes(const std::vector<int>& codes);
