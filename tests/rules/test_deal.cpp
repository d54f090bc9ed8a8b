// The deal model: the order of a deal for every dealer, the pool rule and
// solo, the moves it refuses and why, a lay-away told only by its points,
// and what each seat's view may hold.

#include "rules/Deal.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

constexpr uint16_t QueenOfClubs = CardCode(12, 2);
constexpr uint16_t QueenOfSpades = CardCode(12, 0);
constexpr uint16_t NineOfDiamonds = CardCode(9, 1);
constexpr uint16_t AceOfSpades = CardCode(1, 0);
constexpr uint16_t NineOfSpades = CardCode(9, 0);
constexpr uint16_t KingOfHearts = CardCode(13, 3);
constexpr uint16_t NineOfHearts = CardCode(9, 3);

TDeck DeckOfSeed(uint64_t seed) {
    TShuffleGenerator gen(seed);
    return ShuffledDeck(gen);
}

// The standard deck in its own order: player 1 holds the queens and jacks
// (trumps of 2 and 3 points), player 2 the other six trumps and the spade
// ace and ten, player 3 the spade king and nine, the clubs and the heart ace
// and ten, and the heart king and nine lie in the talon.
TDeck OrderedDeck() {
    return StandardDeck;
}

void Must(TDeal& deal, const TMove& move) {
    EXPECT_EQ(deal.Apply(move), "") << "player " << move.Player << ", move " << int(move.Kind);
}

// The first legal card of the player to move, until the deal is done.
void PlayOut(TDeal& deal) {
    while (deal.Phase() == TDealPhase::Play)
        Must(deal, TMove::MakeCard(deal.ToMove(), deal.LegalCards().front()));
}

std::vector<uint16_t> Sorted(std::vector<uint16_t> cards) {
    std::sort(cards.begin(), cards.end());
    return cards;
}

bool Holds(const std::vector<uint16_t>& cards, uint16_t card) {
    return std::find(cards.begin(), cards.end(), card) != cards.end();
}

// Everything a refused move must leave as it was.
struct TSnapshot {
    TDealPhase Phase = TDealPhase::Bidding;
    int ToMove = 0;
    std::vector<TMove> Moves;
    std::array<TPlayerView, 4> Views;
    std::array<std::vector<uint16_t>, 4> Hands;
    int Pool = 0;
    int TakerPoints = 0;
    int DefenderPoints = 0;

    bool operator==(const TSnapshot&) const = default;
};

TSnapshot SnapshotOf(const TDeal& deal) {
    TSnapshot s;
    s.Phase = deal.Phase();
    s.ToMove = deal.ToMove();
    s.Moves = deal.Moves();
    s.Pool = deal.PoolNow();
    s.TakerPoints = deal.TakerPoints();
    s.DefenderPoints = deal.DefenderPoints();
    for (int p = 1; p <= 3; ++p) {
        s.Views[std::size_t(p)] = deal.ViewFor(p);
        s.Hands[std::size_t(p)] = deal.Hand(p);
    }
    return s;
}

// A random deal to its end: some passes, some solos, a random lay-away of
// the ten cards and random legal cards. look(deal) runs before every move
// and once at the end.
template <typename Look> void PlayRandomly(TDeal& deal, uint64_t seed, Look look) {
    TShuffleGenerator gen(seed);
    while (deal.Phase() != TDealPhase::Done) {
        look(deal);
        const int p = deal.ToMove();
        switch (deal.Phase()) {
        case TDealPhase::Bidding: {
            const uint64_t roll = gen() % 6;
            Must(deal, TMove::MakeBid(p, roll < 2   ? TBid::Pass
                                         : roll < 3 ? TBid::Solo
                                                    : TBid::Take));
            break;
        }
        case TDealPhase::LayAway: {
            std::vector<uint16_t> ten = deal.Hand(p);
            const std::vector<uint16_t> talon = deal.Talon();
            ten.insert(ten.end(), talon.begin(), talon.end());
            std::shuffle(ten.begin(), ten.end(), gen);
            Must(deal, TMove::MakeLayAway(p, ten[0], ten[1]));
            break;
        }
        case TDealPhase::Play:
        case TDealPhase::Done: {
            const std::vector<uint16_t> legal = deal.LegalCards();
            Must(deal, TMove::MakeCard(p, legal[gen() % legal.size()]));
            break;
        }
        }
    }
    look(deal);
}

