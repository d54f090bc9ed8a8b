// A computer player decides from what its own window would show, and nothing
// else. Three headless players in this process play a deal; every action each
// copy heard is logged with the record's fields as they were then. At each
// decision the log is replayed on a record that differs only in two cards this
// player cannot see (one held by another player, the other by a third holder
// or the talon before the take, both of one suit or both trumps, so that
// nothing anyone has shown tells them apart). The view built from that record
// and the replayed history is the one the strategy got, and every level makes
// the same move on it.

#include "PlayerProgram.h"
#include "TestSupport.h"
#include "ai/RandomStrategy.h"
#include "game/Seat.h"
#include "player/HeadlessPlayer.h"

#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>
#include <optional>
#include <set>

namespace {

// The deck as the record holds it, positions 1..26.
using TRecordDeck = TArray<uint16_t, 1, DeckCards>;

// One action as a copy heard it, or this copy's own lay-away (which goes into
// its journal without an action).
struct THeard {
    TAction Action = actIdle;
    uint16_t Active = 0, Dealer = 0, Pool = 0, Taker = 0, TakerPoints = 0, DefenderPoints = 0,
             Leader = 0;
    TRecordDeck Deck{};
    TArray<uint16_t, 0, 3> Trick{};
    TGameRecord Rec{};
    std::optional<std::pair<uint16_t, uint16_t>> LaidAway;
};

enum class TDecision { Bid, LayAway, Card };

struct TDecisionPoint {
    int Player = 0;
    TDecision Kind = TDecision::Bid;
    std::size_t Heard = 0; // the entries of the player's log before the decision
    TPlayerView View;      // what the strategy was given
};

// Random play that notes every decision and the cards it lays away.
class TNotingStrategy : public TStrategy {
  public:
    TNotingStrategy(int player, uint64_t seed, std::vector<THeard>& log,
                    std::vector<TDecisionPoint>& decisions)
        : Player(player), Random(seed), Log(log), Decisions(decisions) {}

    TBid Bid(const TPlayerView& view) override {
        Note(TDecision::Bid, view);
        return Random.Bid(view);
    }
    std::pair<uint16_t, uint16_t> LayAway(const TPlayerView& view) override {
        Note(TDecision::LayAway, view);
        const auto pair = Random.LayAway(view);
        THeard laid;
        laid.LaidAway = pair;
        Log.push_back(laid);
        return pair;
    }
    uint16_t ChooseCard(const TPlayerView& view) override {
        Note(TDecision::Card, view);
        return Random.ChooseCard(view);
    }

  private:
    void Note(TDecision kind, const TPlayerView& view) {
        Decisions.push_back({Player, kind, Log.size(), view});
    }
    int Player;
    TRandomStrategy Random;
    std::vector<THeard>& Log;
    std::vector<TDecisionPoint>& Decisions;
};

bool SameDeck(const TRecordDeck& a, const TRecordDeck& b) {
    return std::equal(a.begin(), a.end(), b.begin());
}

// The move a strategy makes at a decision, as one number.
int Move(TStrategy& strategy, TDecision kind, const TPlayerView& view) {
    switch (kind) {
    case TDecision::Bid:
        return int(strategy.Bid(view));
    case TDecision::LayAway: {
        const auto [a, b] = strategy.LayAway(view);
        return a * 100 + b;
    }
    case TDecision::Card:
        break;
    }
    return strategy.ChooseCard(view);
}

class HonestPlayTest : public ::testing::Test {
  protected:
    QTemporaryDir Dir;
    std::unique_ptr<THeadlessPlayer> Players[4]; // by player number
    std::vector<THeard> Logs[4];
    std::vector<TDecisionPoint> Decisions;

