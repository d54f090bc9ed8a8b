#pragma once
// Whether a game folder gives the locks the game needs. Three copies keep each
// other out of the record with an exclusive lock and show that they are there
// with a shared lock behind the record (see TVoru::PresenceByte); a folder
// whose file system does not pass such locks between two opens of one file
// (a folder kept in step by a file-syncing tool, a network mount without
// byte-range locks) lets the copies lose each other's moves.

#include <QString>
#include <QStringList>

struct TDirCheck {
    bool Ok = false;
    QStringList Lines; // what was checked, one line each; the reason when not Ok
};

// Checks in the game file "Voru.rec" of the folder (made, empty, when it is
// missing; a game in it is never changed): that an exclusive lock held by one
// open of the file is refused to a second open, and that a shared lock held by
// one open is seen by another. The bytes used lie behind the record and apart
// from the players' presence bytes, so a game under way is not disturbed.
TDirCheck CheckGameDir(const QString& dir);
