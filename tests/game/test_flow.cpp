// Whole deals driven through the shared file by three copies of TVoru in one
// process, each step taken up by every copy's poll before the next.

#include "ThreeCopies.h"
#include "game/Seat.h"
#include "game/Voru.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <map>

namespace {
const std::vector<uint16_t> QueensAndJacks = {47, 45, 48, 46, 43, 41, 44, 42};
const std::vector<uint16_t> LowTrumpsAndHearts = {2, 38, 50, 34, 30, 26, 4, 40};
const std::vector<uint16_t> PlainCards = {37, 49, 33, 39, 51, 35, 52, 36};
const std::vector<uint16_t> Talon = {1, 3}; // two aces: 22 points

// A deck in which the taker holds the eight highest trumps, so the taker,
// leading each trick, wins all eight.
TArray<uint16_t, 1, DeckCards> DeckFor(uint16_t taker) {
    std::map<uint16_t, std::vector<uint16_t>> hands;
    hands[taker] = QueensAndJacks;
    hands[NextPlayer(taker)] = LowTrumpsAndHearts;
    hands[NextPlayer(NextPlayer(taker))] = PlainCards;
    TArray<uint16_t, 1, DeckCards> deck{};
    for (uint16_t p = 1; p <= 3; ++p)
        for (int i = 0; i < 8; ++i)
            deck[8 * (p - 1) + 1 + i] = hands[p][i];
    deck[25] = Talon[0];
    deck[26] = Talon[1];
    return deck;
}
} // namespace

class FlowTest : public TThreeCopies {
  protected:
    void SetUp() override {
        JoinThree();
        ASSERT_TRUE(AllHeard(actNewDeal));
        ASSERT_EQ(Folder.Record().Dealer, 2);
    }

    // Waits until every copy's last action is this one, then forgets what
    // they heard, so each step is checked on its own.
    bool AllHeard(TAction action) {
        const bool ok = WaitFor([&] {
            for (auto& c : Copies)
                if (c->Heard.empty() || c->Heard.back() != action) return false;
            return true;
        });
        for (auto& c : Copies)
            c->Heard.clear();
        return ok;
    }

    // Lets every copy poll a few times and tells whether any heard anything.
    bool NothingHeard() {
        for (auto& c : Copies)
            EXPECT_TRUE(TicksPass(*c->Voru, 3));
        for (auto& c : Copies)
            if (!c->Heard.empty()) return false;
        return true;
    }

    void Deal(const TArray<uint16_t, 1, DeckCards>& deck) {
        TVoru& dealer = *P(Folder.Record().Dealer).Voru;
        dealer.Deal(DeckOfRecord(deck));
        ASSERT_TRUE(AllHeard(actDealt));
    }

    void PassAround() {
        const uint16_t dealer = Folder.Record().Dealer;
        uint16_t chooser = NextPlayer(dealer);
        for (int i = 0; i < 2; ++i) {
            P(chooser)->Pass();
            ASSERT_TRUE(AllHeard(actNextChoice));
            chooser = NextPlayer(chooser);
            EXPECT_EQ(Folder.Record().Active, chooser);
        }
        ASSERT_EQ(chooser, dealer);
        P(dealer)->Pass();
        ASSERT_TRUE(AllHeard(actNewDeal));
    }
};

TEST_F(FlowTest, AllPassCycleMovesPoolDealerAndLeader) {
    struct Expect {
        uint16_t pool, dealer, leader;
    };
    const Expect after[] = {{1, 3, 1}, {2, 1, 2}, {3, 2, 3}};
    for (const Expect& e : after) {
        Deal(DeckFor(1));
        PassAround();
        const TGameRecord rec = Folder.Record();
        EXPECT_EQ(rec.Pool, e.pool);
        EXPECT_EQ(rec.Dealer, e.dealer);
        EXPECT_EQ(rec.Leader, e.leader);
        for (auto& c : Copies) {
            EXPECT_EQ(c->Voru->Pool(), e.pool);
            EXPECT_EQ(c->Voru->Dealer(), e.dealer);
        }
    }
}

