// Measures what a bid is worth to the searching player, by self-play. For
// seeded deals, every player in turn reads its hand as the searching player
// does before bidding (the mean score change of taking and of solo over its
// sampled deals, and the share of them each wins), and the deal is then
// played to its end by searching players twice from that point: once with
// this player taking and once with it playing solo. Passing is worth what
// the players after it make of the deal when they bid as the searching
// player does. The tool prints each reading with the three outcomes, and a
// table of the outcomes by the share of sampled deals that taking wins:
// the table the searching player's bid is fitted to.
//
//   voru-bidfit [--deals N] [--seed S] [--threads N] [--records]
//
// The same seed gives the same table with any number of threads.

#include "BidTable.h"
#include "HandJudge.h"
#include "PlayDeal.h"
#include "StrongStrategy.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <time.h>

namespace {

struct TRecord {
    int DealNo = 0;
    int Position = 0; // 0: the first to bid
    int Pool = 0;
    double Strength = 0.0; // the rule of thumb's measure of the hand
    TBidReading Reading;
    TBid Chosen = TBid::Pass;
    std::array<double, 3> Outcome{}; // pass, take, solo: this player's score change
    double Ms = 0.0;                 // the reading's processor time
};

double ThreadMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

uint64_t SeedFor(uint64_t seed, int d, int branch, int p) {
    return seed * 1000003 + uint64_t(d) * 101 + uint64_t(branch) * 7 + uint64_t(p);
}

// Plays deal (its bidding just ended) to its end with searching players and
// returns every player's score change.
std::array<int, 4> PlayOut(TDeal deal, uint64_t seed, int d, int branch) {
    std::array<std::unique_ptr<TStrongStrategy>, 4> owned;
    std::array<TStrategy*, 4> players{};
    for (int p = 1; p <= 3; ++p) {
        owned[std::size_t(p)] = std::make_unique<TStrongStrategy>(SeedFor(seed, d, branch, p));
        players[std::size_t(p)] = owned[std::size_t(p)].get();
    }
    PlayDeal(deal, players);
    std::array<int, 4> change{};
    for (int p = 1; p <= 3; ++p)
        change[std::size_t(p)] = deal.ScoreChange(p);
    return change;
}

std::vector<TRecord> PlayDealNo(int d, uint64_t seed) {
    TShuffleGenerator dealGen(seed * 1000003 + uint64_t(d));
    const TDeck deck = ShuffledDeck(dealGen);
    const int dealer = d % 3 + 1;
    const int pool = int(dealGen() % 3);
    TDeal deal(deck, dealer, pool);

    struct TTurn {
        int Player = 0;
        bool Searched = false;
        TBid Chosen = TBid::Pass;
        std::array<std::array<int, 4>, 3> Changes{}; // by bid: pass (unused), take, solo
    };
    std::vector<TTurn> turns;
    std::vector<TRecord> records;
    for (int k = 0; k < 3 && deal.Phase() == TDealPhase::Bidding; ++k) {
        TTurn turn;
        turn.Player = deal.ToMove();
        const TPlayerView view = deal.ViewFor(turn.Player);
        TStrongStrategy reader(SeedFor(seed, d, 0, turn.Player));
        const double start = ThreadMs();
        const TBidReading reading = reader.ReadBid(view);
        const double readMs = ThreadMs() - start;
        turn.Chosen = reading.Searched ? BidFor(reading, k) : TBid::Pass;
        turn.Searched = reading.Searched;
        if (reading.Searched)
            for (TBid bid : {TBid::Take, TBid::Solo}) {
                TDeal branch = deal;
                branch.Apply(TMove::MakeBid(turn.Player, bid));
                turn.Changes[bid == TBid::Take ? 1 : 2] =
                    PlayOut(branch, seed, d, 3 * k + (bid == TBid::Take ? 1 : 2));
            }
        else if (turn.Chosen != TBid::Pass) {
            TDeal branch = deal;
            branch.Apply(TMove::MakeBid(turn.Player, turn.Chosen));
            turn.Changes[turn.Chosen == TBid::Take ? 1 : 2] = PlayOut(branch, seed, d, 3 * k + 1);
        }
        TRecord record;
        record.DealNo = d;
        record.Position = k;
        record.Pool = pool;
        record.Strength = BidStrength(view.Hand);
        record.Reading = reading;
        record.Chosen = turn.Chosen;
        record.Ms = readMs;
        records.push_back(record);
        turns.push_back(turn);
        deal.Apply(TMove::MakeBid(turn.Player, TBid::Pass));
    }
    // What passing leaves to each player: the first later player who bids
    // decides the deal; when all pass nobody scores.
    for (std::size_t k = 0; k < turns.size(); ++k) {
        TRecord& record = records[k];
        const int me = turns[k].Player;
        for (std::size_t later = k + 1; later < turns.size(); ++later)
            if (turns[later].Chosen != TBid::Pass) {
                const int index = turns[later].Chosen == TBid::Take ? 1 : 2;
                record.Outcome[0] = turns[later].Changes[std::size_t(index)][std::size_t(me)];
                break;
            }
        record.Outcome[1] = turns[k].Changes[1][std::size_t(me)];
        record.Outcome[2] = turns[k].Changes[2][std::size_t(me)];
    }
    std::vector<TRecord> searched;
    for (const TRecord& record : records)
        if (record.Reading.Searched) searched.push_back(record);
    return searched;
}

const char* BidName(TBid bid) {
    return bid == TBid::Take ? "take" : bid == TBid::Solo ? "solo" : "pass";
}

} // namespace

