#pragma once
// The one place where a headless player's strategy gets its view of the
// deal: from the record's open fields and this copy's own journal, never
// from the other hands in the record's deck.

#include "DealJournal.h"
#include "SeatView.h"

class TVoru;

TPlayerView BuildPlayerView(const TVoru& voru, const TDealJournal& journal);
