#pragma once
// Three network players at one table of a test server: the first makes the
// table, all three sit in seats 1, 2 and 3, and they play until each has
// said it is done.

#include "ServerFixture.h"
#include "player/NetPlayer.h"

#include <QUrl>
#include <gtest/gtest.h>
#include <memory>

// players[1..3] are ready to start; done[p] is set by each player's OnDone
// (-1 until then). Use inside ASSERT_NO_FATAL_FAILURE.
inline void PlayAtOneTable(std::unique_ptr<TNetPlayer> (&players)[4], const QUrl& url,
                           const int (&done)[4]) {
    QString code;
    players[1]->OnTableCreated = [&code](const QString& c, const QString&) { code = c; };
    players[1]->Start(url, "P1", QString());
    ASSERT_TRUE(WaitForFrames([&] { return players[1]->Seat() == 1; }));
    for (int p = 2; p <= 3; ++p) {
        players[p]->Start(url, QString("P%1").arg(p), code);
        ASSERT_TRUE(WaitForFrames([&] { return players[p]->Seat() == p; }));
    }
    ASSERT_TRUE(WaitForFrames([&] { return done[1] >= 0 && done[2] >= 0 && done[3] >= 0; }, 60000));
}
