// The match runner: strategies play duplicate deals against each other in
// one process, with no game file. Each deal is played with every seating of
// the two contenders (each holds one seat and two seats, in every place),
// so the luck of the cards cancels. Prints per strategy the mean score
// change per seat and deal with its 95% confidence interval, how often it
// took and won as taker, and how long its decisions took.
//
//   voru-match [--deals N] [--seed S] [--pairs strong:normal,normal:easy,...]
//              [--threads N] [--progress N] [--per-deal FILE] [--records DIR]
//              [--first N]
//
// --progress N prints the first contender's mean so far every N deals.
// --per-deal FILE writes the first contender's mean of every deal, one line
// "pairing deal mean" each, so two runs on the same deals can be compared
// deal by deal (their difference varies far less than either mean).
// --records DIR writes every deal of every seating as a game record of one
// deal (docs/game-record.md), DIR/A-B-DEAL-SEATING.json, for voru-player
// --replay or any reader of records.
// --first N plays the deals from number N on, so a run can be continued.
//
// With two pairings against the same contender (strong:normal,bound:normal)
// it also prints the share of the room between that contender and the
// second pairing's first that the first pairing's first covers.
//
// Contenders are the levels (random, easy, normal, strong) and two that no
// player is offered: strong-ref, the searching player as it stood before
// it read bids and play, and strong-ref2, as it stood before it bid by the
// score it expects, both frozen so each step is measured against the same
// player; and bound, which sees every card (it takes or plays solo when
// the exact value of its best lay-away is positive, then plays exactly, of
// equal cards and lay-aways the rule's): no player can reach it, it marks
// the room above the others; bound-first is that bound as it was before
// (of equal ones the first), kept to measure what the tie-break brings. bid-bound bids
// and lays away as bound does and plays its cards as strong: the room above
// strong split into what its bidding and what its play leave.
//
// To measure what one idea of the searching player brings, environment
// variables change strong: VORU_STRONG_ON=read,points turns on the reading
// of the others' cards and the tie-break by card points in the last four
// tricks; VORU_STRONG_OFF=model bids by the shares' table instead of the
// model of expected scores; VORU_STRONG_READ=weight,tricks tunes the reading;
// VORU_STRONG_BELIEF=pass,taker,soft,solo,ranks,off sets the hand strengths
// from which a pass, and below which a take, is not believed, and with soft
// above zero weighs the sampled deals by the likelihood of the bids and the
// lay-away instead (see TBelief), VORU_STRONG_DEFENCE_BELIEF the same for a
// defender's cards alone; VORU_STRONG_LAYAWAY=n the number
// of lay-aways searched (1: the rule's alone); VORU_STRONG_CLEAR=margin,from,bid
// ends a card's sampling once one card leads every other by margin standard
// errors, after from samples, and a bid's once one bid leads by bid
// standard errors. The budget too:
// VORU_STRONG_CARD=min,max,nodes,hard the samples and positions of a card,
// VORU_STRONG_EARLY=cards,min,nodes,hard those of a card with that many
// cards in hand or more, VORU_STRONG_BID=min,nodes,hard those of a bid and
// a lay-away.
//
// Decision times are the processor time of the deciding thread, so they
// stay close to an idle machine's while other work shares the cores.

