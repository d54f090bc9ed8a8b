// The match runner: strategies play duplicate deals against each other in
// one process, with no game file. Each deal is played with every seating of
// the two contenders (each holds one seat and two seats, in every place),
// so the luck of the cards cancels. Prints per strategy the mean score
// change per seat and deal with its 95% confidence interval, how often it
// took and won as taker, and how long its decisions took.
//
//   voru-match [--deals N] [--seed S] [--pairs strong:normal,normal:easy,...]
//              [--threads N]
//
// Decision times are taken on whatever the machine runs beside; with more
// threads than idle cores they grow.

#include "PlayDeal.h"
#include "Strategy.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

struct TTally {
    std::vector<double> PerDeal; // mean score change per seat, one per duplicate deal
    long Seats = 0;
    long Takes = 0;
    long TakerWins = 0;
    long Solos = 0;
    std::vector<double> DecisionMs;
};

// Times every decision of the strategy it wraps.
class TTimed : public TStrategy {
  public:
    TTimed(std::unique_ptr<TStrategy> inner, std::vector<double>& times)
        : Inner(std::move(inner)), Times(times) {}

  private:
    template <typename F> auto Timed(F f) {
        const auto start = std::chrono::steady_clock::now();
        auto result = f();
        Times.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
        return result;
    }

  public:
    TBid Bid(const TPlayerView& view) override {
        return Timed([&] { return Inner->Bid(view); });
    }
    std::pair<uint16_t, uint16_t> LayAway(const TPlayerView& view) override {
        return Timed([&] { return Inner->LayAway(view); });
    }
    uint16_t ChooseCard(const TPlayerView& view) override {
        return Timed([&] { return Inner->ChooseCard(view); });
    }

  private:
    std::unique_ptr<TStrategy> Inner;
    std::vector<double>& Times;
};

double Percentile(std::vector<double> v, double q) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, std::size_t(q * double(v.size() - 1) + 0.5))];
}

void Report(TLevel level, const TTally& t) {
    const double n = double(t.PerDeal.size());
    double mean = 0.0;
    for (double x : t.PerDeal)
        mean += x;
    mean /= n;
    double var = 0.0;
    for (double x : t.PerDeal)
        var += (x - mean) * (x - mean);
    const double half = n > 1 ? 1.96 * std::sqrt(var / (n - 1) / n) : 0.0;
    std::printf(
        "  %-7s %+7.3f  [%+7.3f, %+7.3f]  %5.1f%%  %5.1f%%  %5.1f%%  %9zu  %7.3f %7.3f %8.3f\n",
        LevelName(level), mean, mean - half, mean + half, 100.0 * double(t.Takes) / double(t.Seats),
        t.Takes ? 100.0 * double(t.TakerWins) / double(t.Takes) : 0.0,
        t.Takes ? 100.0 * double(t.Solos) / double(t.Takes) : 0.0, t.DecisionMs.size(),
        Percentile(t.DecisionMs, 0.5), Percentile(t.DecisionMs, 0.99),
        t.DecisionMs.empty() ? 0.0 : *std::max_element(t.DecisionMs.begin(), t.DecisionMs.end()));
}

