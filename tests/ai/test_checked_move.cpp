// The one place that asks a strategy for a move: an answer within the moves
// allowed is taken as it is; one outside them is named and replaced by the
// fallback (a pass, the talon as dealt, the first card allowed).

#include "ai/CheckedMove.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace {

// A strategy that gives the answers it was told.
class TToldStrategy : public TStrategy {
  public:
    TBid BidAnswer = TBid::Pass;
    std::pair<uint16_t, uint16_t> LayAwayAnswer{0, 0};
    uint16_t CardAnswer = 0;
    TBid Bid(const TPlayerView&) override { return BidAnswer; }
    std::pair<uint16_t, uint16_t> LayAway(const TPlayerView&) override { return LayAwayAnswer; }
    uint16_t ChooseCard(const TPlayerView&) override { return CardAnswer; }
};

enum class TAsked { Bid, LayAway, Card, Nothing };

struct TCheckedCase {
    const char* Name;
    TAsked Asked;
    TBid Bid;
    std::pair<uint16_t, uint16_t> Pair;
    uint16_t Card;
    // What is given.
    TMove::TKind Kind;
    TBid GivenBid;
    uint16_t First, Second;
    std::string Violation;
};

// clang-format off
const TCheckedCase CheckedCases[] = {
    {"a bid allowed", TAsked::Bid, TBid::Solo, {}, 0, TMove::Bid, TBid::Solo, 0, 0, ""},
    {"a bid not allowed", TAsked::Bid, TBid::None, {}, 0, TMove::Bid, TBid::Pass, 0, 0,
     "the strategy made no bid"},
    {"two cards of the ten", TAsked::LayAway, TBid::None, {5, 1}, 0, TMove::LayAway, TBid::None,
     5, 1, ""},
    {"one card twice", TAsked::LayAway, TBid::None, {5, 5}, 0, TMove::LayAway, TBid::None, 1, 3,
     "the strategy laid away an impossible pair of cards"},
    {"a card not held", TAsked::LayAway, TBid::None, {5, 2}, 0, TMove::LayAway, TBid::None, 1, 3,
     "the strategy laid away an impossible pair of cards"},
    {"a card allowed", TAsked::Card, TBid::None, {}, 13, TMove::Card, TBid::None, 13, 0, ""},
    {"a card held but not allowed", TAsked::Card, TBid::None, {}, 5, TMove::Card, TBid::None, 9,
     0, "the strategy chose card 5, which may not be played"},
    // A state that allows nothing (a step seen again after a reconnect): the
    // strategy, which reads its hand for a card, is not asked.
    {"nothing allowed", TAsked::Nothing, TBid::None, {}, 13, TMove::Card, TBid::None, 0, 0,
     "no card may be played"},
};
// clang-format on

class CheckedMove : public ::testing::TestWithParam<TCheckedCase> {};

TEST_P(CheckedMove, TakesAnAllowedAnswerAndFallsBackFromAnyOther) {
    const TCheckedCase& c = GetParam();
    TToldStrategy strategy;
    strategy.BidAnswer = c.Bid;
    strategy.LayAwayAnswer = c.Pair;
    strategy.CardAnswer = c.Card;
    TPlayerView view;
    view.Hand = {5, 9, 13, 17, 21, 25, 29, 33};
    TAllowedMoves allowed;
    switch (c.Asked) {
    case TAsked::Bid:
        allowed.Bids = {TBid::Pass, TBid::Take, TBid::Solo};
        break;
    case TAsked::LayAway:
        view.Talon = {1, 3};
        allowed.LayAway = true;
        break;
    case TAsked::Card:
        allowed.Cards = {9, 13};
        break;
    case TAsked::Nothing:
        break;
    }
    const TCheckedMove move = AskStrategy(strategy, view, allowed);
    EXPECT_EQ(move.Kind, c.Kind);
    EXPECT_EQ(move.Bid, c.GivenBid);
    EXPECT_EQ(move.First, c.First);
    EXPECT_EQ(move.Second, c.Second);
    EXPECT_EQ(move.Violation, c.Violation);
    if (!c.Violation.empty()) {
        const TCheckedMove fallback = FallbackMove(view, allowed);
        EXPECT_EQ(fallback.Kind, move.Kind);
        EXPECT_EQ(fallback.First, move.First);
        EXPECT_EQ(fallback.Violation, "");
    }
}

INSTANTIATE_TEST_SUITE_P(Answers, CheckedMove, ::testing::ValuesIn(CheckedCases),
                         [](const auto& info) {
                             std::string name;
                             for (const char* p = info.param.Name; *p; ++p)
                                 if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
                             return name;
                         });

} // namespace