// The order of a deal for each dealer: who chooses, in turn, and who deals next.
struct TOrderCase {
    int Dealer;
    std::array<int, 3> Choosers;
    int NextDealer;
};
const TOrderCase OrderCases[] = {{1, {2, 3, 1}, 2}, {2, {3, 1, 2}, 3}, {3, {1, 2, 3}, 1}};

TEST(Deal, OrderOfTheDealForEveryDealer) {
    for (const TOrderCase& c : OrderCases) {
        SCOPED_TRACE("dealer " + std::to_string(c.Dealer));
        EXPECT_EQ(FirstChooser(c.Dealer), c.Choosers[0]);
        EXPECT_EQ(FirstLeader(c.Dealer), c.Choosers[0]);
        EXPECT_EQ(NextDealer(c.Dealer), c.NextDealer);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(ChooserAfterPass(c.Choosers[std::size_t(i)], c.Dealer),
                      i < 2 ? c.Choosers[std::size_t(i + 1)] : 0);

        // Whoever takes, after any number of passes, the player after the
        // dealer leads the first trick.
        for (std::size_t passes = 0; passes < 3; ++passes) {
            TDeal deal(DeckOfSeed(2), c.Dealer, 0);
            for (std::size_t i = 0; i < passes; ++i) {
                EXPECT_EQ(deal.Chooser(), c.Choosers[i]);
                Must(deal, TMove::MakeBid(c.Choosers[i], TBid::Pass));
            }
            const int taker = c.Choosers[passes];
            EXPECT_EQ(deal.ToMove(), taker);
            Must(deal, TMove::MakeBid(taker, TBid::Take));
            EXPECT_EQ(deal.Phase(), TDealPhase::LayAway);
            EXPECT_EQ(deal.Taker(), taker);
            EXPECT_EQ(deal.ToMove(), taker);
            const std::vector<uint16_t> talon = deal.Talon();
            Must(deal, TMove::MakeLayAway(taker, talon[0], talon[1]));
            EXPECT_EQ(deal.Phase(), TDealPhase::Play);
            EXPECT_EQ(deal.ToMove(), c.Choosers[0]);
            EXPECT_EQ(deal.Leader(), c.Choosers[0]);
            if (passes > 0) {
                EXPECT_NE(deal.Leader(), taker);
            }
            PlayOut(deal);
            EXPECT_EQ(deal.Tricks().front().Leader, c.Choosers[0]);
        }
    }
}

TEST(Deal, AllPassedGrowsThePoolAndScoresNothing) {
    for (const TOrderCase& c : OrderCases) {
        SCOPED_TRACE("dealer " + std::to_string(c.Dealer));
        TDeal deal(DeckOfSeed(1), c.Dealer, 2);
        for (int chooser : c.Choosers) {
            EXPECT_EQ(deal.Phase(), TDealPhase::Bidding);
            EXPECT_EQ(deal.ToMove(), chooser);
            Must(deal, TMove::MakeBid(chooser, TBid::Pass));
        }
        EXPECT_EQ(deal.Phase(), TDealPhase::Done);
        EXPECT_TRUE(deal.AllPassed());
        EXPECT_EQ(deal.ToMove(), 0);
        EXPECT_EQ(deal.PoolAtStart(), 2);
        EXPECT_EQ(deal.PoolNow(), 3);
        EXPECT_EQ(deal.Result().Taker, 0);
        EXPECT_TRUE(deal.Tricks().empty());
        for (int p = 1; p <= 3; ++p) {
            EXPECT_EQ(deal.Bids()[std::size_t(p)], TBid::Pass);
            EXPECT_EQ(deal.ScoreChange(p), 0);
        }
    }
}

