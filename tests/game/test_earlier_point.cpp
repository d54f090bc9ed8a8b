// Whether a record of the bidding lies before the point a copy knows. A deal
// writes only its deck and leaves Active as the last deal did, and a pass
// writes the next chooser to Active: when the two name the same player, the
// record after the pass, once all have taken it up, has the very bytes of the
// dealt record. That record is then the point known, not a step back, or an
// honest game would be taken for a file gone back.

#include "GameCopies.h"
#include "game/EarlierState.h"

#include <cstring>
#include <gtest/gtest.h>

namespace {

constexpr int Dealer = 3;

// The record of the deal in order after `passes` passes; `pending`: the
// others have not yet taken up what it posts.
TGameRecord Bidding(int active, int passes, bool pending) {
    TGameRecord rec{};
    rec.Players = 3;
    rec.Dealer = Dealer;
    rec.Active = uint16_t(active);
    const TDeck deck = InOrderDeck();
    for (int i = 1; i <= DeckCards; ++i)
        rec.Deck[i] = deck[std::size_t(i - 1)];
    const TAction posted = passes == 0 ? actDealt : actNextChoice;
    for (int n = 1; n <= 3; ++n)
        rec.Actions[n] = pending && n != 1 ? posted : actIdle;
    return rec;
}

// The chooser after `passes` passes.
int ChooserAfter(int passes) {
    int chooser = FirstChooser(Dealer);
    for (int k = 0; k < passes; ++k)
        chooser = ChooserAfterPass(chooser, Dealer);
    return chooser;
}

struct TBiddingCase {
    const char* Name;
    int LeftoverActive; // what the last deal left in Active
    bool DealtPending;
    int PassesKnown;
    bool KnownPending;
    bool Earlier;
};
void PrintTo(const TBiddingCase& c, std::ostream* os) {
    *os << c.Name;
}

const TBiddingCase BiddingCases[] = {
    {"AnotherPlayerLeftInActive", 3, false, 1, false, true},
    {"AnotherPlayerLeftInActiveThePassPending", 3, false, 1, true, true},
    {"TheNextChooserLeftInActive", 2, false, 1, false, false},
    {"TheNextChooserLeftInActiveThePassPending", 2, false, 1, true, false},
    {"TheNextChooserLeftInActiveTheDealPending", 2, true, 1, false, true},
    {"TheNextChooserLeftInActiveASecondPassKnown", 2, false, 2, false, true},
    {"TheChooserAfterTwoPassesLeftInActive", 3, false, 2, false, false},
};

class DealtRecord : public ::testing::TestWithParam<TBiddingCase> {};

TEST_P(DealtRecord, LiesBeforeThePassesKnownUnlessTheyShowItAgain) {
    const TBiddingCase& c = GetParam();
    ASSERT_EQ(ChooserAfter(1), 2);
    TDeal deal(InOrderDeck(), Dealer, 0);
    for (int k = 0; k < c.PassesKnown; ++k)
        ASSERT_EQ(deal.Apply(TMove::MakeBid(deal.Chooser(), TBid::Pass)), "");
    const TGameRecord dealt = Bidding(c.LeftoverActive, 0, c.DealtPending);
    const TGameRecord known = Bidding(ChooserAfter(c.PassesKnown), c.PassesKnown, c.KnownPending);
    const std::size_t moves = std::size_t(c.PassesKnown);

    EXPECT_EQ(IsEarlierPoint(dealt, deal, moves, known, false), c.Earlier);
    // The passes never look earlier than the deal they follow.
    EXPECT_FALSE(IsEarlierPoint(known, deal, 0, dealt, false));
    // Once the next deal is due, every record of this one lies behind, save
    // the very bytes known.
    const bool same = std::memcmp(&dealt, &known, sizeof dealt) == 0;
    EXPECT_EQ(IsEarlierPoint(dealt, deal, moves, known, true), !same);
}

INSTANTIATE_TEST_SUITE_P(Bidding, DealtRecord, ::testing::ValuesIn(BiddingCases),
                         [](const auto& info) { return std::string(info.param.Name); });

} // namespace
