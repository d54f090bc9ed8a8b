#pragma once
// Rules of thumb about a hand that more than one strategy uses: how strong a
// hand is for taking, and which two cards a taker lays away.

#include <cstdint>
#include <utility>
#include <vector>

// A rough measure of a hand for the bidding: about one per trump, more for
// the queens and jacks, plain aces and tens guarded by their ace, a little
// for a group the hand lacks. An average hand of eight cards gives about 6.
double BidStrength(const std::vector<uint16_t>& hand);

// The hand strength from which a rule-based player takes, and plays solo.
constexpr double TakeStrength = 8.0;
constexpr double SoloStrength = 12.0;

// The two cards of cards (the taker's ten) to lay away: their points count
// for the taker at once, so a ten or king that would likely be lost goes,
// and a group emptied lets the taker trump it; trumps and aces stay.
std::pair<uint16_t, uint16_t> HeuristicLayAway(const std::vector<uint16_t>& cards);

// The pairs of cards ranked by the same rule, best first (at most count).
std::vector<std::pair<uint16_t, uint16_t>> RankedLayAways(const std::vector<uint16_t>& cards,
                                                          std::size_t count);
