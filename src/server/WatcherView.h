#pragma once
// What a watcher may see of a deal: what every player at the table sees
// (the bids, the tricks, the cards on the table, the taker's points as a
// defender counts them), and no hand, no talon and no laid-away cards. Each
// hand as it was dealt only once the deal is scored.

#include "server/Table.h"

#include <vector>

TPlayerView WatcherView(const TDeal& deal);
// The three hands as dealt (seats 1..3 in order) once the table's last deal
// is scored; empty while it runs, and for a deal a leave cut short.
std::vector<std::vector<uint16_t>> DealtHandsShown(const TTable& table);
