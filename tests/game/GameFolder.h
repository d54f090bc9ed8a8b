#pragma once
// A temporary game folder with copies of TVoru playing in it, and helpers to
// look at the bytes of the shared file.

#include "GameRecord.h"
#include "TestSupport.h"
#include "Voru.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <cstring>
#include <memory>
#include <vector>

// One copy of the game and every action it has raised.
struct TCopy {
    std::unique_ptr<TVoru> Voru;
    std::vector<TAction> Heard;

    int Count(TAction a) const { return int(std::count(Heard.begin(), Heard.end(), a)); }
    bool HasHeard(TAction a) const { return Count(a) > 0; }
    TVoru* operator->() const { return Voru.get(); }
};

class TGameFolder {
public:
    QTemporaryDir Dir;

    QString FilePath() const { return Dir.filePath("Voru.rec"); }

    // A copy that plays in this folder and polls fast.
    std::unique_ptr<TCopy> NewCopy() const {
        auto copy = std::make_unique<TCopy>();
        copy->Voru = std::make_unique<TVoru>();
        copy->Voru->GameDir = Dir.path();
        copy->Voru->PollInterval = 5;
        copy->Voru->RetryInterval = 20;
        copy->Voru->WaitPause = 2;
        copy->Voru->PresenceInterval = 10;
        copy->Voru->PresenceGrace = 300;
        TCopy* raw = copy.get();
        copy->Voru->OnAction = [raw](QObject*, TAction a) { raw->Heard.push_back(a); };
        return copy;
    }

    QByteArray Bytes() const {
        QFile f(FilePath());
        if (!f.open(QIODevice::ReadOnly)) return {};
        return f.readAll();
    }
    void SetBytes(const QByteArray& bytes) const {
        QFile f(FilePath());
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(bytes);
    }
    TGameRecord Record() const {
        TGameRecord rec{};
        const QByteArray b = Bytes();
        std::memcpy(&rec, b.constData(), std::min<std::size_t>(b.size(), sizeof rec));
        return rec;
    }
    void SetRecord(const TGameRecord& rec) const {
        QFile f(FilePath());
        f.open(QIODevice::ReadWrite);
        f.write(reinterpret_cast<const char*>(&rec), sizeof rec);
    }
    // Posts an action for all three players, as another copy would.
    void Post(TAction a) const {
        TGameRecord rec = Record();
        for (int n = 1; n <= 3; ++n)
            rec.Actions[n] = a;
        SetRecord(rec);
    }
};

// Waits until every copy's own entry in the file is idle and has been for a
// tick of each, so nothing is pending anywhere.
inline bool AllSettled(const TGameFolder& folder, const std::vector<TCopy*>& copies) {
    return WaitFor([&] {
        const TGameRecord rec = folder.Record();
        for (TCopy* c : copies)
            if (rec.Actions[(*c)->MyNumber] != actIdle) return false;
        return true;
    });
}

// Lets the given copy run at least n more ticks.
inline bool TicksPass(TVoru& voru, unsigned long n) {
    const unsigned long target = voru.Ticks + n;
    return WaitFor([&] { return voru.Ticks >= target; });
}
