#pragma once
// The one model of a deal: from the shuffled deck through the bidding, the
// lay-away and eight tricks to the score. It answers, for any state, whose
// move it is, which moves are legal, what follows a move, and what each seat
// may see. Every part asks it: the shared-file copies (which check every step
// a peer writes against it), the computer players, the match runner, the
// window and the game server.

#include "rules/Deck.h"
#include "rules/Score.h"
#include "rules/SeatView.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// The order of a deal, in one place.
// The player after the dealer chooses first; the dealer chooses last, so the
// dealer's pass ends the bidding and grows the pool.
constexpr int FirstChooser(int dealer) {
    return NextPlayer(uint16_t(dealer));
}
// Who chooses after chooser passed; 0 when that pass was the dealer's and
// all three have passed.
constexpr int ChooserAfterPass(int chooser, int dealer) {
    return chooser == dealer ? 0 : NextPlayer(uint16_t(chooser));
}
// The player after the dealer leads the first trick, whoever took.
constexpr int FirstLeader(int dealer) {
    return NextPlayer(uint16_t(dealer));
}
// The dealer of the next deal, played or passed by all.
constexpr int NextDealer(int dealer) {
    return NextPlayer(uint16_t(dealer));
}
// A deal passed by all leaves one unit more in the pool for the next.
constexpr int PoolAfterAllPassed(int pool) {
    return pool + 1;
}

enum class TDealPhase { Bidding, LayAway, Play, Done };

// One move of one player.
struct TMove {
    enum TKind : uint8_t { Bid, LayAway, Card };
    TKind Kind = Bid;
    int Player = 0;
    TBid Choice = TBid::None; // a bid
    // A lay-away: the two cards; both 0 when the seat that applies it may not
    // see them (then Points says what they are worth). A card: First.
    uint16_t First = 0;
    uint16_t Second = 0;
    int Points = 0;

    static TMove MakeBid(int player, TBid choice) { return {Bid, player, choice, 0, 0, 0}; }
    static TMove MakeLayAway(int player, uint16_t first, uint16_t second) {
        return {LayAway, player, TBid::None, first, second, PointsOf(first) + PointsOf(second)};
    }
    // The lay-away as another seat learns of it: only the points of the two cards.
    static TMove MakeHiddenLayAway(int player, int points) {
        return {LayAway, player, TBid::None, 0, 0, points};
    }
    static TMove MakeCard(int player, uint16_t card) {
        return {Card, player, TBid::None, card, 0, 0};
    }

    bool operator==(const TMove&) const = default;
};

// How a played deal ended, for the score sheet.
struct TDealResult {
    int Taker = 0; // 0: all passed
    bool Solo = false;
    int TakerPoints = 0;
    int DefenderPoints = 0;
    bool TakerTrick = false;
    bool DefenderTrick = false;
    int WorkingValue = 0;
    TScoreChange Change; // the taker's and each defender's change
};

class TDeal {
  public:
    // The deal of deck with the given dealer (1..3) and the pool's units.
    TDeal(const TDeck& deck, int dealer, int pool);

    TDealPhase Phase() const { return CurrentPhase; }
    // The player whose bid, lay-away or card is due; 0 when the deal is done.
    int ToMove() const;

    // Applies a move when it is legal now; otherwise changes nothing and says
    // why, in words that name no hidden card. Empty when applied.
    std::string Apply(const TMove& move);
    // Why the move would be refused; empty when it is legal now.
    std::string Refusal(const TMove& move) const;

    // The cards the player to move may play now (empty outside play).
    std::vector<uint16_t> LegalCards() const;

    // What seat (1..3) may know now, and nothing more.
    TPlayerView ViewFor(int seat) const;

    const TDeck& Deck() const { return DealtDeck; }
    int Dealer() const { return DealerNo; }
    int PoolAtStart() const { return StartPool; }
    int PoolNow() const { return Pool; }
    int Chooser() const { return CurrentPhase == TDealPhase::Bidding ? ChooserNo : 0; }
    const std::array<TBid, 4>& Bids() const { return BidsMade; }
    int Taker() const { return TakerNo; }
    bool Solo() const { return IsSolo; }
    bool AllPassed() const { return CurrentPhase == TDealPhase::Done && TakerNo == 0; }
    // The lay-away is known to this model (false where only its points were told).
    bool LayAwaySeen() const { return LaidAwayCards.size() == 2; }
    const std::vector<uint16_t>& LaidAway() const { return LaidAwayCards; }
    int LaidAwayPoints() const { return LaidPoints; }
    // The cards of player's hand now. For a taker whose lay-away this model
    // was not shown, the two laid-away cards are among them until the end.
    const std::vector<uint16_t>& Hand(int player) const { return Hands.at(std::size_t(player)); }
    std::vector<uint16_t> Talon() const { return TalonOf(DealtDeck); }
    const std::vector<TSeenTrick>& Tricks() const { return Finished; }
    int Leader() const { return LeaderNo; }
    const TTrickCards& Table() const { return OnTable; }
    int TakerPoints() const { return TakerPts; }
    int DefenderPoints() const { return DefenderPts; }
    bool TakerTrick() const { return TakerWon; }
    bool DefenderTrick() const { return DefenderWon; }
    const std::vector<TMove>& Moves() const { return Played; }

    // Once the deal is done: how it ended and what it scores.
    TDealResult Result() const;
    // The score change of player (1..3) once the deal is done: 0 when all passed.
    int ScoreChange(int player) const;

  private:
    std::string BidRefusal(const TMove& move) const;
    std::string LayAwayRefusal(const TMove& move) const;
    std::string CardRefusal(const TMove& move) const;
    void ApplyBid(const TMove& move);
    void ApplyLayAway(const TMove& move);
    void ApplyCard(const TMove& move);
    void CloseTrick();
    std::string CheckHiddenLayAway() const;

    TDeck DealtDeck;
    int DealerNo;
    int StartPool;
    int Pool;
    TDealPhase CurrentPhase = TDealPhase::Bidding;
    int ChooserNo;
    std::array<TBid, 4> BidsMade{};
    int TakerNo = 0;
    bool IsSolo = false;
    std::array<std::vector<uint16_t>, 4> Hands;
    std::vector<uint16_t> LaidAwayCards;
    int LaidPoints = 0;
    std::vector<TSeenTrick> Finished;
    int LeaderNo = 0;
    int Active = 0;
    TTrickCards OnTable{};
    int TakerPts = 0;
    int DefenderPts = 0;
    bool TakerWon = false;
    bool DefenderWon = false;
    std::vector<TMove> Played;
};
