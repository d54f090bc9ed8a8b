#pragma once
// The deal journal: what one copy has heard of the deal in play, and of the
// last one until the next begins. Its own hand as dealt, the talon when its
// player may see it (the taker, once taken), the bids, the two cards it laid
// away (the taker's copy only), every trick in order, the points of both
// sides at the end and the score row. Plain C++: the computer players'
// view is built from it, and a review of the last deal shows it.
//
// The copy feeds it through KeepJournal (DealSteps.h) on every action it
// hears; the journal derives what a missed action would have told it (the
// passes before a choice, the leader of a trick) from what comes later.

#include "Cards.h"
#include "Trick.h"

#include <array>
#include <cstdint>
#include <vector>

enum class TJournalBid : uint8_t { None, Pass, Take, Solo };

struct TJournalTrick {
    int Leader = 0;
    TTrickCards Cards{}; // by player, slots 1..3
    int Winner = 0;
    int Points = 0; // the card points of the three cards
};

class TDealJournal {
  public:
    int Me = 0;
    int Dealer = 0;
    int Pool = 0; // pool units when the deal was dealt
    std::vector<uint16_t> Hand;
    std::vector<uint16_t> Talon; // empty unless this player took the deal
    std::array<TJournalBid, 4> Bids{};
    int Taker = 0; // 0 while the bidding runs or when all passed
    bool Solo = false;
    bool AllPassed = false;
    std::vector<uint16_t> LaidAway; // empty unless this player took and laid away
    std::vector<TJournalTrick> Tricks;
    // At the end of play: the points of the taker and of the defenders.
    int TakerPoints = 0;
    int DefenderPoints = 0;
    // The score row, once this copy's OK after the last trick scored it.
    bool Scored = false;
    int32_t TakerDelta = 0;
    int32_t DefenderDelta = 0;

    bool HasDeal() const { return Me != 0; }
    bool PlayFinished() const { return Tricks.size() == std::size_t(HandCards); }

    // A new deal: everything of the last one goes.
    void StartDeal(int me, int dealer, int pool, std::vector<uint16_t> hand);
    // chooser is to choose now: every player from the first chooser up to
    // the one before chooser has passed.
    void NoteChooser(int chooser);
    void NoteTaken(int taker, bool solo, std::vector<uint16_t> talonIfSeen);
    void NoteAllPassed();
    void NoteLaidAway(uint16_t first, uint16_t second);
    // A finished trick; the same trick heard again is kept once.
    void NoteTrick(const TTrickCards& cards, int winner, int points);
    void NotePoints(int takerPoints, int defenderPoints);
    void NoteScore(int32_t takerDelta, int32_t defenderDelta);

    // The leader of the trick now due: the player after the dealer for the
    // first, then the winner of the trick before.
    int NextLeader() const;
    // The cards of this player's hand now: as dealt, with the talon taken in
    // and the laid-away cards out (the taker), less the cards it has played
    // to the finished tricks and to table, the trick on the table.
    std::vector<uint16_t> HandNow(const TTrickCards& table) const;
};
