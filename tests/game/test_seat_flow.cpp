// A seat deals through its own flow and takes the deal up from that flow
// when the record shows it; a leave ends the flow of every seat, named by
// the record, and of the seat that left.

#include "ThreeCopies.h"
#include "game/Seat.h"

#include <gtest/gtest.h>

namespace {

class SeatFlow : public TThreeCopies {
  protected:
    std::unique_ptr<TSeat> Seats[3];
    bool NewHand[3] = {};

    TSeat& S(int n) { return *Seats[n - 1]; }

    void SetUp() override {
        for (int n = 1; n <= 3; ++n) {
            Copies[n - 1] = NewCopy(Folder);
            Seats[n - 1] = std::make_unique<TSeat>(*P(n).Voru, StandardCardSet());
            TCopy* copy = Copies[n - 1].get();
            TSeat* seat = Seats[n - 1].get();
            bool* fresh = &NewHand[n - 1];
            copy->Voru->OnAction = [copy, seat, fresh](QObject*, TAction a) {
                copy->Heard.push_back(a);
                if (seat->Hear(a)) *fresh = true;
            };
        }
        P(1)->Join("Ann");
        P(2)->Join("Bob");
        P(3)->Join("Cid");
        ASSERT_TRUE(WaitFor([&] { return S(FirstDealer).Step() == TStep::Dial; }));
    }
};

} // namespace

TEST_F(SeatFlow, TheDealersOwnDealIsAFreshHandTakenUpFromItsFlow) {
    TShuffleGenerator gen(5);
    ASSERT_TRUE(S(FirstDealer).Dial(gen));
    // Posted, not yet taken up: the dealer's flow still waits for the deal.
    EXPECT_EQ(S(FirstDealer).TableFlow().Stage(), TTableStage::NewDeal);
    ASSERT_TRUE(WaitFor([&] {
        for (int n = 1; n <= 3; ++n)
            if (!S(n).HasDeal() || !NewHand[n - 1]) return false;
        return true;
    }));
    TShuffleGenerator same(5);
    const TDeck dealt = ShuffledDeck(StandardCardSet(), same);
    for (int n = 1; n <= 3; ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(S(n).Model()->Deck(), dealt);
        EXPECT_EQ(S(n).TableFlow().Stage(), TTableStage::InDeal);
        EXPECT_EQ(S(n).TableFlow().DealsDealt(), 1) << "dealt once";
        EXPECT_EQ(DeckOfRecord(Folder.Record().Deck), dealt);
    }
    EXPECT_FALSE(S(FirstDealer).Dial(gen)) << "the dealer deals once";
}

TEST_F(SeatFlow, ALeaveEndsTheFlowOfEverySeatAndNamesTheLeaver) {
    S(3).Leave();
    EXPECT_EQ(S(3).TableFlow().Stage(), TTableStage::Over);
    EXPECT_EQ(S(3).TableFlow().LeftSeat(), 3);
    ASSERT_TRUE(WaitFor([&] { return P(1).HasHeard(actLeft) && P(2).HasHeard(actLeft); }));
    for (int n = 1; n <= 2; ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(S(n).TableFlow().Stage(), TTableStage::Over);
        EXPECT_EQ(S(n).TableFlow().LeftSeat(), 3);
        EXPECT_EQ(S(n).Step(), TStep::None);
        TShuffleGenerator gen(1);
        EXPECT_FALSE(S(n).Dial(gen)) << "nobody deals after the leave";
    }
}
