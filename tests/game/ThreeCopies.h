#pragma once
// Three copies of TVoru in one game folder, joined in order, so that copy n
// plays as player n; the tests then wait for what each of them needs heard.

#include "GameCopies.h"

#include <gtest/gtest.h>
#include <memory>

class TThreeCopies : public ::testing::Test {
  protected:
    GameFolder Folder;
    std::unique_ptr<TCopy> Copies[3];

    TCopy& P(int n) { return *Copies[n - 1]; }

    // Player 3 joins last; its join returns once all three have taken up
    // their joins.
    void JoinThree() {
        for (auto& c : Copies)
            c = NewCopy(Folder);
        P(1)->Join("Ann");
        P(2)->Join("Bob");
        P(3)->Join("Cid");
    }
};
