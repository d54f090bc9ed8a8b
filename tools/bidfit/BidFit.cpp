// Measures what a bid is worth to the searching player, by self-play. For
// seeded deals, every player in turn reads its hand as the searching player
// does before bidding (the mean score change of taking and of solo over its
// sampled deals, each solved for its row of the score table, and the share
// of them each wins), and the deal is then played to its end by searching
// players twice from that point: once with this player taking and once with
// it playing solo. Passing is worth what the players after it make of the
// deal when they bid as the searching player does. The tool prints each
// reading with the three outcomes, fits the linear model of the worth of
// each bid (the weights that go into src/ai/BidModel.cpp) and judges it on
// the half of the deals it was not fitted to; it reads its records back to
// fit again without playing.
//
//   voru-bidfit [--deals N] [--seed S] [--threads N] [--records]
//               [--play-budget D] [--bid-by table|model] [--from RECORDS]
//               [--lay-away-budget L] [--features means,rows,place,strength]
//
// --play-budget D: the players of the deals played out search 1/D of the
// searching player's positions for each card (4 unless told), and 1/L of
// its positions for the lay-away (1 unless told).
// --bid-by: how the later players bid, for what passing leaves: by the
// shares' table (BidTable.cpp) or by the model (BidModel.cpp, the default).
//
// --features: the groups of the model's features the printed weights are
// fitted with (all unless told; the others weigh 0): the means and shares,
// the spread and the rows, the pool and the passes before, the hand's
// strength.
//
// The same seed gives the same records with any number of threads.

#include "ai/BidModel.h"
#include "ai/BidTable.h"
#include "ai/HandJudge.h"
#include "ai/PlayDeal.h"
#include "ai/StrongStrategy.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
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

// The players of the deals played out search a part of the positions for
// each card (the lay-away keeps its budget), so more deals are played in
// the same time; at a quarter they play about 0.1 a deal weaker.
uint64_t PlayDivisor = 4;
uint64_t LayAwayDivisor = 1;
bool BidByModel = true;

TSearchBudget PlayBudget() {
    TSearchBudget budget;
    budget.Nodes /= PlayDivisor;
    budget.HardNodes /= PlayDivisor;
    budget.EarlyNodes /= PlayDivisor;
    budget.EarlyHardNodes /= PlayDivisor;
    budget.BidNodes /= LayAwayDivisor;
    budget.BidHardNodes /= LayAwayDivisor;
    return budget;
}

TBid ChosenBid(const TBidReading& reading, int position) {
    return BidByModel ? ModelBidFor(reading, position) : BidFor(reading, position);
}