#include "ai/HandJudge.h"
#include "ai/NormalStrategy.h"
#include "ai/PlayDeal.h"
#include "ai/Solver.h"
#include "ai/Strategy.h"
#include "ai/StrongRef2Strategy.h"
#include "ai/StrongRefStrategy.h"
#include "ai/StrongStrategy.h"
#include "record/DealRecord.h"
#include "record/GameRecordText.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <time.h>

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
    // The thread's own processor time: what a decision costs on an idle
    // machine, whatever else the machine runs beside.
    static double ThreadMs() {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
    }
    template <typename F> auto Timed(F f) {
        const double start = ThreadMs();
        auto result = f();
        Times.push_back(ThreadMs() - start);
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

// Sees every card of the deal it plays in: not a player, a bound. Of cards
// (and lay-aways) of equal exact value it takes the one the rules of thumb
// prefer, which gives the others the most chances to go wrong: the highest
// card of a class where a low one does as well hands a weaker player an
// easy reply. tiesFirst: of equal ones the first in deck order (the
// highest) and the first pair, as the bound measured before.
class TBound : public TStrategy {
  public:
    explicit TBound(const TDeal& deal, bool tiesFirst = false)
        : Deal(deal), TiesFirst(tiesFirst), Solver(20) {}

    TBid Bid(const TPlayerView& view) override {
        // Solo differs from taking only by its columns and by no pool
        // points: a hand that loses taking loses solo.
        if (!Wins(view.Me)) return TBid::Pass;
        return Best(view.Me, true).first >= Best(view.Me, false).first ? TBid::Solo : TBid::Take;
    }
    std::pair<uint16_t, uint16_t> LayAway(const TPlayerView& view) override {
        return Best(view.Me, view.Solo).second;
    }
    uint16_t ChooseCard(const TPlayerView& view) override {
        TCompactDeal position;
        for (int p = 1; p <= 3; ++p)
            MaskOfCodes(Deal.Hand(p), position.Hands[std::size_t(p - 1)]);
        position.Taker = Deal.Taker() - 1;
        position.Solo = Deal.Solo();
        position.Pool = Deal.PoolNow();
        position.TakerPoints = Deal.TakerPoints();
        position.TakerTrick = Deal.TakerTrick();
        position.DefenderTrick = Deal.DefenderTrick();
        position.Leader = Deal.Leader() - 1;
        for (int i = 0; i < 3; ++i) {
            const uint16_t card = Deal.Table()[std::size_t((Deal.Leader() - 1 + i) % 3 + 1)];
            if (card == 0) break;
            position.Table[std::size_t(i)] = int8_t(IndexOfCode(card));
            ++position.OnTable;
        }
        Solver.Clear();
        int value = 0;
        const int best = Solver.BestCard(position, value);
        if (best < 0) return view.Hand.front();
        if (TiesFirst) return CodeOfIndex(best);
        const uint16_t preferred = NormalCard(view);
        const int index = IndexOfCode(preferred);
        if (index < 0 || index == best) return CodeOfIndex(best);
        // Of cards equal to the best, the rule's own; else the lowest of
        // them, which keeps the high cards for later.
        if (Solver.ValueAfter(position, index) == value) return preferred;
        int lowest = best;
        for (TCardMask m = position.LegalMoves(); m; m &= m - 1) {
            const int card = LowestIndex(m);
            if (card > lowest && Solver.ValueAfter(position, card) == value) lowest = card;
        }
        return CodeOfIndex(lowest);
    }

  private:
    std::vector<uint16_t> TenOf(int me) const {
        std::vector<uint16_t> ten = Deal.Hand(me);
        if (ten.size() == HandCards) {
            const std::vector<uint16_t> talon = Deal.Talon();
            ten.insert(ten.end(), talon.begin(), talon.end());
        }
        return ten;
    }
    TCompactDeal Opening(int me, bool solo, const std::vector<uint16_t>& ten,
                         std::pair<uint16_t, uint16_t> laidAway) const {
        TCompactDeal position;
        for (int p = 1; p <= 3; ++p)
            if (p != me) MaskOfCodes(Deal.Hand(p), position.Hands[std::size_t(p - 1)]);
        TCardMask mine = 0, laid = 0;
        MaskOfCodes(ten, mine);
        MaskOfCodes(std::array<uint16_t, 2>{laidAway.first, laidAway.second}, laid);
        position.Hands[std::size_t(me - 1)] = mine & ~laid;
        position.TakerPoints = PointsOfMask(laid);
        position.Taker = me - 1;
        position.Solo = solo;
        position.Pool = Deal.PoolNow();
        position.Leader = FirstLeader(Deal.Dealer()) - 1;
        return position;
    }
    // Whether some lay-away wins taking, with best play of all.
    bool Wins(int me) {
        const std::vector<uint16_t> ten = TenOf(me);
        Solver.Clear();
        // The likeliest lay-aways first, so a winning one is found soon.
        for (const auto& pair : RankedLayAways(ten, 45))
            if (Solver.Reaches(Opening(me, false, ten, pair), 1)) return true;
        return false;
    }
    // The exact value of the best lay-away of player's ten cards, taking or solo.
    std::pair<int, std::pair<uint16_t, uint16_t>> Best(int me, bool solo) {
        const std::vector<uint16_t> ten = TenOf(me);
        TCompactDeal position;
        for (int p = 1; p <= 3; ++p)
            if (p != me) MaskOfCodes(Deal.Hand(p), position.Hands[std::size_t(p - 1)]);
        position.Taker = me - 1;
        position.Solo = solo;
        position.Pool = Deal.PoolNow();
        position.Leader = FirstLeader(Deal.Dealer()) - 1;
        Solver.Clear();
        int bestValue = -100;
        std::pair<uint16_t, uint16_t> best{ten[0], ten[1]};
        // Every pair, in the rule's order unless ties go to the first pair.
        std::vector<std::pair<uint16_t, uint16_t>> pairs;
        if (TiesFirst) {
            for (std::size_t i = 0; i < ten.size(); ++i)
                for (std::size_t j = i + 1; j < ten.size(); ++j)
                    pairs.emplace_back(ten[i], ten[j]);
        } else {
            pairs = RankedLayAways(ten, ten.size() * (ten.size() - 1) / 2);
        }
        for (const auto& [first, second] : pairs) {
            TCardMask mine = 0;
            MaskOfCodes(ten, mine);
            TCardMask laid = 0;
            MaskOfCodes(std::array<uint16_t, 2>{first, second}, laid);
            TCompactDeal start = position;
            start.Hands[std::size_t(me - 1)] = mine & ~laid;
            start.TakerPoints = PointsOfMask(laid);
            const int value = Solver.Value(start);
            if (value > bestValue) {
                bestValue = value;
                best = {first, second};
                if (value == (solo ? 12 : 6)) return {bestValue, best}; // nothing scores more
            }
        }
        return {bestValue, best};
    }

    const TDeal& Deal;
    bool TiesFirst;
    TSolver Solver;
};

// Bids and lays away as the bound does, plays as the searching player.
class TBidBound : public TStrategy {
  public:
    TBidBound(const TDeal& deal, std::unique_ptr<TStrategy> player)
        : Bound(deal), Player(std::move(player)) {}
    TBid Bid(const TPlayerView& view) override { return Bound.Bid(view); }
    std::pair<uint16_t, uint16_t> LayAway(const TPlayerView& view) override {
        return Bound.LayAway(view);
    }
    uint16_t ChooseCard(const TPlayerView& view) override { return Player->ChooseCard(view); }

  private:
    TBound Bound;
    std::unique_ptr<TStrategy> Player;
};

// The contenders of a match: the levels, and those kept for measuring.
constexpr const char* ContenderNames[] = {"random", "easy",        "normal",
                                          "strong", "strong-ref",  "strong-ref2",
                                          "bound",  "bound-first", "bid-bound"};

bool IsContender(const std::string& name) {
    for (const char* known : ContenderNames)
        if (name == known) return true;
    return false;
}

TStrongOptions StrongOptions() {
    TStrongOptions options;
    const char* on = std::getenv("VORU_STRONG_ON");
    if (on && std::string(on).find("read") != std::string::npos) options.ReadPlay = true;
    if (on && std::string(on).find("points") != std::string::npos) options.PointsTieFrom = 4;
    if (const char* off = std::getenv("VORU_STRONG_OFF"))
        if (std::string(off).find("model") != std::string::npos) options.BidByModel = false;
    auto readBelief = [](const char* text, TBelief& belief) {
        std::sscanf(text, "%lf,%lf,%lf,%lf,%d,%lf", &belief.PassBelow, &belief.TakerFrom,
                    &belief.Softness, &belief.SoloFrom, &belief.LayAwayRanks, &belief.LayAwayOff);
    };
    if (const char* belief = std::getenv("VORU_STRONG_BELIEF")) {
        readBelief(belief, options.Belief);
        readBelief(belief, options.DefenceBelief);
    }
    if (const char* belief = std::getenv("VORU_STRONG_DEFENCE_BELIEF"))
        readBelief(belief, options.DefenceBelief);
    if (const char* layAway = std::getenv("VORU_STRONG_LAYAWAY"))
        options.LayAwayCandidates = std::atoi(layAway);
    if (const char* clear = std::getenv("VORU_STRONG_CLEAR"))
        std::sscanf(clear, "%lf,%d,%lf", &options.ClearMargin, &options.ClearFrom,
                    &options.BidClearMargin);
    if (const char* read = std::getenv("VORU_STRONG_READ"))
        std::sscanf(read, "%lf,%d", &options.OffRuleWeight, &options.ReadTricks);
    return options;
}

// The numbers of an environment variable "a,b,..." written over the ones
// given, as many as it has.
void ReadNumbers(const char* name, std::initializer_list<uint64_t*> into) {
    const char* text = std::getenv(name);
    if (!text) return;
    std::stringstream list(text);
    std::string item;
    for (uint64_t* number : into)
        if (std::getline(list, item, ',') && !item.empty()) *number = std::stoull(item);
}

// The searching player's budget, changed by the environment (see above).
TSearchBudget StrongBudget() {
    TSearchBudget budget;
    uint64_t minimum = uint64_t(budget.MinSamples), maximum = uint64_t(budget.MaxSamples);
    uint64_t from = uint64_t(budget.EarlyFrom), early = uint64_t(budget.EarlyMinSamples);
    uint64_t bid = uint64_t(budget.BidMinSamples);
    ReadNumbers("VORU_STRONG_CARD", {&minimum, &maximum, &budget.Nodes, &budget.HardNodes});
    ReadNumbers("VORU_STRONG_EARLY", {&from, &early, &budget.EarlyNodes, &budget.EarlyHardNodes});
    ReadNumbers("VORU_STRONG_BID", {&bid, &budget.BidNodes, &budget.BidHardNodes});
    budget.MinSamples = int(minimum);
    budget.MaxSamples = int(maximum);
    budget.EarlyFrom = int(from);
    budget.EarlyMinSamples = int(early);
    budget.BidMinSamples = int(bid);
    return budget;
}

std::unique_ptr<TStrategy> MakeContender(const std::string& name, uint64_t seed,
                                         const TDeal& deal) {
    if (name == "strong")
        return std::make_unique<TStrongStrategy>(seed, StrongBudget(), StrongOptions());
    if (name == "strong-ref") return std::make_unique<TStrongRefStrategy>(seed);
    if (name == "strong-ref2") return std::make_unique<TStrongRef2Strategy>(seed);
    if (name == "bound") return std::make_unique<TBound>(deal);
    if (name == "bound-first") return std::make_unique<TBound>(deal, true);
    if (name == "bid-bound")
        return std::make_unique<TBidBound>(
            deal, std::make_unique<TStrongStrategy>(seed, StrongBudget(), StrongOptions()));
    TLevel level = TLevel::Random;
    ParseLevel(name, level);
    return MakeStrategy(level, seed);
}

double Percentile(std::vector<double> v, double q) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, std::size_t(q * double(v.size() - 1) + 0.5))];
}