// The first trick of the ordered deck, dealer 3: player 1 leads the queen of
// clubs (3 points), player 2 follows with the nine of diamonds, player 3,
// without trumps, throws the nine of spades. The taker lays away the heart
// king and nine (4 points).
struct TFirstTrickCase {
    const char* Name;
    int Pool;
    bool FirstPasses; // player 1 passes and player 2 takes
    TBid Bid;
    int TakerGain;
    int DefenderGain;
    int PoolAfter;
};
const TFirstTrickCase FirstTrickCases[] = {
    {"the taker's trick with points uses the pool", 2, false, TBid::Take, 3 + 2, -1, 1},
    {"an empty pool adds nothing", 0, false, TBid::Take, 3, 0, 0},
    {"no pool rule in a solo game", 2, false, TBid::Solo, 3, 0, 2},
    {"a defender's trick leaves the pool", 2, true, TBid::Take, 0, 3, 2},
};

TEST(Deal, PoolRuleAndSoloOnTheFirstTrick) {
    for (const TFirstTrickCase& c : FirstTrickCases) {
        SCOPED_TRACE(c.Name);
        TDeal deal(OrderedDeck(), 3, c.Pool);
        if (c.FirstPasses) Must(deal, TMove::MakeBid(1, TBid::Pass));
        const int taker = deal.ToMove();
        Must(deal, TMove::MakeBid(taker, c.Bid));
        Must(deal, TMove::MakeLayAway(taker, KingOfHearts, NineOfHearts));
        EXPECT_EQ(deal.TakerPoints(), 4);
        Must(deal, TMove::MakeCard(1, QueenOfClubs));
        Must(deal, TMove::MakeCard(2, NineOfDiamonds));
        Must(deal, TMove::MakeCard(3, NineOfSpades));
        ASSERT_EQ(deal.Tricks().size(), 1u);
        EXPECT_EQ(deal.Tricks()[0].Winner, 1);
        EXPECT_EQ(deal.Tricks()[0].Points, 3);
        EXPECT_EQ(deal.TakerPoints(), 4 + c.TakerGain);
        EXPECT_EQ(deal.DefenderPoints(), c.DefenderGain);
        EXPECT_EQ(deal.PoolNow(), c.PoolAfter);

        PlayOut(deal);
        const TDealResult r = deal.Result();
        const bool solo = c.Bid == TBid::Solo;
        EXPECT_EQ(r.Taker, taker);
        EXPECT_EQ(r.Solo, solo);
        EXPECT_EQ(r.TakerPoints + r.DefenderPoints, CardPointsInDeck + (c.Pool - deal.PoolNow()));
        EXPECT_EQ(r.WorkingValue, WorkingValue(r.TakerPoints, r.TakerTrick, r.DefenderTrick));
        // The solo columns differ from the ordinary ones in every row.
        const TScoreChange column = ScoreFor(r.WorkingValue, solo);
        EXPECT_NE(column.Taker, ScoreFor(r.WorkingValue, !solo).Taker);
        EXPECT_EQ(r.Change.Taker, column.Taker);
        EXPECT_EQ(r.Change.Defender, column.Defender);
        for (int p = 1; p <= 3; ++p)
            EXPECT_EQ(deal.ScoreChange(p), p == taker ? column.Taker : column.Defender);
    }
}

