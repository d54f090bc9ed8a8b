#pragma once
// The score rows of seeded deals played through the deal model alone, and
// the rows of a player's score sheet, for tests that hold a server's games
// to the model.

#include "ai/PlayDeal.h"
#include "ai/Strategy.h"
#include "game/ScoreSheet.h"

#include <array>
#include <vector>

struct TModelRow {
    int Taker;
    int32_t TakerDelta;
    int32_t DefenderDelta;
    bool operator==(const TModelRow&) const = default;
};

// The rows of the first rowsWanted played deals dealt from seed, with these
// strategies, through the model alone.
inline std::vector<TModelRow> ModelRows(uint64_t seed, const std::array<TStrategy*, 4>& strategies,
                                        int rowsWanted) {
    TShuffleGenerator gen(seed);
    int dealer = 2;
    int pool = 0;
    std::vector<TModelRow> rows;
    for (int deals = 0; int(rows.size()) < rowsWanted && deals < 1000; ++deals) {
        TDeal deal(ShuffledDeck(gen), dealer, pool);
        PlayDeal(deal, strategies);
        if (!deal.AllPassed()) {
            const TDealResult r = deal.Result();
            rows.push_back({r.Taker, r.Change.Taker, r.Change.Defender});
        }
        pool = deal.PoolNow();
        dealer = NextDealer(dealer);
    }
    return rows;
}

inline std::vector<TModelRow> SheetRows(const TScoreSheet& sheet) {
    std::vector<TModelRow> rows;
    for (int g = 1; g <= sheet.Games(); ++g) {
        int taker = 0;
        // The taker's change differs from the two equal defenders' changes.
        const int a = sheet.Change(g, 1), b = sheet.Change(g, 2), c = sheet.Change(g, 3);
        taker = b == c ? 1 : a == c ? 2 : 3;
        rows.push_back({taker, sheet.Change(g, taker), sheet.Change(g, taker == 1 ? 2 : 1)});
    }
    return rows;
}