TEST_F(FlowTest, AMoveAfterAPlayerLeftDoesNotBringTheGameBack) {
    Deal(DeckFor(1));
    // Player 1 leaves; players 2 and 3 move before their polls have seen it.
    Copies[0].reset();
    P(3)->Take(false);
    P(2)->ConfirmTrick();
    int32_t taker = 99, defender = 99;
    P(2)->ConfirmGame(taker, defender);
    EXPECT_EQ(taker, 0);
    EXPECT_EQ(defender, 0);
    const TGameRecord rec = Folder.Record();
    EXPECT_EQ(rec.Players, 0);
    EXPECT_EQ(rec.Active, 1);
    EXPECT_EQ(rec.Confirms, 0);
    for (int n = 1; n <= 3; ++n)
        EXPECT_EQ(rec.Actions[n], actLeft);
    for (int n = 2; n <= 3; ++n)
        EXPECT_TRUE(WaitFor([&] { return P(n).HasHeard(actLeft); })) << n;
    EXPECT_FALSE(P(2).HasHeard(actTaken));
    EXPECT_FALSE(P(3).HasHeard(actTaken));
}

namespace {
struct GameCase {
    int passesFirst; // deals passed by all before the game
    uint16_t taker;
    // Results
    uint16_t takerPoints;
    int defenderPoints;
    uint16_t poolAfter;
    int32_t takerDelta, defenderDelta;
};
void PrintTo(const GameCase& c, std::ostream* os) {
    *os << c.passesFirst << " passed deals, taker " << c.taker;
}
} // namespace

class TakenGameTest : public FlowTest, public ::testing::WithParamInterface<GameCase> {};

TEST_P(TakenGameTest, EightTricksToTheScoreAndTheNextDeal) {
    const GameCase& c = GetParam();
    for (int i = 0; i < c.passesFirst; ++i) {
        Deal(DeckFor(1));
        PassAround();
    }
    const uint16_t dealer = Folder.Record().Dealer;
    const uint16_t poolBefore = Folder.Record().Pool;
    Deal(DeckFor(c.taker));

    // The choosers before the taker pass; the taker takes.
    for (uint16_t p = NextPlayer(dealer); p != c.taker; p = NextPlayer(p)) {
        P(p)->Pass();
        ASSERT_TRUE(AllHeard(actNextChoice));
    }
    P(c.taker)->Take(false);
    ASSERT_TRUE(AllHeard(actTaken));
    TGameRecord rec = Folder.Record();
    EXPECT_EQ(rec.Taker, c.taker);
    EXPECT_EQ(rec.Active, c.taker);
    EXPECT_EQ(rec.Solo, 0);
    EXPECT_EQ(rec.TakerTrick, 0);
    EXPECT_EQ(rec.DefenderTrick, 0);

    // The taker lays the talon away as dealt.
    P(c.taker)->StartPlay(PointsOf(Talon[0]) + PointsOf(Talon[1]));
    ASSERT_TRUE(AllHeard(actTurn));
    rec = Folder.Record();
    EXPECT_EQ(rec.TakerPoints, 22);
    EXPECT_EQ(rec.Leader, NextPlayer(dealer));
    EXPECT_EQ(rec.Active, NextPlayer(dealer));

    std::map<uint16_t, std::vector<uint16_t>> hands;
    for (uint16_t p = 1; p <= 3; ++p)
        for (int i = 1; i <= 8; ++i)
            hands[p].push_back(rec.Deck[8 * (p - 1) + i]);

    for (int trick = 1; trick <= 8; ++trick) {
        SCOPED_TRACE(trick);
        for (int card = 1; card <= 3; ++card) {
            const uint16_t active = Folder.Record().Active;
            TVoru& voru = *P(active).Voru;
            std::vector<uint16_t>& hand = hands[active];
            // The first card that follows, or any when none does.
            auto it = std::find_if(hand.begin(), hand.end(), [&](uint16_t code) {
                return Follows(voru.Trick()[voru.Leader()], code);
            });
            if (it == hand.end()) it = hand.begin();
            const uint16_t code = *it;
            hand.erase(it);
            voru.PlayCard(code);
            ASSERT_TRUE(AllHeard(card < 3 ? actTurn : actTrickDone));
            EXPECT_EQ(Folder.Record().Trick[active], code);
        }
        rec = Folder.Record();
        EXPECT_EQ(rec.Active, c.taker); // the taker wins every trick
        EXPECT_EQ(rec.Confirms, 0);

        if (trick < 8) {
            P(1)->ConfirmTrick();
            EXPECT_TRUE(NothingHeard());
            EXPECT_EQ(Folder.Record().Confirms, 1);
            P(3)->ConfirmTrick();
            EXPECT_TRUE(NothingHeard());
            EXPECT_EQ(Folder.Record().Confirms, 2);
            P(2)->ConfirmTrick();
            ASSERT_TRUE(AllHeard(actTurn));
            rec = Folder.Record();
            EXPECT_EQ(rec.Confirms, 3);
            EXPECT_EQ(rec.Active, c.taker);
            EXPECT_EQ(rec.Leader, c.taker);
            for (int p = 1; p <= 3; ++p)
                EXPECT_EQ(rec.Trick[p], 0);
            EXPECT_NE(rec.Trick[0], 0); // the points of the trick just confirmed
        }
    }

    rec = Folder.Record();
    EXPECT_EQ(rec.TakerPoints, c.takerPoints);
    EXPECT_EQ(int16_t(rec.DefenderPoints), c.defenderPoints);
    EXPECT_EQ(rec.Pool, c.poolAfter);
    EXPECT_EQ(rec.TakerPoints + int16_t(rec.DefenderPoints), 120 + poolBefore - c.poolAfter);

    int32_t takerDelta[3], defenderDelta[3];
    const int order[3] = {2, 3, 1};
    for (int i = 0; i < 3; ++i) {
        P(order[i])->ConfirmGame(takerDelta[i], defenderDelta[i]);
        EXPECT_EQ(takerDelta[i], c.takerDelta);
        EXPECT_EQ(defenderDelta[i], c.defenderDelta);
        EXPECT_EQ(Folder.Record().Confirms, i + 1);
        if (i < 2) {
            EXPECT_TRUE(NothingHeard());
        }
    }
    ASSERT_TRUE(AllHeard(actNewDeal));
    rec = Folder.Record();
    EXPECT_EQ(rec.Dealer, NextPlayer(dealer));
    EXPECT_EQ(rec.Leader, NextPlayer(NextPlayer(dealer)));
    EXPECT_EQ(rec.TakerPoints, c.takerPoints); // ConfirmGame leaves the real points
    EXPECT_EQ(rec.Pool, c.poolAfter);
    for (int p = 1; p <= 3; ++p)
        EXPECT_EQ(rec.Trick[p], 0);

    // The next deal is dealt by the next dealer.
    Deal(DeckFor(1));
    EXPECT_EQ(Folder.Record().Deck[1], QueensAndJacks[0]);
}