// A move refused: the reason, and nothing changed. Each case starts from the
// ordered deck, dealer 3, after the first Done moves of: player 1 takes, lays
// away the heart king and nine, leads the queen of clubs (-1: the whole deal
// played out).
struct TRefusalCase {
    const char* Name;
    int Done;
    TMove Move;
    const char* Reason;
};
const TRefusalCase RefusalCases[] = {
    {"out of turn in the bidding", 0, TMove::MakeBid(2, TBid::Take),
     "it is player 1's move, not player 2's"},
    {"a bid that is no choice", 0, TMove::MakeBid(1, TBid::None), "a bid is take, solo or pass"},
    {"a card in the bidding", 0, TMove::MakeCard(1, QueenOfClubs), "the bidding is not over"},
    {"a lay-away in the bidding", 0, TMove::MakeLayAway(1, QueenOfClubs, QueenOfSpades),
     "nobody has taken the talon yet"},
    {"a bid after the bidding", 1, TMove::MakeBid(1, TBid::Solo), "the bidding is over"},
    {"a card before the lay-away", 1, TMove::MakeCard(1, QueenOfClubs),
     "the taker has not laid away yet"},
    {"one card laid away twice", 1, TMove::MakeLayAway(1, KingOfHearts, KingOfHearts),
     "the taker lays away two different cards of the hand and the talon"},
    {"a lay-away of a card not held", 1, TMove::MakeLayAway(1, KingOfHearts, AceOfSpades),
     "the taker lays away two different cards of the hand and the talon"},
    {"a second lay-away", 2, TMove::MakeLayAway(1, QueenOfClubs, QueenOfSpades),
     "the two cards have been laid away already"},
    {"a bid in play", 2, TMove::MakeBid(1, TBid::Pass), "the bidding is over"},
    {"a card of another hand", 2, TMove::MakeCard(1, AceOfSpades),
     "player 1 does not hold that card"},
    {"a card laid away", 2, TMove::MakeCard(1, KingOfHearts), "player 1 does not hold that card"},
    {"out of turn in play", 2, TMove::MakeCard(2, NineOfDiamonds),
     "it is player 1's move, not player 2's"},
    {"not following while the hand can", 3, TMove::MakeCard(2, AceOfSpades),
     "player 2 must follow the card led"},
    {"a card after the deal", -1, TMove::MakeCard(1, QueenOfClubs), "the deal is over"},
};

TEST(Deal, RefusesIllegalMovesWithTheirReasonAndChangesNothing) {
    const TMove script[] = {TMove::MakeBid(1, TBid::Take),
                            TMove::MakeLayAway(1, KingOfHearts, NineOfHearts),
                            TMove::MakeCard(1, QueenOfClubs)};
    for (const TRefusalCase& c : RefusalCases) {
        SCOPED_TRACE(c.Name);
        TDeal deal(OrderedDeck(), 3, 1);
        const int done = c.Done < 0 ? 2 : c.Done;
        for (int i = 0; i < done; ++i)
            Must(deal, script[i]);
        if (c.Done < 0) PlayOut(deal);
        const TSnapshot before = SnapshotOf(deal);
        EXPECT_EQ(deal.Refusal(c.Move), c.Reason);
        EXPECT_EQ(deal.Apply(c.Move), c.Reason);
        EXPECT_TRUE(SnapshotOf(deal) == before);
    }
}

// The taker's lay-away as another seat learns it, only by its points: that
// seat's model plays the deal through to the same end as the full one.
TEST(DealHiddenLayAway, AgreesWithTheFullModelOverRandomDeals) {
    int played = 0;
    for (uint64_t seed = 1; seed <= 400; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        const TDeck deck = DeckOfSeed(seed);
        const int dealer = int(seed % 3) + 1;
        const int pool = int(seed % 4);
        TDeal full(deck, dealer, pool);
        PlayRandomly(full, seed, [](const TDeal&) {});
        if (full.AllPassed()) continue;
        ++played;
        TDeal observer(deck, dealer, pool);
        for (const TMove& m : full.Moves()) {
            const TMove told =
                m.Kind == TMove::LayAway ? TMove::MakeHiddenLayAway(m.Player, m.Points) : m;
            ASSERT_EQ(observer.Apply(told), "");
        }
        ASSERT_EQ(observer.Phase(), TDealPhase::Done);
        EXPECT_FALSE(observer.LayAwaySeen());
        EXPECT_EQ(observer.Tricks(), full.Tricks());
        EXPECT_EQ(observer.TakerPoints(), full.TakerPoints());
        EXPECT_EQ(observer.DefenderPoints(), full.DefenderPoints());
        EXPECT_EQ(observer.PoolNow(), full.PoolNow());
        const TDealResult a = observer.Result(), b = full.Result();
        EXPECT_EQ(a.Taker, b.Taker);
        EXPECT_EQ(a.Solo, b.Solo);
        EXPECT_EQ(a.WorkingValue, b.WorkingValue);
        EXPECT_EQ(a.Change.Taker, b.Change.Taker);
        EXPECT_EQ(a.Change.Defender, b.Change.Defender);
        // What the observer's taker kept back is just what was laid away.
        EXPECT_EQ(Sorted(observer.Hand(full.Taker())), Sorted(full.LaidAway()));
    }
    EXPECT_GT(played, 200);
}

