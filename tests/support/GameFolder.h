#pragma once
// The one game folder of the tests: a temporary folder, its card set file,
// and the bytes and the record of its game file, read and written as the
// tests need them (in place or made anew, under the record's lock or not).

#include "TestSupport.h"
#include "game/CardSet.h"
#include "game/GameRecord.h"
#include "game/Voru.h"
#include "platform/RecordFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>

// The card set file the build puts beside the programs.
inline QString BuiltCardSetFile() {
    return QDir(QCoreApplication::applicationDirPath()).filePath(CardSetFileName);
}

class GameFolder {
  public:
    QTemporaryDir Dir;

    QString Path() const { return Dir.path(); }
    QString File(const QString& name) const { return Dir.filePath(name); }
    QString GameFile() const { return File("Voru.rec"); }

    void CopyBuiltCardSet() const {
        ASSERT_TRUE(QFile::copy(BuiltCardSetFile(), File(CardSetFileName)));
    }
    void WriteCardSet(const QByteArray& text) const {
        QFile file(File(CardSetFileName));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }

    // The game file's bytes; empty when there is no file.
    QByteArray GameBytes() const {
        QFile file(GameFile());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // The game file made anew with these bytes, in one step: a copy that
    // polls meanwhile finds no file or the whole file, never a short one.
    void SetGameBytes(const QByteArray& bytes) const {
        QSaveFile file(GameFile());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes), bytes.size());
        ASSERT_TRUE(file.commit());
    }
    // The game file cut and written in place, as a careless program does: a
    // copy may find it short meanwhile.
    void OverwriteGameBytes(const QByteArray& bytes) const {
        QFile file(GameFile());
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(bytes);
    }

    // The record in the game file: the bytes there are, zeros behind a short
    // file or none.
    TGameRecord Record() const {
        TGameRecord rec{};
        const QByteArray bytes = GameBytes();
        std::memcpy(&rec, bytes.constData(), std::min<std::size_t>(bytes.size(), sizeof rec));
        return rec;
    }
    // Writes the record as a copy does: in place, under the exclusive lock.
    void WriteRecord(const TGameRecord& rec) const {
        RecordFile file(GameRecordSize);
        file.Assign(GameFile());
        file.Open();
        file.LockExclusive();
        file.Seek(0);
        file.Write(&rec);
        file.Close();
    }
    // Writes the record in place without the lock, as a copy that ignores it.
    void OverwriteRecord(const TGameRecord& rec) const {
        QFile file(GameFile());
        file.open(QIODevice::ReadWrite);
        file.write(reinterpret_cast<const char*>(&rec), sizeof rec);
    }
    // Posts an action for all three players, as another copy would.
    void Post(TAction a) const {
        TGameRecord rec = Record();
        for (int n = 1; n <= 3; ++n)
            rec.Actions[n] = a;
        OverwriteRecord(rec);
    }
};

// Lets the copy run at least n more ticks of its poll.
inline bool TicksPass(const TVoru& voru, unsigned long n) {
    const unsigned long target = voru.Ticks() + n;
    return WaitFor([&] { return voru.Ticks() >= target; });
}
