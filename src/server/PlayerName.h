#pragma once
// The names people and computers go by at the server's tables, and the names
// of accounts: cleaned and cut the same way, and compared by a key.

#include <QString>

// At most the name length of the game, without control characters.
// Names are UTF-8 end to end: whole characters are kept (an emoji is two
// UTF-16 units, neither printable alone) and the cut counts characters.
// The blanks at the ends go after the rest is dropped, so a dropped
// character leaves no space behind.
QString CleanName(const QString& name, const QString& fallback);

// What two names are compared by: "Ann", "ANN" and "Ａｎｎ" (full width) are
// one name; runs of blanks count as one blank.
QString NameKey(const QString& name);