TEST(DealHiddenLayAway, RefusesPointsNoPairOfTheTenCardsGives) {
    int impossible = 0;
    for (uint64_t seed = 1; seed <= 30; ++seed) {
        TDeal deal(DeckOfSeed(seed), int(seed % 3) + 1, 1);
        Must(deal, TMove::MakeBid(deal.ToMove(), TBid::Take));
        const int taker = deal.Taker();
        std::vector<uint16_t> ten = deal.Hand(taker);
        for (uint16_t card : deal.Talon())
            ten.push_back(card);
        const TSnapshot before = SnapshotOf(deal);
        for (int points = 0; points <= 2 * 11 + 1; ++points) {
            bool somePair = false;
            for (std::size_t i = 0; i < ten.size(); ++i)
                for (std::size_t j = i + 1; j < ten.size(); ++j)
                    somePair = somePair || PointsOf(ten[i]) + PointsOf(ten[j]) == points;
            const TMove told = TMove::MakeHiddenLayAway(taker, points);
            EXPECT_EQ(deal.Refusal(told).empty(), somePair) << "seed " << seed << ", " << points;
            if (!somePair) {
                ++impossible;
                EXPECT_EQ(deal.Apply(told), "no two cards of the taker's hand and the talon are "
                                            "worth " +
                                                std::to_string(points) + " points");
                EXPECT_TRUE(SnapshotOf(deal) == before);
            }
        }
    }
    EXPECT_GT(impossible, 0);
}

// A taker who throws off while still holding a card that follows (and never
// lays it away) gets past a model that only knows the lay-away's points, as
// long as the followers might have been laid away; the last card shows the
// two laid-away cards, and then the deal is refused.
TEST(DealHiddenLayAway, RefusesAtTheLastCardATakerWhoCouldHaveFollowed) {
    int caught = 0;
    for (uint64_t seed = 1; seed <= 400 && caught < 20; ++seed) {
        TShuffleGenerator gen(seed);
        TDeal deal(ShuffledDeck(gen), int(seed % 3) + 1, 1);
        Must(deal, TMove::MakeBid(deal.ToMove(), TBid::Take));
        const int taker = deal.Taker();
        std::vector<uint16_t> ten = deal.Hand(taker);
        for (uint16_t card : deal.Talon())
            ten.push_back(card);
        std::shuffle(ten.begin(), ten.end(), gen);
        const std::vector<uint16_t> laid = {ten[0], ten[1]};
        Must(deal, TMove::MakeHiddenLayAway(taker, PointsOf(laid[0]) + PointsOf(laid[1])));
        bool cheated = false;
        while (deal.Phase() == TDealPhase::Play) {
            const int p = deal.ToMove();
            std::vector<uint16_t> choices;
            if (p != taker) {
                choices = deal.LegalCards();
            } else {
                // The taker's real hand: the model's less the two laid away.
                std::vector<uint16_t> held;
                for (uint16_t card : deal.Hand(taker))
                    if (!Holds(laid, card)) held.push_back(card);
                const uint16_t led = deal.Table()[std::size_t(deal.Leader())];
                const std::vector<uint16_t> legal = LegalCards(held, led);
                if (!cheated && led != 0 && Follows(led, legal.front()))
                    for (uint16_t card : held)
                        if (!Follows(led, card) &&
                            deal.Refusal(TMove::MakeCard(taker, card)).empty())
                            choices.push_back(card);
                cheated = cheated || !choices.empty();
                if (choices.empty()) choices = legal;
            }
            const TMove move = TMove::MakeCard(p, choices[gen() % choices.size()]);
            const bool last = deal.Tricks().size() == std::size_t(HandCards - 1) &&
                              std::count(deal.Table().begin() + 1, deal.Table().end(), 0) == 1;
            if (!last || !cheated) {
                ASSERT_EQ(deal.Apply(move), "") << "seed " << seed;
                continue;
            }
            const TSnapshot before = SnapshotOf(deal);
            EXPECT_EQ(deal.Apply(move),
                      "player " + std::to_string(taker) + " must follow the card led")
                << "seed " << seed;
            EXPECT_TRUE(SnapshotOf(deal) == before);
            ++caught;
            break;
        }
    }
    EXPECT_GT(caught, 5);
}