// Plays deal (its bidding just ended) to its end with searching players and
// returns every player's score change. Each thread keeps its players, so
// their search's memory is set up once: a player seeded anew decides as one
// made anew would.
std::array<int, 4> PlayOut(TDeal deal, uint64_t seed, int d, int branch) {
    thread_local std::array<std::unique_ptr<TStrongStrategy>, 4> owned;
    std::array<TStrategy*, 4> players{};
    for (int p = 1; p <= 3; ++p) {
        std::unique_ptr<TStrongStrategy>& player = owned[std::size_t(p)];
        if (!player) player = std::make_unique<TStrongStrategy>(0, PlayBudget());
        player->Reseed(SeedFor(seed, d, branch, p));
        players[std::size_t(p)] = player.get();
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
    // Play reaches the readings up to the first that bids; after it only the
    // bid of the next player who bids is played out, for what passing left
    // the one before.
    bool bidBefore = false;
    for (int k = 0; k < 3 && deal.Phase() == TDealPhase::Bidding; ++k) {
        TTurn turn;
        turn.Player = deal.ToMove();
        const TPlayerView view = deal.ViewFor(turn.Player);
        thread_local TStrongStrategy reader(0);
        reader.Reseed(SeedFor(seed, d, 0, turn.Player));
        const double start = ThreadMs();
        const TBidReading reading = reader.ReadBid(view);
        const double readMs = ThreadMs() - start;
        turn.Chosen = reading.Searched ? ChosenBid(reading, k) : TBid::Pass;
        turn.Searched = reading.Searched;
        for (TBid bid : {TBid::Take, TBid::Solo}) {
            if (!reading.Searched || (bidBefore && bid != turn.Chosen)) continue;
            TDeal branch = deal;
            branch.Apply(TMove::MakeBid(turn.Player, bid));
            turn.Changes[bid == TBid::Take ? 1 : 2] =
                PlayOut(branch, seed, d, 3 * k + (bid == TBid::Take ? 1 : 2));
        }
        turns.push_back(turn);
        if (!bidBefore) {
            TRecord record;
            record.DealNo = d;
            record.Position = k;
            record.Pool = pool;
            record.Strength = BidStrength(view.Hand);
            record.Reading = reading;
            record.Chosen = turn.Chosen;
            record.Ms = readMs;
            records.push_back(record);
        }
        if (bidBefore && turn.Chosen != TBid::Pass) break;
        bidBefore = bidBefore || turn.Chosen != TBid::Pass;
        deal.Apply(TMove::MakeBid(turn.Player, TBid::Pass));
    }
    // What passing leaves to each player: the first later player who bids
    // decides the deal; when all pass nobody scores.
    for (std::size_t k = 0; k < records.size(); ++k) {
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

void PrintRecords(const std::vector<TRecord>& records, bool header) {
    if (header)
        std::printf(
            "deal pos pool strength samples ms takewins solowins takemean solomean chosen | "
            "pass take solo | take's rows | solo's rows\n");
    for (const TRecord& r : records) {
        std::printf("%4d %d %d %4.1f %2d %5.1f %.3f %.3f %+.3f %+.3f %s | %+3.0f %+3.0f %+3.0f",
                    r.DealNo, r.Position, r.Pool, r.Strength, r.Reading.Samples, r.Ms,
                    r.Reading.TakeWins, r.Reading.SoloWins, r.Reading.TakeMean, r.Reading.SoloMean,
                    BidName(r.Chosen), r.Outcome[0], r.Outcome[1], r.Outcome[2]);
        for (const std::array<double, 6>* rows : {&r.Reading.TakeRows, &r.Reading.SoloRows}) {
            std::printf(" |");
            for (double share : *rows)
                std::printf(" %.3f", share);
        }
        std::printf("\n");
    }
}

// Records as PrintRecords writes them; lines of an earlier format, without
// the rows of the score table, are left out (the model reads the rows), as
// is a last line cut short.
bool ReadRecords(const char* path, std::vector<TRecord>& records) {
    std::FILE* file = std::fopen(path, "r");
    if (!file) return false;
    char line[512];
    while (std::fgets(line, sizeof line, file)) {
        TRecord r;
        char chosen[8] = {};
        int used = 0;
        const int fields = std::sscanf(
            line, "%d %d %d %lf %d %lf %lf %lf %lf %lf %7s | %lf %lf %lf%n", &r.DealNo, &r.Position,
            &r.Pool, &r.Strength, &r.Reading.Samples, &r.Ms, &r.Reading.TakeWins,
            &r.Reading.SoloWins, &r.Reading.TakeMean, &r.Reading.SoloMean, chosen, &r.Outcome[0],
            &r.Outcome[1], &r.Outcome[2], &used);
        if (fields != 14 || !std::strchr(line, '\n')) continue;
        std::array<double, 12> rows{};
        const char* rest = line + used;
        bool hasRows = true;
        for (std::size_t i = 0; i < rows.size() && hasRows; ++i) {
            int step = 0;
            hasRows = std::sscanf(rest, i % 6 == 0 ? " | %lf%n" : " %lf%n", &rows[i], &step) == 1;
            rest += step;
        }
        if (!hasRows) continue;
        for (std::size_t i = 0; i < 6; ++i) {
            r.Reading.TakeRows[i] = rows[i];
            r.Reading.SoloRows[i] = rows[i + 6];
        }
        r.Reading.Searched = true;
        r.Reading.Pool = r.Pool;
        r.Reading.Strength = r.Strength;
        const std::string bid = chosen;
        r.Chosen = bid == "take" ? TBid::Take : bid == "solo" ? TBid::Solo : TBid::Pass;
        records.push_back(r);
    }
    std::fclose(file);
    return true;
}

// The table fitted to records: at each knot of the share, the mean outcome
// of the readings near it, each weighing by its nearness (one knot away
// weighs nothing), so the line between knots follows the data. Taking and
// solo can only be worth more where more sampled deals win: where the means
// say otherwise, neighbouring knots are pooled until they do not.
TBidTable Fit(const std::vector<TRecord>& records) {
    auto fit = [&](int outcome, bool bySolo, int position) {
        std::array<double, BidKnots> knots{}, weights{};
        for (int k = 0; k < BidKnots; ++k) {
            double sum = 0.0;
            for (const TRecord& r : records) {
                if (position >= 0 && r.Position != position) continue;
                const double share = bySolo ? r.Reading.SoloWins : r.Reading.TakeWins;
                const double w = 1.0 - std::abs(share * (BidKnots - 1) - k);
                if (w <= 0.0) continue;
                sum += w * r.Outcome[std::size_t(outcome)];
                weights[std::size_t(k)] += w;
            }
            knots[std::size_t(k)] =
                weights[std::size_t(k)] > 0.0 ? sum / weights[std::size_t(k)] : 0.0;
        }
        if (outcome == 0) return knots;
        // Pooling adjacent violators: blocks of knots with their mean.
        struct TBlock {
            double Mean, Weight;
            int Knots;
        };
        std::vector<TBlock> blocks;
        for (int k = 0; k < BidKnots; ++k) {
            blocks.push_back({knots[std::size_t(k)], weights[std::size_t(k)], 1});
            while (blocks.size() > 1 && blocks[blocks.size() - 2].Mean > blocks.back().Mean) {
                const TBlock last = blocks.back();
                blocks.pop_back();
                TBlock& into = blocks.back();
                const double total = into.Weight + last.Weight;
                into.Mean = total > 0.0
                                ? (into.Mean * into.Weight + last.Mean * last.Weight) / total
                                : std::max(into.Mean, last.Mean);
                into.Weight = total;
                into.Knots += last.Knots;
            }
        }
        int k = 0;
        for (const TBlock& block : blocks)
            for (int i = 0; i < block.Knots; ++i)
                knots[std::size_t(k++)] = block.Mean;
        return knots;
    };
    return {{fit(0, false, 0), fit(0, false, 1)}, fit(1, false, -1), fit(2, true, -1)};
}

void PrintTable(const TBidTable& table) {
    auto print = [](const char* name, const std::array<double, BidKnots>& knots) {
        std::printf("    // %s\n    {", name);
        for (int k = 0; k < BidKnots; ++k)
            std::printf("%s%.2f", k ? ", " : "", knots[std::size_t(k)]);
        std::printf("},\n");
    };
    print("pass, first to choose", table.Pass[0]);
    print("pass, second to choose", table.Pass[1]);
    print("take", table.Take);
    print("solo", table.Solo);
}

// The mean outcome per reading when each bids by its table (by the table
// fitted to the other half of the deals when table is null), with the
// standard error of its difference from the bids the records chose.
void Judge(const char* name, const std::vector<TRecord>& records, const TBidTable* table) {
    std::array<TBidTable, 2> halves{};
    if (!table)
        for (int h = 0; h < 2; ++h) {
            std::vector<TRecord> other;
            for (const TRecord& r : records)
                if (r.DealNo % 2 != h) other.push_back(r);
            halves[std::size_t(h)] = Fit(other);
        }
    auto index = [](TBid bid) { return bid == TBid::Take ? 1 : bid == TBid::Solo ? 2 : 0; };
    double sum = 0.0, diff = 0.0, squares = 0.0;
    for (const TRecord& r : records) {
        const TBidTable& use = table ? *table : halves[std::size_t(r.DealNo % 2)];
        const double outcome = r.Outcome[std::size_t(index(BidFor(r.Reading, r.Position, use)))];
        const double d = outcome - r.Outcome[std::size_t(index(r.Chosen))];
        sum += outcome;
        diff += d;
        squares += d * d;
    }
    const double n = double(records.size());
    const double mean = diff / n;
    std::printf("  %-28s %+6.3f   %+6.3f (se %.3f)\n", name, sum / n, mean,
                std::sqrt((squares / n - mean * mean) / n));
}

// Which of the model's features a fit uses, by bit, and its groups.
using TFeatureSet = unsigned;
constexpr TFeatureSet AllFeatures = (1u << BidFeatures) - 1;
constexpr TFeatureSet MeanFeatures = 0x1f, RowFeatures = 0xe0, PlaceFeatures = 0x700,
                      StrengthFeatures = 0x800;

bool ParseFeatures(const std::string& text, TFeatureSet& used) {
    used = 1; // the constant
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t comma = std::min(text.find(',', start), text.size());
        const std::string name = text.substr(start, comma - start);
        if (name == "means")
            used |= MeanFeatures;
        else if (name == "rows")
            used |= RowFeatures;
        else if (name == "place")
            used |= PlaceFeatures;
        else if (name == "strength")
            used |= StrengthFeatures;
        else
            return false;
        start = comma + 1;
    }
    return true;
}

// The linear model fitted to records: for each bid the weights of least
// squares of its outcome on the reading's features (those of used, the
// others weigh 0), with a small ridge on all but the constant so that
// features that move together stay tame.
TBidModel FitModel(const std::vector<TRecord>& records, TFeatureSet used = AllFeatures) {
    TBidModel model{};
    for (int bid = 0; bid < 4; ++bid) {
        constexpr int F = BidFeatures;
        std::array<std::array<double, F + 1>, F> system{}; // [X'X | X'y]
        int n = 0;
        for (const TRecord& r : records) {
            if (bid < 2 && r.Position != bid) continue;
            std::array<double, F> x = BidFeaturesOf(r.Reading, r.Position);
            for (int f = 0; f < F; ++f)
                if (!(used >> f & 1u)) x[std::size_t(f)] = 0.0;
            const double y = r.Outcome[std::size_t(bid < 2 ? 0 : bid - 1)];
            for (int i = 0; i < F; ++i) {
                for (int j = 0; j < F; ++j)
                    system[std::size_t(i)][std::size_t(j)] += x[std::size_t(i)] * x[std::size_t(j)];
                system[std::size_t(i)][F] += x[std::size_t(i)] * y;
            }
            ++n;
        }
        for (int i = 1; i < F; ++i)
            system[std::size_t(i)][std::size_t(i)] += 0.01 * n + 1e-6;
        system[0][0] += 1e-6;
        // Gaussian elimination with partial pivoting.
        for (int c = 0; c < F; ++c) {
            int pivot = c;
            for (int r = c + 1; r < F; ++r)
                if (std::abs(system[std::size_t(r)][std::size_t(c)]) >
                    std::abs(system[std::size_t(pivot)][std::size_t(c)]))
                    pivot = r;
            std::swap(system[std::size_t(c)], system[std::size_t(pivot)]);
            for (int r = 0; r < F; ++r) {
                if (r == c) continue;
                const double factor =
                    system[std::size_t(r)][std::size_t(c)] / system[std::size_t(c)][std::size_t(c)];
                for (int k = c; k <= F; ++k)
                    system[std::size_t(r)][std::size_t(k)] -=
                        factor * system[std::size_t(c)][std::size_t(k)];
            }
        }
        for (int i = 0; i < F; ++i)
            model.Weights[std::size_t(bid)][std::size_t(i)] =
                system[std::size_t(i)][F] / system[std::size_t(i)][std::size_t(i)];
    }
    return model;
}

void PrintModel(const TBidModel& model) {
    const char* names[] = {"pass, first to choose", "pass, second to choose", "take", "solo"};
    std::printf("    // constant, take mean, take share, solo mean, solo share, take square,\n"
                "    // take at -8, take at +6, pool, second, last, strength\n");
    for (int bid = 0; bid < 4; ++bid) {
        std::printf("    {");
        for (int f = 0; f < BidFeatures; ++f)
            std::printf("%s%.4f", f ? ", " : "", model.Weights[std::size_t(bid)][std::size_t(f)]);
        std::printf("}, // %s\n", names[bid]);
    }
}

// The model judged on the half of the deals it was not fitted to (or the
// given model on all): the mean outcome per reading when each bids by it,
// its change from the bids the records chose with its standard error, the
// root mean square error of its worth of taking and solo beside that of
// their mean alone, and that of the worth of the bid it chooses: a model
// that overrates the bid it picks picks it too often.
void JudgeModel(const char* name, const std::vector<TRecord>& records, const TBidModel* given,
                TFeatureSet used = AllFeatures) {
    std::array<TBidModel, 2> halves{};
    std::array<std::array<double, 3>, 2> meanOf{}; // by half: take and solo means
    for (int h = 0; h < 2; ++h) {
        std::vector<TRecord> other;
        for (const TRecord& r : records)
            if (r.DealNo % 2 != h) other.push_back(r);
        halves[std::size_t(h)] = given ? *given : FitModel(other, used);
        for (const TRecord& r : other)
            for (int k = 1; k < 3; ++k)
                meanOf[std::size_t(h)][std::size_t(k)] += r.Outcome[std::size_t(k)] / other.size();
    }
    auto index = [](TBid bid) { return bid == TBid::Take ? 1 : bid == TBid::Solo ? 2 : 0; };
    double sum = 0.0, diff = 0.0, squares = 0.0;
    std::array<double, 3> error{}, constant{};
    double chosenError = 0.0;
    for (const TRecord& r : records) {
        const std::size_t h = std::size_t(r.DealNo % 2);
        const TBidModel& use = halves[h];
        const TBid bid = ModelBidFor(r.Reading, r.Position, use);
        const double outcome = r.Outcome[std::size_t(index(bid))];
        const double d = outcome - r.Outcome[std::size_t(index(r.Chosen))];
        sum += outcome;
        diff += d;
        squares += d * d;
        const TBidValues values = ModelBidValues(r.Reading, r.Position, use);
        const double worth = bid == TBid::Take   ? values.Take
                             : bid == TBid::Solo ? values.Solo
                                                 : values.Pass;
        chosenError += (worth - outcome) * (worth - outcome);
        error[1] += (values.Take - r.Outcome[1]) * (values.Take - r.Outcome[1]);
        error[2] += (values.Solo - r.Outcome[2]) * (values.Solo - r.Outcome[2]);
        for (std::size_t k = 1; k < 3; ++k)
            constant[k] += (meanOf[h][k] - r.Outcome[k]) * (meanOf[h][k] - r.Outcome[k]);
    }
    const double n = double(records.size());
    const double mean = diff / n;
    std::printf("  %-28s %+6.3f   %+6.3f (se %.3f)   take %.2f (%.2f)  solo %.2f (%.2f)  chosen "
                "%.2f\n",
                name, sum / n, mean, std::sqrt((squares / n - mean * mean) / n),
                std::sqrt(error[1] / n), std::sqrt(constant[1] / n), std::sqrt(error[2] / n),
                std::sqrt(constant[2] / n), std::sqrt(chosenError / n));
}

} // namespace

int main(int argc, char** argv) {
    int deals = 300;
    int threads = 1;
    uint64_t seed = 1;
    bool printRecords = false;
    TFeatureSet features = AllFeatures;
    std::vector<const char*> from;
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
        else if (arg == "--from" && hasValue)
            from.push_back(argv[++i]);
        else if (arg == "--play-budget" && hasValue)
            PlayDivisor = std::max<uint64_t>(1, std::strtoull(argv[++i], nullptr, 10));
        else if (arg == "--features" && hasValue && ParseFeatures(argv[i + 1], features))
            ++i;
        else if (arg == "--lay-away-budget" && hasValue)
            LayAwayDivisor = std::max<uint64_t>(1, std::strtoull(argv[++i], nullptr, 10));
        else if (arg == "--bid-by" && hasValue)
            BidByModel = std::string(argv[++i]) != "table";
        else {
            std::fprintf(stderr, "usage: voru-bidfit [--deals N] [--seed S] [--threads N] "
                                 "[--records] [--play-budget D] [--bid-by table|model] "
                                 "[--from RECORDS] [--lay-away-budget L] "
                                 "[--features means,rows,place,strength]\n");
            return 2;
        }
    }
    std::vector<TRecord> records;
    if (!from.empty()) {
        for (std::size_t f = 0; f < from.size(); ++f) {
            std::vector<TRecord> read;
            if (!ReadRecords(from[f], read) || read.empty()) {
                std::fprintf(stderr, "voru-bidfit: no records in %s\n", from[f]);
                return 1;
            }
            std::printf("%zu readings from %s\n", read.size(), from[f]);
            // Deals of different files (seeds) stay apart; an even offset
            // keeps the halves of the held-out judging.
            for (TRecord& r : read)
                r.DealNo += int(f) * 1000000;
            records.insert(records.end(), read.begin(), read.end());
        }
    } else {
        std::vector<std::vector<TRecord>> byDeal(static_cast<std::size_t>(deals));
        std::mutex printing;
        if (printRecords) PrintRecords({}, true);
        std::vector<std::thread> workers;
        for (int w = 0; w < threads; ++w)
            workers.emplace_back([&, w] {
                for (int d = w; d < deals; d += threads) {
                    byDeal[std::size_t(d)] = PlayDealNo(d, seed);
                    // Written as each deal ends, so a long run read back
                    // while it goes on gives what it has.
                    if (printRecords) {
                        const std::lock_guard<std::mutex> lock(printing);
                        PrintRecords(byDeal[std::size_t(d)], false);
                        std::fflush(stdout);
                    }
                }
            });
        for (std::thread& worker : workers)
            worker.join();
        for (const auto& one : byDeal)
            records.insert(records.end(), one.begin(), one.end());
        std::printf("%d deals, seed %llu, %zu readings\n", deals,
                    static_cast<unsigned long long>(seed), records.size());
    }

    // A reading after an earlier player chose to bid never comes to be in
    // play: the deal was read on with that player passing so that every
    // seat is read, but such readings believe a pass that was not made.
    // Only the readings play reaches are fitted and judged.
    std::stable_sort(records.begin(), records.end(), [](const TRecord& a, const TRecord& b) {
        return a.DealNo != b.DealNo ? a.DealNo < b.DealNo : a.Position < b.Position;
    });
    std::vector<TRecord> reached;
    for (std::size_t i = 0; i < records.size(); ++i) {
        bool earlierBid = false;
        for (std::size_t j = i; j-- > 0 && records[j].DealNo == records[i].DealNo;)
            earlierBid = earlierBid || records[j].Chosen != TBid::Pass;
        if (!earlierBid) reached.push_back(records[i]);
    }
    std::printf("%zu readings reached in play\n", reached.size());
    records = reached;

    std::array<int, BidKnots> counts{};
    for (const TRecord& r : records)
        ++counts[std::size_t(std::lround(r.Reading.TakeWins * (BidKnots - 1)))];
    std::printf("readings by the nearest share:");
    for (int n : counts)
        std::printf(" %d", n);
    std::printf("\n");
    PrintTable(Fit(records));

    std::printf("the model's weights, fitted to all readings:\n");
    PrintModel(FitModel(records, features));

    // What bidding by each table and model would have made of these
    // readings, against the bids they chose; fitted ones are judged on the
    // half of the deals they were not fitted to.
    std::printf("bids by                       mean     change from the bids chosen\n");
    Judge("the table in the source", records, &BidTable);
    Judge("the fitted table, held out", records, nullptr);
    std::printf("                                                          rms error of the worth "
                "(of the mean alone)\n");
    JudgeModel("the model in the source", records, &BidModel);
    JudgeModel("the fitted model, held out", records, nullptr);
    // What each group of features brings, each fitted and judged alike.
    struct TVariant {
        const char* Name;
        TFeatureSet Used;
    };
    constexpr TFeatureSet Means = MeanFeatures, Rows = RowFeatures, Place = PlaceFeatures,
                          Strength = StrengthFeatures;
    const TVariant variants[] = {
        {"  means and shares alone", Means},
        {"  and the spread, the rows", Means | Rows},
        {"  and the pool, the passes", Means | Place},
        {"  and the hand's strength", Means | Strength},
        {"  all but the hand", Means | Rows | Place},
    };
    for (const TVariant& v : variants)
        JudgeModel(v.Name, records, nullptr, v.Used);
    return 0;
}
