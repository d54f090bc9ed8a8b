#include "game/GameLocation.h"

#include "game/CardSet.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Whether a name exists, a link that leads nowhere included (lstat).
bool Exists(const QString& path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

// Whether this process may make files in the folder, judged with its
// effective user, as the open of the game file will be.
bool MayWriteIn(const QString& dir) {
    return ::faccessat(AT_FDCWD, QFile::encodeName(dir).constData(), W_OK | X_OK, AT_EACCESS) == 0;
}

// A game file that is there already and may be written is enough, even in a
// folder where no new file may be made (a folder prepared by its owner).
bool MayWriteGameFile(const QString& dir) {
    const QByteArray path = QFile::encodeName(QDir(dir).filePath("Voru.rec"));
    return ::faccessat(AT_FDCWD, path.constData(), R_OK | W_OK, AT_EACCESS) == 0;
}

QString UserDataDir() {
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty()) return {};
    return QDir(base).filePath("voru");
}
} // namespace

QString InstalledCardSetFile(const QString& programDir) {
    return QDir::cleanPath(
        QDir(programDir).filePath(QString("../share/games/voru/") + CardSetFileName));
}

bool IsInstalledProgram(const QString& programDir) {
    return !Exists(QDir(programDir).filePath(CardSetFileName)) &&
           Exists(InstalledCardSetFile(programDir));
}

QString GameDirProblem(const QString& dir) {
    const QString hint = " Choose another game folder with --dir.";
    if (dir.isEmpty()) return "No game folder could be found." + hint;
    const QFileInfo info(dir);
    if (!info.exists()) return QString("The game folder %1 does not exist.").arg(dir) + hint;
    if (!info.isDir()) return QString("The game folder %1 is not a folder.").arg(dir) + hint;
    if (!MayWriteIn(dir) && !MayWriteGameFile(dir))
        return QString("The game folder %1 may not be written by you: the game file cannot be "
                       "made or changed there.")
                   .arg(dir) +
               hint;
    return {};
}

TGameDirChoice ChooseGameDir(const QString& dirOption, const QString& programDir) {
    TGameDirChoice choice;
    const QString fromEnvironment = qEnvironmentVariable(GameDirVariable);
    if (!dirOption.isEmpty()) {
        choice.Path = QDir(dirOption).absolutePath();
    } else if (!fromEnvironment.isEmpty()) {
        choice.Path = QDir(fromEnvironment).absolutePath();
    } else if (MayWriteIn(programDir) && !IsInstalledProgram(programDir)) {
        choice.Path = programDir;
    } else {
        // An installed program: the user's own folder, so one person can play
        // against computer players with no set-up at all.
        choice.Path = UserDataDir();
        if (!choice.Path.isEmpty()) QDir().mkpath(choice.Path);
    }
    choice.Problem = GameDirProblem(choice.Path);
    return choice;
}

QString FindCardSetFile(const QString& gameDir, const QString& programDir) {
    const QString inGameDir = QDir(gameDir).filePath(CardSetFileName);
    for (const QString& candidate :
         {inGameDir, QDir(programDir).filePath(CardSetFileName), InstalledCardSetFile(programDir)})
        if (Exists(candidate)) return candidate;
    return inGameDir;
}