INSTANTIATE_TEST_SUITE_P(Games, TakenGameTest,
                         ::testing::Values(
                             // The defenders win no trick that carries points: 200.
                             GameCase{0, 3, 120, 0, 0, 6, -3},
                             // Two units in the pool: the first two tricks each give the taker two
                             // more and the defenders one less.
                             GameCase{2, 2, 124, -2, 0, 6, -3}));

// The player after the dealer leads the first trick, whoever took: in six of
// the nine cases that is not the taker.
TEST(StartPlay, ThePlayerAfterTheDealerLeadsTheFirstTrick) {
    for (uint16_t dealer = 1; dealer <= 3; ++dealer)
        for (uint16_t taker = 1; taker <= 3; ++taker) {
            SCOPED_TRACE(testing::Message() << "dealer " << dealer << ", taker " << taker);
            GameFolder folder;
            auto copy = NewCopy(folder);
            TVoru& voru = *copy->Voru;
            voru.Join("Ann");
            TGameRecord taken = voru.Record();
            taken.Players = 3; // a game in progress; the others are not there
            taken.Dealer = dealer;
            taken.Taker = taker;
            taken.Active = taker;
            voru.HoldForTest(taken, voru.MyNumber());
            voru.WriteRecord();
            voru.StartPlay(21);
            const uint16_t leader = NextPlayer(dealer);
            EXPECT_EQ(voru.Leader(), leader);
            EXPECT_EQ(voru.Active(), leader);
            const TGameRecord rec = folder.Record();
            EXPECT_EQ(rec.Leader, leader);
            EXPECT_EQ(rec.Active, leader);
            EXPECT_EQ(rec.TakerPoints, 21);
            EXPECT_EQ(rec.Actions[1], actTurn);
        }
}
