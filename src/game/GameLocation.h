#pragma once
// Where the game is kept: the folder of the game file "Voru.rec", and the card
// set file "Voru.Ini" the program deals from. The window and the headless
// player choose both here, in the same way.

#include <QString>

inline const char* GameDirVariable = "VORU_DIR";

struct TGameDirChoice {
    QString Path;    // the game folder
    QString Problem; // why it cannot be used; empty when it can
};

// The game folder, in this order:
// 1. dirOption (the --dir of the command line), when not empty;
// 2. the environment variable VORU_DIR, when set and not empty;
// 3. the program's own folder, when this user may write there and the program
//    is not an installed one (a build tree, a copy in a shared folder);
// 4. the user's own data folder (the platform's standard data location, a
//    folder "voru" in it), made when it is missing.
TGameDirChoice ChooseGameDir(const QString& dirOption, const QString& programDir);

// Why a game folder cannot be used, in a sentence that names it and says what
// to do; empty when the folder exists and this user may write there.
QString GameDirProblem(const QString& dir);

// An installed program lies in a folder of programs (such as /usr/games) with
// no card set beside it, and its card set under the data folder of the same
// installation: <programDir>/../share/games/voru/Voru.Ini. Found relative to
// the program, so an installation unpacked under any root works.
QString InstalledCardSetFile(const QString& programDir);
bool IsInstalledProgram(const QString& programDir);

// The card set file: the one in the game folder when something of that name
// lies there (even something that cannot be read: its problem is then told at
// New game, rather than another file being dealt from silently), else the one
// beside the program, else the installed one; when there is none at all, the
// name in the game folder, which then reports a missing file.
QString FindCardSetFile(const QString& gameDir, const QString& programDir);