// One duplicate deal: the deck and the seeds come from the deal's number
// alone, so a run repeats whatever the number of threads.
void PlayDuplicate(const std::array<TLevel, 2>& levels, int d, uint64_t seed,
                   std::array<TTally, 2>& tally) {
    TShuffleGenerator dealGen(seed * 1000003 + uint64_t(d));
    const TDeck deck = ShuffledDeck(dealGen);
    const int dealer = d % 3 + 1;
    const int pool = int(dealGen() % 3);
    // The seatings: which contender sits in seats 1, 2 and 3. Each holds
    // every seat three times over the six.
    const int seatings[6][3] = {{0, 1, 1}, {1, 0, 1}, {1, 1, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    std::array<double, 2> sum{};
    std::array<int, 2> seats{};
    for (const auto& seating : seatings) {
        std::vector<std::unique_ptr<TStrategy>> owned;
        std::array<TStrategy*, 4> players{};
        for (int p = 1; p <= 3; ++p) {
            const int who = seating[p - 1];
            owned.push_back(std::make_unique<TTimed>(
                MakeStrategy(levels[who], seed * 1000003 + uint64_t(d) * 7 + uint64_t(p)),
                tally[who].DecisionMs));
            players[p] = owned.back().get();
        }
        TDeal deal(deck, dealer, pool);
        PlayDeal(deal, players);
        for (int p = 1; p <= 3; ++p) {
            const int who = seating[p - 1];
            sum[who] += deal.ScoreChange(p);
            ++seats[who];
            ++tally[who].Seats;
            if (deal.Taker() == p) {
                ++tally[who].Takes;
                if (deal.ScoreChange(p) > 0) ++tally[who].TakerWins;
                if (deal.Solo()) ++tally[who].Solos;
            }
        }
    }
    for (int i = 0; i < 2; ++i)
        tally[i].PerDeal[d] = sum[i] / seats[i];
}

void PlayPairing(TLevel a, TLevel b, int deals, uint64_t seed, int threads) {
    const std::array<TLevel, 2> levels = {a, b};
    std::vector<std::array<TTally, 2>> tallies(static_cast<std::size_t>(threads));
    for (auto& t : tallies)
        for (TTally& one : t)
            one.PerDeal.assign(std::size_t(deals), 0.0);
    std::vector<std::thread> workers;
    for (int w = 0; w < threads; ++w)
        workers.emplace_back([&, w] {
            for (int d = w; d < deals; d += threads)
                PlayDuplicate(levels, d, seed, tallies[std::size_t(w)]);
        });
    for (std::thread& worker : workers)
        worker.join();
    std::array<TTally, 2> tally;
    for (int i = 0; i < 2; ++i) {
        tally[i].PerDeal.assign(std::size_t(deals), 0.0);
        for (int w = 0; w < threads; ++w) {
            const TTally& part = tallies[std::size_t(w)][i];
            for (int d = w; d < deals; d += threads)
                tally[i].PerDeal[std::size_t(d)] = part.PerDeal[std::size_t(d)];
            tally[i].Seats += part.Seats;
            tally[i].Takes += part.Takes;
            tally[i].TakerWins += part.TakerWins;
            tally[i].Solos += part.Solos;
            tally[i].DecisionMs.insert(tally[i].DecisionMs.end(), part.DecisionMs.begin(),
                                       part.DecisionMs.end());
        }
    }
    std::printf("%s vs %s: %d duplicate deals, %d plays\n", LevelName(a), LevelName(b), deals,
                deals * 6);
    std::printf("  level   mean/deal  95%% interval          take   won    solo   decisions  "
                "median    p99      max (ms)\n");
    for (int i = 0; i < 2; ++i)
        Report(levels[i], tally[i]);
    std::fflush(stdout);
}

bool ParsePairs(const std::string& text, std::vector<std::pair<TLevel, TLevel>>& pairs) {
    std::stringstream list(text);
    std::string item;
    while (std::getline(list, item, ',')) {
        const std::size_t colon = item.find(':');
        TLevel a, b;
        if (colon == std::string::npos || !ParseLevel(item.substr(0, colon), a) ||
            !ParseLevel(item.substr(colon + 1), b))
            return false;
        pairs.emplace_back(a, b);
    }
    return !pairs.empty();
}

} // namespace

int main(int argc, char** argv) {
    int deals = 200;
    int threads = 1;
    uint64_t seed = 1;
    std::vector<std::pair<TLevel, TLevel>> pairs;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--deals" && hasValue)
            deals = std::max(1, std::atoi(argv[++i]));
        else if (arg == "--threads" && hasValue)
            threads = std::max(1, std::atoi(argv[++i]));
        else if (arg == "--seed" && hasValue)
            seed = std::strtoull(argv[++i], nullptr, 10);
        else if (arg == "--pairs" && hasValue && ParsePairs(argv[++i], pairs))
            continue;
        else {
            std::fprintf(
                stderr, "usage: voru-match [--deals N] [--seed S] [--pairs a:b,c:d] [--threads N]\n"
                        "levels: random, easy, normal, strong\n");
            return 2;
        }
    }
    if (pairs.empty())
        pairs = {{TLevel::Strong, TLevel::Normal},
                 {TLevel::Normal, TLevel::Easy},
                 {TLevel::Easy, TLevel::Random}};
    for (const auto& [a, b] : pairs)
        PlayPairing(a, b, deals, seed, threads);
    return 0;
}