int main(int argc, char** argv) {
    int deals = 300;
    int threads = 1;
    uint64_t seed = 1;
    bool printRecords = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--deals" && hasValue)
            deals = std::max(1, std::atoi(argv[++i]));
        else if (arg == "--threads" && hasValue)
            threads = std::max(1, std::atoi(argv[++i]));
        else if (arg == "--seed" && hasValue)
            seed = std::strtoull(argv[++i], nullptr, 10);
        else if (arg == "--records")
            printRecords = true;
        else {
            std::fprintf(stderr,
                         "usage: voru-bidfit [--deals N] [--seed S] [--threads N] [--records]\n");
            return 2;
        }
    }
    std::vector<std::vector<TRecord>> byDeal(static_cast<std::size_t>(deals));
    std::vector<std::thread> workers;
    for (int w = 0; w < threads; ++w)
        workers.emplace_back([&, w] {
            for (int d = w; d < deals; d += threads)
                byDeal[std::size_t(d)] = PlayDealNo(d, seed);
        });
    for (std::thread& worker : workers)
        worker.join();
    std::vector<TRecord> records;
    for (const auto& one : byDeal)
        records.insert(records.end(), one.begin(), one.end());

    if (printRecords) {
        std::printf(
            "deal pos pool strength samples ms takewins solowins chosen | pass take solo\n");
        for (const TRecord& r : records)
            std::printf("%4d %d %d %4.1f %2d %5.1f %.3f %.3f %s | %+3.0f %+3.0f %+3.0f\n", r.DealNo,
                        r.Position, r.Pool, r.Strength, r.Reading.Samples, r.Ms, r.Reading.TakeWins,
                        r.Reading.SoloWins, BidName(r.Chosen), r.Outcome[0], r.Outcome[1],
                        r.Outcome[2]);
    }

    // The table: at each knot of the share, the mean outcome of the
    // readings near it, each weighing by its nearness (one knot away
    // weighs nothing), so the line between knots follows the data.
    auto fit = [&](int outcome, bool bySolo, int position) {
        std::array<double, BidKnots> knots{};
        for (int k = 0; k < BidKnots; ++k) {
            double sum = 0.0, weights = 0.0;
            for (const TRecord& r : records) {
                if (position >= 0 && r.Position != position) continue;
                const double share = bySolo ? r.Reading.SoloWins : r.Reading.TakeWins;
                const double w = 1.0 - std::abs(share * (BidKnots - 1) - k);
                if (w <= 0.0) continue;
                sum += w * r.Outcome[std::size_t(outcome)];
                weights += w;
            }
            knots[std::size_t(k)] = weights > 0.0 ? sum / weights : 0.0;
        }
        return knots;
    };
    auto print = [](const char* name, const std::array<double, BidKnots>& knots) {
        std::printf("    // %s\n    {", name);
        for (int k = 0; k < BidKnots; ++k)
            std::printf("%s%.2f", k ? ", " : "", knots[std::size_t(k)]);
        std::printf("},\n");
    };
    std::array<int, BidKnots> counts{};
    for (const TRecord& r : records)
        ++counts[std::size_t(std::lround(r.Reading.TakeWins * (BidKnots - 1)))];
    std::printf("%d deals, seed %llu, %zu readings; by the nearest knot:", deals,
                static_cast<unsigned long long>(seed), records.size());
    for (int n : counts)
        std::printf(" %d", n);
    std::printf("\n");
    print("pass, first to choose", fit(0, false, 0));
    print("pass, second to choose", fit(0, false, 1));
    print("take", fit(1, false, -1));
    print("solo", fit(2, true, -1));
    return 0;
}
