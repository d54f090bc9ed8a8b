/*
 * Sums up the trick on the table once, at construction, and answers later questions from that
 * summary and the unseen cards. The view and knowledge are held by reference, so both must outlive
 * the object.
 */
#include "ai/TrickSense.h"

#include <bit>

TTrickSense::TTrickSense(const TPlayerView& view, const TKnowledge& knowledge)
    : View(view), Know(knowledge) {
    Led = view.Led();
    // When this player leads, Winner and Best stay 0, so callers must check Led first.
    if (Led == 0) return;
    for (int p = 1; p <= 3; ++p)
        if (view.CurrentTrick[p] != 0) {
            ++CardsOnTable;
            TablePoints += PointsOf(view.CurrentTrick[p]);
        }
    Winner = TrickWinner(view.CurrentTrick, view.Leader);
    Best = view.CurrentTrick[Winner];
}

std::vector<int> TTrickSense::StillToPlay() const {
    std::vector<int> players;
    // With leader 1 and this player 2, only 3 remains; when leading, both others do.
    const int leader = Led == 0 ? View.Me : View.Leader;
    for (int p = NextPlayer(uint16_t(View.Me)); p != leader; p = NextPlayer(uint16_t(p)))
        players.push_back(p);
    return players;
}

bool TTrickSense::MayBeBeaten(uint16_t best) const {
    const TCardClass ledClass = ClassOf(Led == 0 ? best : Led);
    int ledOut = 0;
    for (TCodeMask m = Know.Unseen; m; m &= m - 1)
        if (ClassOf(uint16_t(std::countr_zero(m))) == ledClass) ++ledOut;
    for (int q : StillToPlay()) {
        // A single unseen card of the led class can't be in two hands, so a lack is assumed
        // possible.
        const bool mayLackLed = ledClass != ccTrump && (Know.IsVoid(q, ledClass) || ledOut < 2);
        for (TCodeMask m = Know.Unseen; m; m &= m - 1) {
            const uint16_t card = uint16_t(std::countr_zero(m));
            const TCardClass c = ClassOf(card);
            if (Know.IsVoid(q, c) || !Beats(card, best)) continue;
            if (c == ledClass || mayLackLed) return true;
        }
    }
    return false;
}

bool TTrickSense::Partners(int a, int b) const {
    return a == b || (a != View.Taker && b != View.Taker);
}
