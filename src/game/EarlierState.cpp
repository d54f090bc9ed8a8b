#include "game/EarlierState.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// A point of the deal: after `moves` of its moves and, at a closed trick, how
// far its OKs went (0..3 counted, 4: the next trick begun).
int PointKey(std::size_t moves, int oks) {
    return int(moves) * 5 + oks;
}

TDeck DeckOf(const TGameRecord& rec) {
    TDeck deck{};
    for (int i = 1; i <= DeckCards; ++i)
        deck[std::size_t(i - 1)] = rec.Deck[i];
    return deck;
}

bool SameDeal(const TGameRecord& rec, const TDeal& deal) {
    return rec.Dealer == deal.Dealer() && DeckOf(rec) == deal.Deck();
}

// Every entry not yet taken up holds the action posted last.
bool Posted(const TGameRecord& rec, TAction action) {
    for (int n = 1; n <= 3; ++n)
        if (rec.Actions[n] != actIdle && rec.Actions[n] != action) return false;
    return true;
}

bool TableIs(const TGameRecord& rec, const TTrickCards& cards) {
    for (int p = 1; p <= 3; ++p)
        if (rec.Trick[p] != cards[std::size_t(p)]) return false;
    return true;
}

bool PlayAsIn(const TGameRecord& rec, const TDeal& d) {
    return rec.Taker == d.Taker() && (rec.Solo != 0) == d.Solo() &&
           rec.TakerPoints == d.TakerPoints() &&
           int16_t(rec.DefenderPoints) == d.DefenderPoints() && rec.Pool == d.PoolNow();
}

// The keys of the points after `moves` moves (d: the deal then, `move` the
// last of them) that `rec` fits; the record as each write of that point
// leaves it.
void AddFits(const TGameRecord& rec, const TDeal& d, std::size_t moves, const TMove* move,
             std::vector<int>& keys) {
    const TTrickCards empty{};
    const bool bidding = TableIs(rec, empty) && rec.Pool == d.PoolAtStart();
    if (!move) {
        // Dealt: the rest of the record is as the last deal left it.
        if (bidding && Posted(rec, actDealt)) keys.push_back(PointKey(moves, 0));
        return;
    }
    switch (move->Kind) {
    case TMove::Bid:
        if (d.Phase() == TDealPhase::Bidding) {
            if (bidding && Posted(rec, actNextChoice) && rec.Active == d.Chooser())
                keys.push_back(PointKey(moves, 0));
        } else if (d.Phase() == TDealPhase::LayAway) {
            if (bidding && Posted(rec, actTaken) && rec.Active == d.Taker() &&
                rec.Taker == d.Taker() && (rec.Solo != 0) == d.Solo())
                keys.push_back(PointKey(moves, 0));
        }
        // All passed: the record names the next dealer, so it is no point of this deal.
        return;
    case TMove::LayAway:
        if (Posted(rec, actTurn) && TableIs(rec, empty) && rec.Trick[0] == 0 &&
            rec.Active == d.Leader() && rec.Leader == d.Leader() && PlayAsIn(rec, d))
            keys.push_back(PointKey(moves, 0));
        return;
    case TMove::Card:
        break;
    }
    if (!PlayAsIn(rec, d)) return;
    if (d.Table() != empty) {
        // Within a trick: Trick[0] holds the points of the trick before.
        const int before = d.Tricks().empty() ? 0 : d.Tricks().back().Points;
        if (Posted(rec, actTurn) && TableIs(rec, d.Table()) && rec.Trick[0] == before &&
            rec.Active == d.ToMove() && rec.Leader == d.Leader())
            keys.push_back(PointKey(moves, 0));
        return;
    }
    // The card closed a trick: it lies on the table until all three OKs,
    // then the table is cleared for the next trick, unless it was the last.
    const TSeenTrick& trick = d.Tricks().back();
    if (rec.Trick[0] != trick.Points || rec.Active != trick.Winner || rec.Leader != trick.Winner)
        return;
    if (Posted(rec, actTrickDone) && TableIs(rec, trick.Cards) && rec.Confirms <= 3)
        keys.push_back(PointKey(moves, rec.Confirms));
    if (d.Phase() == TDealPhase::Play && Posted(rec, actTurn) && TableIs(rec, empty) &&
        rec.Confirms == 3)
        keys.push_back(PointKey(moves, 4));
}

// The keys of every point of the deal that rec fits; empty when it fits none.
std::vector<int> Fits(const TGameRecord& rec, const TDeal& deal) {
    std::vector<int> keys;
    if (!SameDeal(rec, deal)) return keys;
    TDeal replay(deal.Deck(), deal.Dealer(), deal.PoolAtStart());
    AddFits(rec, replay, 0, nullptr, keys);
    const std::vector<TMove>& moves = deal.Moves();
    for (std::size_t n = 1; n <= moves.size(); ++n) {
        if (!replay.Apply(moves[n - 1]).empty()) break;
        AddFits(rec, replay, n, &moves[n - 1], keys);
    }
    return keys;
}

} // namespace

bool IsEarlierPoint(const TGameRecord& rec, const TDeal& deal, std::size_t movesInFile,
                    const TGameRecord& last, bool nextDealDue) {
    // The same bytes as the record known: the same point.
    if (std::memcmp(&rec, &last, sizeof rec) == 0) return false;
    if (!SameDeal(rec, deal)) return false;
    const std::vector<int> fits = Fits(rec, deal);
    if (fits.empty()) return false;
    // The file announced the next deal: every point of this one lies behind.
    if (nextDealDue) return true;
    if (rec.Dealer != last.Dealer && DeckOf(last) == deal.Deck()) return true;
    int known = PointKey(movesInFile, 0);
    for (const int key : Fits(last, deal))
        known = std::max(known, key);
    return *std::max_element(fits.begin(), fits.end()) < known;
}