    void SetUp() override {
        QFile ini(Dir.filePath("Voru.Ini"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write(CardSetText);
        ini.close();
        const std::vector<uint16_t> cardSet = StandardCardSet();
        for (int p = 1; p <= 3; ++p) {
            auto voru = std::make_unique<TVoru>();
            voru->GameDir = Dir.path();
            voru->PollInterval = 2;
            voru->WaitPause = 2;
            Players[p] = std::make_unique<THeadlessPlayer>(
                std::move(voru), std::make_unique<TNotingStrategy>(p, 70 + p, Logs[p], Decisions),
                cardSet, TShuffleGenerator(10 + p), 1);
            // Every action is logged before the player hears it.
            TVoru* game = Players[p]->Game();
            TOnAction heard = game->OnAction;
            game->OnAction = [this, p, game, heard](QObject* sender, TAction action) {
                Logs[p].push_back(Snapshot(*game, action));
                heard(sender, action);
            };
            Players[p]->Join(QString("P%1").arg(p));
            ASSERT_EQ(Players[p]->Game()->MyNumber(), p);
        }
    }

    static THeard Snapshot(const TVoru& voru, TAction action) {
        THeard h;
        h.Action = action;
        h.Active = voru.Active();
        h.Dealer = voru.Dealer();
        h.Pool = voru.Pool();
        h.Taker = voru.Taker();
        h.TakerPoints = voru.TakerPoints();
        h.DefenderPoints = voru.DefenderPoints();
        h.Leader = voru.Leader();
        h.Deck = voru.Deck();
        h.Trick = voru.Trick();
        h.Rec = voru.Record();
        return h;
    }

    // The laid-away cards of the deal dealt as deck, when its taker has laid
    // them away.
    std::vector<uint16_t> LaidAwayOf(const TRecordDeck& deck) const {
        for (int p = 1; p <= 3; ++p)
            for (std::size_t i = 1; i < Logs[p].size(); ++i)
                if (Logs[p][i].LaidAway && SameDeck(Logs[p][i - 1].Deck, deck))
                    return {Logs[p][i].LaidAway->first, Logs[p][i].LaidAway->second};
        return {};
    }

    // Pairs of cards the player of d cannot see, of one suit or both
    // trumps, in two different places: one pair for each two holders (other
    // players, and the talon before the take) that have such a pair left.
    std::vector<std::pair<uint16_t, uint16_t>> HiddenPairs(const TDecisionPoint& d) const {
        const TRecordDeck& deck = Logs[d.Player][d.Heard - 1].Deck;
        std::vector<uint16_t> seen = LaidAwayOf(deck);
        for (const TSeenTrick& trick : d.View.Tricks)
            seen.insert(seen.end(), trick.Cards.begin() + 1, trick.Cards.end());
        seen.insert(seen.end(), d.View.CurrentTrick.begin() + 1, d.View.CurrentTrick.end());
        const auto holder = [&](int position) {
            if (position > HandCards * 3) return d.View.Taker; // the talon: 0 before the take
            return (position - 1) / HandCards + 1;
        };
        const auto hidden = [&](int position) {
            return holder(position) != d.Player &&
                   std::count(seen.begin(), seen.end(), deck[position]) == 0;
        };
        std::vector<std::pair<uint16_t, uint16_t>> pairs;
        std::set<std::pair<int, int>> holders;
        for (int i = 1; i <= DeckCards; ++i)
            for (int k = i + 1; k <= DeckCards; ++k) {
                const std::pair<int, int> between{holder(i), holder(k)};
                if (!hidden(i) || !hidden(k) || between.first == between.second ||
                    ClassOf(deck[i]) != ClassOf(deck[k]) || holders.count(between))
                    continue;
                holders.insert(between);
                pairs.push_back({deck[i], deck[k]});
            }
        return pairs;
    }

    // The view that the player of d builds from its log up to the decision,
    // with the cards of swap exchanged in the record of the deal in play.
    TPlayerView Replay(const TDecisionPoint& d,
                       std::optional<std::pair<uint16_t, uint16_t>> swap) const {
        const std::vector<THeard>& log = Logs[d.Player];
        const TRecordDeck& dealInPlay = log[d.Heard - 1].Deck;
        TVoru voru;
        voru.HoldForTest(voru.Record(), uint16_t(d.Player));
        TSeat seat(voru, StandardCardSet());
        // The player's own bids and cards come back from the record here, not
        // from its commands.
        seat.CheckPeers = false;
        for (std::size_t i = 0; i < d.Heard; ++i) {
            const THeard& h = log[i];
            if (h.LaidAway) {
                seat.NoteOwnMove(
                    TMove::MakeLayAway(d.Player, h.LaidAway->first, h.LaidAway->second));
                continue;
            }
            TGameRecord rec = h.Rec;
            rec.Active = h.Active;
            rec.Dealer = h.Dealer;
            rec.Pool = h.Pool;
            rec.Taker = h.Taker;
            rec.TakerPoints = h.TakerPoints;
            rec.DefenderPoints = h.DefenderPoints;
            rec.Leader = h.Leader;
            rec.Trick = h.Trick;
            rec.Deck = h.Deck;
            if (swap && SameDeck(h.Deck, dealInPlay))
                for (uint16_t& card : rec.Deck)
                    card = card == swap->first    ? swap->second
                           : card == swap->second ? swap->first
                                                  : card;
            voru.HoldForTest(rec, uint16_t(d.Player));
            seat.Hear(h.Action);
        }
        return seat.View();
    }
};

} // namespace

TEST_F(HonestPlayTest, CardsThePlayerCannotSeeChangeNeitherItsViewNorItsMove) {
    ASSERT_TRUE(WaitFor(
        [&] {
            return Players[1]->Games() == 1 && Players[2]->Games() == 1 && Players[3]->Games() == 1;
        },
        30000));
    const TLevel levels[] = {TLevel::Random, TLevel::Easy, TLevel::Normal, TLevel::Strong};
    bool laidAway = false, played = false;
    for (std::size_t n = 0; n < Decisions.size(); ++n) {
        const TDecisionPoint& d = Decisions[n];
        SCOPED_TRACE(testing::Message() << "decision " << n << " of player " << d.Player);
        ASSERT_GT(d.Heard, 0u);
        // The replay is true to the run: unchanged, it gives the view the
        // strategy was given.
        ASSERT_TRUE(Replay(d, std::nullopt) == d.View);
        const auto pairs = HiddenPairs(d);
        for (const auto& swap : pairs) {
            laidAway |= d.Kind == TDecision::LayAway;
            played |= d.Kind == TDecision::Card;
            const TPlayerView other = Replay(d, swap);
            EXPECT_TRUE(other == d.View) << "cards " << swap.first << " and " << swap.second;
            // The moves for the first pair only: the search of the strong
            // level is the costly part of this test.
            if (swap != pairs.front()) continue;
            for (TLevel level : levels) {
                const auto first = MakeStrategy(level, 5);
                const auto second = MakeStrategy(level, 5);
                EXPECT_EQ(Move(*first, d.Kind, d.View), Move(*second, d.Kind, other))
                    << LevelName(level);
            }
        }
    }
    EXPECT_TRUE(laidAway) << "the taker's lay-away was tried with other hidden cards";
    EXPECT_TRUE(played) << "a card play was tried with other hidden cards";
}