void Report(const std::string& name, const TTally& t) {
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
        "  %-10s %+7.3f  [%+7.3f, %+7.3f]  %5.1f%%  %5.1f%%  %5.1f%%  %9zu  %7.3f %7.3f %8.3f\n",
        name.c_str(), mean, mean - half, mean + half, 100.0 * double(t.Takes) / double(t.Seats),
        t.Takes ? 100.0 * double(t.TakerWins) / double(t.Takes) : 0.0,
        t.Takes ? 100.0 * double(t.Solos) / double(t.Takes) : 0.0, t.DecisionMs.size(),
        Percentile(t.DecisionMs, 0.5), Percentile(t.DecisionMs, 0.99),
        t.DecisionMs.empty() ? 0.0 : *std::max_element(t.DecisionMs.begin(), t.DecisionMs.end()));
}

// Where --records writes, empty for nowhere.
std::string RecordsDir;

// The deal as a record of one deal, its seats named by their contenders.
void WriteRecord(const std::array<std::string, 2>& names, int d, int seating, const TDeal& deal,
                 const int (&who)[3]) {
    std::array<TGamePlayer, 4> players{};
    for (int p = 1; p <= 3; ++p)
        players[std::size_t(p)] = {names[std::size_t(who[p - 1])], names[std::size_t(who[p - 1])]};
    const QByteArray text = GameRecordText(PlayedGameOfDeal(deal, players));
    const std::string path = RecordsDir + "/" + names[0] + "-" + names[1] + "-" +
                             std::to_string(d) + "-" + std::to_string(seating) + ".json";
    std::ofstream out(path, std::ios::binary);
    out.write(text.constData(), text.size());
    if (!out) std::fprintf(stderr, "voru-match: cannot write %s\n", path.c_str());
}

