#include "ai/Solver.h"

#include <algorithm>
#include <new>
#include <sys/mman.h>
#include <type_traits>

namespace {

constexpr int Infinity = 100;

// The taker's possible score changes, lowest first, in the ordinary and the
// solo columns: the search asks "at least this?" of them one at a time.
constexpr int Outcomes[2][6] = {{-8, -6, -4, 2, 4, 6}, {-14, -12, -10, 8, 10, 12}};

uint64_t Mix(uint64_t a, uint64_t b) {
    uint64_t h = a * 0x9E3779B97F4A7C15ull ^ (b + 0x632BE59BD9B4E019ull + (a << 6) + (a >> 2));
    h ^= h >> 31;
    h *= 0xBF58476D1CE4E5B9ull;
    return h ^ (h >> 29);
}

} // namespace

void TSolver::TUnmap::operator()(void* table) const {
    munmap(table, Bytes);
}

TSolver::TSolver(int tableBits)
    : Table(nullptr, TUnmap{}), TableMask((uint64_t(1) << tableBits) - 1) {
    MapTable();
}

void TSolver::MapTable() {
    const std::size_t bytes = std::size_t(TableMask + 1) * sizeof(TEntry);
    void* memory = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) throw std::bad_alloc();
    // An entry of zero bytes is of generation 0, which no search has: empty.
    static_assert(std::is_trivially_copyable_v<TEntry>);
    Table = std::unique_ptr<TEntry[], TUnmap>(static_cast<TEntry*>(memory), TUnmap{bytes});
    Generation = 1;
}

void TSolver::Clear() {
    if (!Table) {
        MapTable();
    } else if (++Generation == 0) {
        std::fill(Table.get(), Table.get() + TableMask + 1, TEntry{});
        Generation = 1;
    }
}

void TSolver::Release() {
    Table.reset();
}

int TSolver::Value(const TCompactDeal& deal) {
    if (!Table) MapTable();
    Pos = deal;
    return Solve();
}

bool TSolver::Reaches(const TCompactDeal& deal, int target) {
    if (!Table) MapTable();
    Pos = deal;
    return Search(target - 1, target) >= target;
}

int TSolver::ValueAfter(const TCompactDeal& deal, int card) {
    if (!Table) MapTable();
    Pos = deal;
    Pos.Play(card);
    return Solve();
}

int TSolver::ValueAfter(const TCompactDeal& deal, int card, int guess) {
    if (!Table) MapTable();
    Pos = deal;
    Pos.Play(card);
    return Solve(guess);
}

int TSolver::PointsAfter(const TCompactDeal& deal, int card) {
    Pos = deal;
    Pos.Play(card);
    return SearchPoints(-1, 256);
}

int TSolver::SearchPoints(int alpha, int beta) {
    if (++NodeCount > Limit) Stopped = true;
    if (Stopped) return 0;
    if (Pos.Finished()) return Pos.TakerPoints;
    const bool maximising = Pos.ToMove() == Pos.Taker;
    int best = maximising ? -1 : 256;
    for (TCardMask m = Pos.LegalMoves(); m; m &= m - 1) {
        const TCompactDeal::TUndo undo = Pos.Play(LowestIndex(m));
        const int value = SearchPoints(alpha, beta);
        Pos.Undo(undo);
        if (maximising) {
            best = std::max(best, value);
            alpha = std::max(alpha, value);
        } else {
            best = std::min(best, value);
            beta = std::min(beta, value);
        }
        if (alpha >= beta) break;
    }
    return best;
}

int TSolver::BestCard(const TCompactDeal& deal, int& value) {
    const bool taker = deal.ToMove() == deal.Taker;
    int best = -1;
    for (TCardMask m = deal.LegalMoves(); m; m &= m - 1) {
        const int card = LowestIndex(m);
        const int v = ValueAfter(deal, card);
        if (best < 0 || (taker ? v > value : v < value)) {
            best = card;
            value = v;
        }
    }
    return best;
}

int TSolver::Solve(int guess) {
    // A search with a window of one value only answers whether the value
    // reaches it, and that is far cheaper than a full window; the few
    // outcomes of the score table are found by halving, or from a guess by
    // asking first whether the value reaches it and then whether it reaches
    // the outcome next to it on the side the first answer points to.
    const int* outcomes = Outcomes[Pos.Solo ? 1 : 0];
    int low = 0, high = 5; // the value is one of outcomes[low..high]
    int next = -1;         // the outcome to ask of next, -1: halve
    const bool guessing = guess != NoGuess;
    if (guessing) {
        // The highest outcome not above the guess; asking of the lowest
        // tells nothing.
        next = 5;
        while (next > 1 && outcomes[next] > guess)
            --next;
    }
    for (int asked = 0; low < high; ++asked) {
        const int mid = next > low && next <= high ? next : (low + high + 1) / 2;
        // Only the answer about the guess itself points to the next question.
        const bool guessed = guessing && asked == 0;
        next = -1;
        const int target = outcomes[mid];
        const int result = Search(target - 1, target);
        if (Stopped) return 0;
        if (result >= target) {
            low = mid;
            while (low < high && outcomes[low + 1] <= result)
                ++low;
            if (guessed) next = low + 1;
        } else {
            high = mid - 1;
            while (high > low && outcomes[high] > result)
                --high;
            if (guessed) next = high;
        }
    }
    return outcomes[low];
}

