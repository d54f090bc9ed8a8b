// A computer player decides from its own view only: two deals that differ
// only in cards this player cannot see give it the same view and the same
// decision, and the person at that seat the same hint.

#include "DealHelpers.h"
#include "ai/Hint.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Plays moves with Normal players until the deal reaches the given number
// of cards played (bids and the lay-away first), recording every move.
struct TRecordedMoves {
    std::vector<TBid> Bids;
    std::pair<uint16_t, uint16_t> LaidAway{};
    std::vector<uint16_t> Cards;
};

TRecordedMoves PlayUntil(TDeal& deal, std::size_t cards) {
    TRecordedMoves moves;
    auto normal = MakeStrategy(TLevel::Normal, 1);
    while (deal.Phase() != TDealPhase::Done && moves.Cards.size() < cards) {
        const TPlayerView view = deal.ViewFor(deal.ToMove());
        if (deal.Phase() == TDealPhase::Bidding) {
            // Take at once, so every deal comes to play.
            moves.Bids.push_back(TBid::Take);
            Bid(deal, TBid::Take);
        } else if (deal.Phase() == TDealPhase::LayAway) {
            moves.LaidAway = normal->LayAway(view);
            LayAway(deal, moves.LaidAway.first, moves.LaidAway.second);
        } else {
            moves.Cards.push_back(normal->ChooseCard(view));
            Play(deal, moves.Cards.back());
        }
    }
    return moves;
}

void Replay(TDeal& deal, const TRecordedMoves& moves) {
    for (TBid bid : moves.Bids)
        Bid(deal, bid);
    if (!moves.Bids.empty()) LayAway(deal, moves.LaidAway.first, moves.LaidAway.second);
    for (uint16_t card : moves.Cards)
        Play(deal, card);
}

int PositionOf(const TDeck& deck, uint16_t card) {
    return int(std::find(deck.begin(), deck.end(), card) - deck.begin());
}

int OwnerOf(int position) {
    return position < FirstTalonPosition ? position / HandCards + 1 : 0;
}

// Swaps two cards of one class that neither me has seen nor anyone has
// played, held by the two other players or lying hidden; swapping within a
// class keeps every earlier move legal and every shown lack true. False
// when the deal has no such pair.
bool SwapHidden(TDeck& deck, const TDeal& deal, int me) {
    const TPlayerView view = deal.ViewFor(me);
    std::vector<uint16_t> hidden;
    for (int p = 1; p <= 3; ++p)
        if (p != me) hidden.insert(hidden.end(), deal.Hand(p).begin(), deal.Hand(p).end());
    if (deal.Taker() != me) {
        // The talon, or what the taker laid away of it: unseen by me.
        for (uint16_t card : TalonOf(deck)) {
            const int owner = deal.Taker();
            const auto& hand = owner ? deal.Hand(owner) : std::vector<uint16_t>{};
            if (std::find(hand.begin(), hand.end(), card) == hand.end()) hidden.push_back(card);
        }
    }
    for (std::size_t i = 0; i < hidden.size(); ++i)
        for (std::size_t j = i + 1; j < hidden.size(); ++j) {
            const int a = PositionOf(deck, hidden[i]), b = PositionOf(deck, hidden[j]);
            if (OwnerOf(a) == OwnerOf(b) || ClassOf(hidden[i]) != ClassOf(hidden[j])) continue;
            // A card the taker took from the talon and still holds would
            // move to where the taker cannot have it.
            if ((OwnerOf(a) == 0 || OwnerOf(b) == 0) && deal.Taker() != 0) continue;
            std::swap(deck[a], deck[b]);
            return true;
        }
    return false;
}

TEST(Honesty, HiddenCardsChangeNeitherTheViewNorTheDecision) {
    int compared = 0;
    for (uint64_t seed = 1; seed <= 12; ++seed)
        for (std::size_t cards : {std::size_t(0), std::size_t(4), std::size_t(11)}) {
            const TDeck deck = DeckOfSeed(seed);
            const int dealer = int(seed % 3) + 1;
            TDeal original(deck, dealer, 1);
            const TRecordedMoves moves = cards == 0 ? TRecordedMoves{} : PlayUntil(original, cards);
            const int me = original.ToMove();
            TDeck changed = deck;
            if (me == 0 || !SwapHidden(changed, original, me)) continue;
            TDeal other(changed, dealer, 1);
            Replay(other, moves);
            ASSERT_NE(original.Deck(), other.Deck());
            const TPlayerView a = original.ViewFor(me), b = other.ViewFor(me);
            ASSERT_TRUE(SameView(a, b)) << "seed " << seed << " after " << cards << " cards";
            for (TLevel level : AllLevels) {
                SCOPED_TRACE(LevelName(level));
                auto first = MakeTestStrategy(level, seed);
                auto second = MakeTestStrategy(level, seed);
                if (original.Phase() == TDealPhase::Bidding)
                    EXPECT_EQ(first->Bid(a), second->Bid(b));
                else
                    EXPECT_EQ(first->ChooseCard(a), second->ChooseCard(b));
            }
            // The hint for a person sees no more than the computer players.
            EXPECT_EQ(HintFor(a, original.Phase(), seed), HintFor(b, other.Phase(), seed));
            ++compared;
        }
    EXPECT_GT(compared, 10);
}

} // namespace
