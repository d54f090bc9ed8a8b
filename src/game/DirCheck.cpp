#include "game/DirCheck.h"

#include "game/GameLocation.h"
#include "game/GameRecord.h"
#include "game/Voru.h"
#include "platform/RecordFile.h"

#include <QDir>

namespace {
// Behind the record and the three presence bytes, so no copy ever locks them.
constexpr off_t ExclusiveProbeByte = TVoru::PresenceByte(3) + 48;
constexpr off_t SharedProbeByte = ExclusiveProbeByte + 1;
// A second open that may not have the lock gets its refusal at once; a short
// wait still covers a network file system that answers slowly.
constexpr int ProbeWaitMs = 300;

bool LockRefused(RecordFile& file, off_t byte) {
    try {
        file.LockRange(RecordFile::TLock::Exclusive, byte, 1);
        return false;
    } catch (const EInOutError&) {
        return true;
    }
}
} // namespace

TDirCheck CheckGameDir(const QString& dir) {
    TDirCheck result;
    const QString problem = GameDirProblem(dir);
    if (!problem.isEmpty()) {
        result.Lines << problem;
        return result;
    }
    const QString fileName = QDir(dir).filePath("Voru.rec");
    RecordFile first(GameRecordSize), second(GameRecordSize);
    first.LockTimeoutMs = second.LockTimeoutMs = ProbeWaitMs;
    try {
        first.Assign(fileName);
        second.Assign(fileName);
        first.OpenOrCreate(); // never cuts the file: a game in it stays as it is
        second.Open();

        first.LockRange(RecordFile::TLock::Exclusive, ExclusiveProbeByte, 1);
        if (!LockRefused(second, ExclusiveProbeByte)) {
            result.Lines << QString("The folder %1 does not give the locks the game needs: an "
                                    "exclusive lock on %2 was granted to a second open while the "
                                    "first held it, so copies would lose each other's moves.")
                                .arg(dir, fileName);
            return result;
        }
        result.Lines << "An exclusive lock is refused to a second open of the game file: good.";

        first.LockRange(RecordFile::TLock::Shared, SharedProbeByte, 1);
        if (!second.LockedElsewhere(SharedProbeByte, 1)) {
            result.Lines << QString("The folder %1 does not give the locks the game needs: a "
                                    "presence lock on %2 is not seen by another open, so copies "
                                    "would take players that are there for gone.")
                                .arg(dir, fileName);
            return result;
        }
        result.Lines << "A presence lock is seen by another open of the game file: good.";
    } catch (const std::exception& e) {
        result.Lines << QString("The folder %1 cannot be checked: %2")
                            .arg(dir, QString::fromStdString(e.what()));
        return result;
    }
    result.Ok = true;
    result.Lines << QString("The folder %1 gives the locks the game needs.").arg(dir);
    return result;
}