int TSolver::Search(int alpha, int beta) {
    if (++NodeCount > Limit) Stopped = true;
    if (Stopped) return 0;
    TEntry* entry = nullptr;
    uint64_t key1 = 0, key2 = 0;
    int bestCard = -1;
    TCardMask live = Pos.Hands[0] | Pos.Hands[1] | Pos.Hands[2];
    if (Pos.OnTable == 0) {
        const int pointsLeft = PointsOfMask(live);
        // No points left: no trick can change the score any more.
        if (pointsLeft == 0) return Pos.TakerScore();
        // What the rest of the deal can still make of the score: at worst
        // the points now (or no taker trick at all), at best every point
        // left with the pool's extra points (or no defender trick at all).
        const int tricksLeft = std::popcount(live) / 3;
        const int extra = Pos.Solo ? 0 : 2 * std::min(Pos.Pool, tricksLeft);
        const int worst = Pos.TakerTrick
                              ? TCompactDeal::ScoreOf(Pos.TakerPoints, true, true, Pos.Solo)
                              : Outcomes[Pos.Solo ? 1 : 0][0];
        const int best =
            Pos.DefenderTrick
                ? TCompactDeal::ScoreOf(Pos.TakerPoints + pointsLeft + extra, true, true, Pos.Solo)
                : TCompactDeal::ScoreOf(0, true, false, Pos.Solo);
        if (worst >= beta || worst == best) return worst;
        if (best <= alpha) return best;

        key1 = uint64_t(Pos.Hands[0]) | uint64_t(Pos.Hands[1]) << 26;
        key2 = uint64_t(Pos.Hands[2]) | uint64_t(Pos.Leader) << 26 |
               uint64_t(Pos.TakerPoints & 0xFF) << 28 | uint64_t(Pos.TakerTrick) << 36 |
               uint64_t(Pos.DefenderTrick) << 37 | uint64_t(std::min(Pos.Pool, tricksLeft)) << 38 |
               uint64_t(Pos.Solo) << 42 | uint64_t(Pos.Taker) << 43 | uint64_t(1) << 45;
        entry = &Table[Mix(key1, key2) & TableMask];
        if (entry->Generation == Generation && entry->Key1 == key1 && entry->Key2 == key2) {
            if (entry->Lower >= beta) return entry->Lower;
            if (entry->Upper <= alpha) return entry->Upper;
            if (entry->Lower == entry->Upper) return entry->Lower;
            bestCard = entry->BestCard;
        }
    }

    // The window stays as it came, so what this search returns is bounded
    // against that window alone when it is stored.
    const int alphaIn = alpha, betaIn = beta;
    const int seat = Pos.ToMove();
    const bool maximising = seat == Pos.Taker;

    // The moves, one of each set of equal cards, best guesses first.
    TCardMask onTable = 0;
    for (int i = 0; i < Pos.OnTable; ++i)
        onTable |= TCardMask(1) << Pos.Table[i];
    int moves[HandCards + TalonCards];
    int order[HandCards + TalonCards];
    int count = 0;
    int previous = -1;
    for (TCardMask m = Pos.LegalMoves(); m; m &= m - 1) {
        const int card = LowestIndex(m);
        // A card equal to the one just before it (same class and points, no
        // live card between) leads to the same outcomes.
        const bool same = previous >= 0 && ClassMaskOfIndex(previous) == ClassMaskOfIndex(card) &&
                          PointsOfIndex(previous) == PointsOfIndex(card) &&
                          ((live | onTable) & CardsBetween(previous, card)) == 0;
        previous = card;
        if (!same) moves[count++] = card;
    }
    if (Pos.OnTable > 0) {
        // Following: a side that holds the trick gives it points, a side
        // that does not tries to take it, else throws its cheapest card.
        int bestNow = Pos.Table[0];
        int winnerOffset = 0;
        for (int i = 1; i < Pos.OnTable; ++i)
            if (CompactBeats(Pos.Table[i], bestNow)) {
                bestNow = Pos.Table[i];
                winnerOffset = i;
            }
        const int winner = (Pos.Leader + winnerOffset) % 3;
        const bool ours = (winner == Pos.Taker) == maximising;
        for (int i = 0; i < count; ++i) {
            const int card = moves[i];
            const int points = PointsOfIndex(card);
            if (ours)
                order[i] = points * 32 + card;
            else if (CompactBeats(card, bestNow))
                order[i] = 2000 + points * 32 + card;
            else
                order[i] = 1000 - points * 32 - (card < 14 ? 16 : 0);
        }
    } else {
        for (int i = 0; i < count; ++i)
            order[i] = -moves[i];
    }
    for (int i = 0; i < count; ++i)
        if (moves[i] == bestCard) order[i] = 1 << 20;
    for (int i = 1; i < count; ++i)
        for (int j = i; j > 0 && order[j] > order[j - 1]; --j) {
            std::swap(order[j], order[j - 1]);
            std::swap(moves[j], moves[j - 1]);
        }

    int best = maximising ? -Infinity : Infinity;
    int chosen = -1;
    for (int i = 0; i < count; ++i) {
        const int card = moves[i];
        const TCompactDeal::TUndo undo = Pos.Play(card);
        const int value = Search(alpha, beta);
        Pos.Undo(undo);
        if (maximising ? value > best : value < best) {
            best = value;
            chosen = card;
        }
        if (maximising)
            alpha = std::max(alpha, value);
        else
            beta = std::min(beta, value);
        if (alpha >= beta) break;
    }

    if (entry && !Stopped) {
        TEntry stored;
        stored.Generation = Generation;
        stored.Key1 = key1;
        stored.Key2 = key2;
        stored.Lower = int8_t(best > alphaIn ? best : -Infinity);
        stored.Upper = int8_t(best < betaIn ? best : Infinity);
        stored.BestCard = int8_t(chosen);
        // Bounds from an earlier search of the same position still hold.
        if (entry->Generation == Generation && entry->Key1 == key1 && entry->Key2 == key2) {
            stored.Lower = std::max(stored.Lower, entry->Lower);
            stored.Upper = std::min(stored.Upper, entry->Upper);
        }
        *entry = stored;
    }
    return best;
}
