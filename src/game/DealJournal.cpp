/*
 * Builds up one player's account of a deal from reports that may be repeated or skipped. StartDeal
 * clears everything and comes first, since notes on bids and tricks are dropped until Me is set. A
 * taker, once noted, stands until the next deal. HandNow works the current hand out from the notes
 * instead of storing it.
 */
#include "DealJournal.h"

#include <algorithm>

void TDealJournal::StartDeal(int me, int dealer, int pool, std::vector<uint16_t> hand) {
    *this = TDealJournal();
    Me = me;
    Dealer = dealer;
    Pool = pool;
    Hand = std::move(hand);
}

void TDealJournal::NoteChooser(int chooser) {
    if (!HasDeal() || chooser < 1 || chooser > 3) return;
    // Whoever was asked before the chooser must have passed, so passes that went unreported are
    // filled in; bids already noted stay.
    for (int p = NextPlayer(uint16_t(Dealer)); p != chooser; p = NextPlayer(uint16_t(p))) {
        if (Bids[p] == TJournalBid::None) Bids[p] = TJournalBid::Pass;
        if (p == Dealer) break; // the dealer chooses last
    }
}

void TDealJournal::NoteTaken(int taker, bool solo, std::vector<uint16_t> talonIfSeen) {
    if (!HasDeal() || Taker != 0 || taker < 1 || taker > 3) return;
    NoteChooser(taker);
    Taker = taker;
    Solo = solo;
    Bids[taker] = solo ? TJournalBid::Solo : TJournalBid::Take;
    if (taker == Me) Talon = std::move(talonIfSeen);
}

void TDealJournal::NoteAllPassed() {
    if (!HasDeal() || Taker != 0) return;
    for (int p = 1; p <= 3; ++p)
        Bids[p] = TJournalBid::Pass;
    AllPassed = true;
}

void TDealJournal::NoteLaidAway(uint16_t first, uint16_t second) {
    if (Taker != Me) return;
    LaidAway = {first, second};
}

void TDealJournal::NoteTrick(const TTrickCards& cards, int winner, int points) {
    if (!HasDeal() || PlayFinished()) return;
    const auto same = [&](const TJournalTrick& t) {
        // Slot 0 is no player's card, so only slots 1 to 3 count. A card falls once in a deal, so
        // the same three cards mean a repeated report.
        return std::equal(t.Cards.begin() + 1, t.Cards.end(), cards.begin() + 1);
    };
    if (std::any_of(Tricks.begin(), Tricks.end(), same)) return;
    TJournalTrick trick;
    // Read before the trick is added; afterwards NextLeader would give this trick's own winner.
    trick.Leader = NextLeader();
    trick.Cards = cards;
    trick.Cards[0] = 0;
    trick.Winner = winner;
    trick.Points = points;
    Tricks.push_back(trick);
}

void TDealJournal::NotePoints(int takerPoints, int defenderPoints) {
    TakerPoints = takerPoints;
    DefenderPoints = defenderPoints;
}

void TDealJournal::NoteScore(int32_t takerDelta, int32_t defenderDelta) {
    Scored = true;
    TakerDelta = takerDelta;
    DefenderDelta = defenderDelta;
}

int TDealJournal::NextLeader() const {
    return Tricks.empty() ? NextPlayer(uint16_t(Dealer)) : Tricks.back().Winner;
}

std::vector<uint16_t> TDealJournal::HandNow(const TTrickCards& table) const {
    std::vector<uint16_t> hand = Hand;
    const auto remove = [&hand](uint16_t code) {
        const auto it = std::find(hand.begin(), hand.end(), code);
        if (it != hand.end()) hand.erase(it);
    };
    if (Taker == Me && LaidAway.size() == std::size_t(TalonCards)) {
        // The talon goes in before the laid-away cards come out, because those may be talon cards:
        // 8 + 2 - 2 leaves 8.
        hand.insert(hand.end(), Talon.begin(), Talon.end());
        for (uint16_t code : LaidAway)
            remove(code);
    }
    if (Me >= 1 && Me <= 3) {
        for (const TJournalTrick& trick : Tricks)
            remove(trick.Cards[Me]);
        // A finished trick can be noted and still lie on the table; the second removal then finds
        // nothing.
        if (!PlayFinished()) remove(table[Me]);
    }
    return hand;
}
