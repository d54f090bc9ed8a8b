// The follow rule for each kind of lead, as a pure function.

#include "rules/Trick.h"

#include <gtest/gtest.h>

TEST(CardRules, FollowRuleForEachKindOfLead) {
    struct Case {
        uint16_t leader, led, code;
        bool follows;
    };
    // clang-format off
    const Case cases[] = {
        // Nothing led yet: anything goes.
        {1, 0, 1, true}, {2, 0, 47, true}, {3, 0, 5, true},
        // A trump led: trumps only.
        {2, 26, 47, true}, {2, 26, 2, true}, {2, 26, 34, true}, {2, 26, 1, false},
        {2, 26, 36, false}, {2, 26, 5, false},
        // The ace of spades led: the spades group only, not the queen or jack of spades.
        {1, 1, 37, true}, {1, 1, 49, true}, {1, 1, 33, true}, {1, 1, 45, false},
        {1, 1, 41, false}, {1, 1, 3, false}, {1, 1, 4, false}, {1, 1, 5, false},
        // The nine of hearts led.
        {3, 36, 4, true}, {3, 36, 40, true}, {3, 36, 52, true}, {3, 36, 1, false},
        {3, 36, 48, false}, {3, 36, 39, false},
        // Clubs.
        {1, 35, 3, true}, {1, 35, 51, true}, {1, 35, 43, false},
        // A card outside trumps and groups, or an odd code, obliges nothing.
        {1, 5, 1, true}, {1, 5, 47, true}, {3, 60, 4, true}, {3, 60, 42, true},
        // A leader that is no player: nothing led.
        {0, 0, 1, true},
    };
    // clang-format on
    for (const Case& c : cases) {
        const uint16_t led = c.leader >= 1 && c.leader <= 3 ? c.led : 0;
        EXPECT_EQ(Follows(led, c.code), c.follows)
            << "leader " << c.leader << " led " << c.led << " code " << c.code;
    }
}