// At every step of random deals, each seat's view holds its own hand and no
// card it may not see: the talon only for the taker between taking and
// laying away, the laid-away cards only for the taker, other hands never.
TEST(DealViews, NoSeatSeesACardItMayNot) {
    for (uint64_t seed = 1; seed <= 300; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        TDeal deal(DeckOfSeed(seed), int(seed % 3) + 1, int(seed % 4));
        PlayRandomly(deal, seed, [](const TDeal& d) {
            const std::vector<uint16_t> talon = d.Talon();
            for (int seat = 1; seat <= 3; ++seat) {
                const TPlayerView v = d.ViewFor(seat);
                EXPECT_EQ(v.Me, seat);
                EXPECT_EQ(v.Hand, d.Hand(seat));
                const bool taker = seat == d.Taker();
                if (taker && d.Phase() == TDealPhase::LayAway)
                    EXPECT_EQ(v.Talon, talon);
                else
                    EXPECT_TRUE(v.Talon.empty());
                if (taker && d.Phase() != TDealPhase::LayAway)
                    EXPECT_EQ(v.LaidAway, d.LaidAway());
                else
                    EXPECT_TRUE(v.LaidAway.empty());
                std::vector<uint16_t> seen = v.Hand;
                seen.insert(seen.end(), v.Talon.begin(), v.Talon.end());
                seen.insert(seen.end(), v.LaidAway.begin(), v.LaidAway.end());
                for (uint16_t card : seen) {
                    for (int other = 1; other <= 3; ++other) {
                        if (other != seat) {
                            EXPECT_FALSE(Holds(d.Hand(other), card)) << card;
                        }
                    }
                    if (!taker) {
                        EXPECT_FALSE(Holds(talon, card)) << card;
                    }
                }
                EXPECT_EQ(v.Tricks, d.Tricks());
            }
        });
    }
}

// Whole random deals: both sides' points add up to the deck's 120 and one
// more for each pool unit used, the score changes sum to zero, and a solo
// uses no pool.
TEST(Deal, WholeDealsKeepTheirSums) {
    for (uint64_t seed = 1; seed <= 300; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        const int pool = int(seed % 4);
        TDeal deal(DeckOfSeed(seed), int(seed % 3) + 1, pool);
        PlayRandomly(deal, seed, [](const TDeal&) {});
        if (deal.AllPassed()) {
            EXPECT_EQ(deal.PoolNow(), pool + 1);
            continue;
        }
        const int poolUsed = pool - deal.PoolNow();
        EXPECT_EQ(deal.TakerPoints() + deal.DefenderPoints(), CardPointsInDeck + poolUsed);
        EXPECT_EQ(deal.Tricks().size(), std::size_t(HandCards));
        int sum = 0;
        for (int p = 1; p <= 3; ++p)
            sum += deal.ScoreChange(p);
        EXPECT_EQ(sum, 0);
        if (deal.Solo()) {
            EXPECT_EQ(poolUsed, 0);
        }
    }
}

} // namespace
