#pragma once
// Copies of TVoru playing in a game folder, and what each has heard.

#include "GameFolder.h"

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

// A copy that plays in this folder and polls fast.
inline std::unique_ptr<TCopy> NewCopy(const GameFolder& folder) {
    auto copy = std::make_unique<TCopy>();
    copy->Voru = std::make_unique<TVoru>();
    copy->Voru->GameDir = folder.Path();
    copy->Voru->PollInterval = 5;
    copy->Voru->RetryInterval = 20;
    copy->Voru->WaitPause = 2;
    copy->Voru->PresenceInterval = 10;
    copy->Voru->PresenceGrace = 300;
    TCopy* raw = copy.get();
    copy->Voru->OnAction = [raw](QObject*, TAction a) { raw->Heard.push_back(a); };
    return copy;
}

// The codes 1..26 in order: a deal of the standard set's first 26 codes.
inline TDeck InOrderDeck() {
    TDeck deck{};
    for (std::size_t i = 0; i < deck.size(); ++i)
        deck[i] = uint16_t(i + 1);
    return deck;
}

// Waits until every copy's own entry in the file is idle and has been for a
// tick of each, so nothing is pending anywhere.
inline bool AllSettled(const GameFolder& folder, const std::vector<TCopy*>& copies) {
    return WaitFor([&] {
        const TGameRecord rec = folder.Record();
        for (TCopy* c : copies)
            if (rec.Actions[(*c)->MyNumber()] != actIdle) return false;
        return true;
    });
}
