/*
 * Gives the fixed words for a table's stage and a deal's phase, and the taker's points cut down to
 * what one seat may know.
 */
#include "server/StateWords.h"

const char* StageWord(TTableStage stage) {
    switch (stage) {
    case TTableStage::Waiting:
        return "waiting";
    case TTableStage::NewDeal:
        return "newDeal";
    case TTableStage::InDeal:
        return "inDeal";
    case TTableStage::TrickDone:
        return "trickDone";
    case TTableStage::Over:
        return "over";
    }
    // Reached only by a value that is none of the stages above.
    return "over";
}

QString StageName(TTableStage stage) {
    return QString::fromLatin1(StageWord(stage));
}

const char* PhaseWord(const TDeal* deal) {
    if (!deal) return "none";
    switch (deal->Phase()) {
    case TDealPhase::Bidding:
        return "bidding";
    case TDealPhase::LayAway:
        return "layAway";
    case TDealPhase::Play:
        return "play";
    case TDealPhase::Done:
        return "done";
    }
    return "none";
}

int TakerPointsFor(const TDeal& deal, int seat) {
    // Without a taker there are no points to show, whichever seat asks.
    if (!deal.Taker()) return 0;
    if (seat == deal.Taker() || deal.Phase() == TDealPhase::Done) return deal.TakerPoints();
    // With 30 points of which 14 were laid away, a defender sees 16 during play and 30 once the
    // deal is done.
    return deal.TakerPoints() - deal.LaidAwayPoints();
}
