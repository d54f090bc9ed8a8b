#pragma once
// Reading the trick on the table with the cards a player has counted: who
// wins it now, which cards would take it over, and whether a card can still
// be beaten by a player who has yet to play.

#include "ai/Knowledge.h"

#include <vector>

struct TTrickSense {
    TTrickSense(const TPlayerView& view, const TKnowledge& knowledge);

    // The players after this one in the trick on the table.
    std::vector<int> StillToPlay() const;

    // Whether some player still to play might beat best with a card this
    // player cannot see: a higher card of the class that best has, or a
    // trump from a player who is known to lack the led group (or when so
    // few of it are out that a lack is likely).
    bool MayBeBeaten(uint16_t best) const;

    bool Partners(int a, int b) const;

    const TPlayerView& View;
    const TKnowledge& Know;
    int CardsOnTable = 0;
    int Winner = 0;    // the player winning the trick so far, 0 when leading
    uint16_t Best = 0; // the card winning so far
    uint16_t Led = 0;
    int TablePoints = 0;
};