// One duplicate deal: the deck and the seeds come from the deal's number
// alone, so a run repeats whatever the number of threads.
void PlayDuplicate(const std::array<std::string, 2>& names, int d, uint64_t seed,
                   std::array<TTally, 2>& tally, int first = 0) {
    const int number = first + d;
    TShuffleGenerator dealGen(seed * 1000003 + uint64_t(number));
    const TDeck deck = ShuffledDeck(dealGen);
    const int dealer = number % 3 + 1;
    const int pool = int(dealGen() % 3);
    // The seatings: which contender sits in seats 1, 2 and 3. Each holds
    // every seat three times over the six.
    const int seatings[6][3] = {{0, 1, 1}, {1, 0, 1}, {1, 1, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    std::array<double, 2> sum{};
    std::array<int, 2> seats{};
    for (const auto& seating : seatings) {
        const int seatingIndex = int(&seating - seatings);
        TDeal deal(deck, dealer, pool);
        std::vector<std::unique_ptr<TStrategy>> owned;
        std::array<TStrategy*, 4> players{};
        for (int p = 1; p <= 3; ++p) {
            const int who = seating[p - 1];
            owned.push_back(std::make_unique<TTimed>(
                MakeContender(names[who], seed * 1000003 + uint64_t(number) * 7 + uint64_t(p),
                              deal),
                tally[who].DecisionMs));
            players[p] = owned.back().get();
        }
        PlayDeal(deal, players);
        if (!RecordsDir.empty()) WriteRecord(names, d, seatingIndex, deal, seating);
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

// Plays the pairing and returns the first contender's mean per duplicate deal.
std::vector<double> PlayPairing(const std::string& a, const std::string& b, int deals,
                                uint64_t seed, int threads, int every, int first) {
    const std::array<std::string, 2> names = {a, b};
    std::vector<std::array<TTally, 2>> tallies(static_cast<std::size_t>(threads));
    for (auto& t : tallies)
        for (TTally& one : t)
            one.PerDeal.assign(std::size_t(deals), 0.0);
    // Every `every` deals of an unbroken run from the first, the first
    // contender's mean so far, so a long match tells as it goes.
    std::mutex progress;
    std::vector<char> done(std::size_t(deals), 0);
    int prefix = 0;
    auto finished = [&](int d) {
        const std::lock_guard<std::mutex> lock(progress);
        done[std::size_t(d)] = 1;
        const int before = prefix;
        while (prefix < deals && done[std::size_t(prefix)])
            ++prefix;
        if (every <= 0 || prefix / every == before / every || prefix == deals) return;
        double mean = 0.0, squares = 0.0;
        for (int i = 0; i < prefix; ++i) {
            const double x = tallies[std::size_t(i % threads)][0].PerDeal[std::size_t(i)];
            mean += x;
            squares += x * x;
        }
        mean /= prefix;
        const double var = (squares / prefix - mean * mean) * prefix / std::max(1, prefix - 1);
        const double half = 1.96 * std::sqrt(var / prefix);
        std::printf("  %s after %d deals: %+7.3f  [%+7.3f, %+7.3f]\n", a.c_str(), prefix, mean,
                    mean - half, mean + half);
        std::fflush(stdout);
    };
    std::vector<std::thread> workers;
    for (int w = 0; w < threads; ++w)
        workers.emplace_back([&, w] {
            for (int d = w; d < deals; d += threads) {
                PlayDuplicate(names, d, seed, tallies[std::size_t(w)], first);
                finished(d);
            }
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
    std::printf("%s vs %s: %d duplicate deals, %d plays, seed %llu\n", a.c_str(), b.c_str(), deals,
                deals * 6, static_cast<unsigned long long>(seed));
    std::printf("  contender  mean/deal  95%% interval          take   won    solo   decisions  "
                "median    p99      max (ms)\n");
    for (int i = 0; i < 2; ++i)
        Report(names[i], tally[i]);
    std::fflush(stdout);
    return tally[0].PerDeal;
}

// The share of the room between the second contender of both pairings and
// the first of the second pairing that the first of the first covers, on
// the same deals: the ratio of the two means, its 95% interval by the
// delta method over the deals.
void ReportRoom(const std::pair<std::string, std::string>& low,
                const std::pair<std::string, std::string>& high, const std::vector<double>& x,
                const std::vector<double>& y) {
    const double n = double(x.size());
    double mx = 0.0, my = 0.0;
    for (std::size_t d = 0; d < x.size(); ++d) {
        mx += x[d];
        my += y[d];
    }
    mx /= n;
    my /= n;
    const double share = mx / my;
    double var = 0.0;
    for (std::size_t d = 0; d < x.size(); ++d) {
        const double r = (x[d] - share * y[d]) / my;
        var += r * r;
    }
    const double half = 1.96 * std::sqrt(var / (n - 1) / n);
    std::printf("room: %s covers %.3f [%.3f, %.3f] of the room between %s and %s\n",
                low.first.c_str(), share, share - half, share + half, low.second.c_str(),
                high.first.c_str());
}

bool ParsePairs(const std::string& text, std::vector<std::pair<std::string, std::string>>& pairs) {
    std::stringstream list(text);
    std::string item;
    while (std::getline(list, item, ',')) {
        const std::size_t colon = item.find(':');
        if (colon == std::string::npos || !IsContender(item.substr(0, colon)) ||
            !IsContender(item.substr(colon + 1)))
            return false;
        pairs.emplace_back(item.substr(0, colon), item.substr(colon + 1));
    }
    return !pairs.empty();
}

} // namespace

int main(int argc, char** argv) {
    int deals = 200;
    int threads = 1;
    int every = 0;
    int first = 0;
    uint64_t seed = 1;
    const char* perDeal = nullptr;
    std::vector<std::pair<std::string, std::string>> pairs;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--deals" && hasValue)
            deals = std::max(1, std::atoi(argv[++i]));
        else if (arg == "--threads" && hasValue)
            threads = std::max(1, std::atoi(argv[++i]));
        else if (arg == "--seed" && hasValue)
            seed = std::strtoull(argv[++i], nullptr, 10);
        else if (arg == "--progress" && hasValue)
            every = std::max(0, std::atoi(argv[++i]));
        else if (arg == "--first" && hasValue)
            first = std::max(0, std::atoi(argv[++i]));
        else if (arg == "--per-deal" && hasValue)
            perDeal = argv[++i];
        else if (arg == "--records" && hasValue)
            RecordsDir = argv[++i];
        else if (arg == "--pairs" && hasValue && ParsePairs(argv[++i], pairs))
            continue;
        else {
            std::fprintf(
                stderr, "usage: voru-match [--deals N] [--seed S] [--pairs a:b,c:d] [--threads N] "
                        "[--progress N] [--per-deal FILE] [--records DIR] [--first N]\n"
                        "contenders: random, easy, normal, strong, strong-ref, strong-ref2, bound, "
                        "bound-first, bid-bound\n");
            return 2;
        }
    }
    if (pairs.empty()) pairs = {{"strong", "normal"}, {"normal", "easy"}, {"easy", "random"}};
    std::vector<std::vector<double>> means;
    for (const auto& [a, b] : pairs)
        means.push_back(PlayPairing(a, b, deals, seed, threads, every, first));
    if (perDeal) {
        FILE* out = std::fopen(perDeal, "w");
        if (!out) {
            std::fprintf(stderr, "voru-match: cannot write %s\n", perDeal);
            return 1;
        }
        for (std::size_t k = 0; k < pairs.size(); ++k)
            for (std::size_t d = 0; d < means[k].size(); ++d)
                std::fprintf(out, "%s:%s %zu %.6f\n", pairs[k].first.c_str(),
                             pairs[k].second.c_str(), std::size_t(first) + d, means[k][d]);
        std::fclose(out);
    }
    // Two pairings against the same contender, the second the higher: the
    // share of the room between them the first covers.
    if (pairs.size() == 2 && pairs[0].second == pairs[1].second)
        ReportRoom(pairs[0], pairs[1], means[0], means[1]);
    return 0;
}
