// The window at a server's table as a player reads it: the last trick where
// its players sit, with its winner; the result of a deal held on the table
// while a computer deals the next one.

#include "OnlineTestSupport.h"
#include "TableNotes.h"
#include "Voru01Keys.h"

#include <set>

namespace {

class AtTheTable : public ::testing::Test {
  protected:
    TTestServer Server;
    QTemporaryDir Dir;
    CapturedErrors Errors;
    std::unique_ptr<TForm1> W;

    void SetUp() override {
        W = OnlineWindow(Dir);
        ASSERT_FALSE(SeatAtNewTable(*W, Server.Url).isEmpty());
        ASSERT_NO_FATAL_FAILURE(AddServerComputers(*W, 2));
    }
    void TearDown() override {
        EXPECT_TRUE(Errors.Messages.isEmpty()) << Errors.Messages.join('\n').toStdString();
    }
};

TEST_F(AtTheTable, TheLastTrickLiesWhereItsPlayersSitForEveryLeader) {
    TForm1& w = *W;
    std::set<int> leaders;
    // After this player's OK and before the next trick is finished, the
    // talon places show the newest finished trick of the view.
    auto check = [&] {
        if (w.MCard2->isHidden() || w.OkBtn->isVisible() || !w.Playing->HasDeal()) return;
        const TPlayerView view = w.Playing->View();
        if (view.Tricks.empty()) return;
        const TSeenTrick& trick = view.Tricks.back();
        const int me = w.Playing->Me();
        const int left = NextPlayer(uint16_t(me));
        const int right = NextPlayer(uint16_t(left));
        leaders.insert(trick.Leader);
        EXPECT_TRUE(ShowsFace(w.MCard1, trick.Cards[std::size_t(left)]))
            << "leader " << trick.Leader;
        EXPECT_TRUE(ShowsFace(w.MCard3, trick.Cards[std::size_t(right)]))
            << "leader " << trick.Leader;
        EXPECT_TRUE(ShowsFace(w.MCard2, trick.Cards[std::size_t(me)])) << "leader " << trick.Leader;
        EXPECT_EQ(w.LastTrickLabel->text(),
                  "Won by " +
                      (trick.Winner == me ? QString("you") : w.Playing->NameOf(trick.Winner)));
    };
    ASSERT_TRUE(PlayWindowUntil(w,
                                [&] {
                                    check();
                                    return leaders.size() == 3;
                                }))
        << "leaders seen: " << leaders.size();
}

// Plays until a deal has been scored and the next one, dealt by a computer,
// lies in the window's hand, before this player has made a move in it.
bool PlayUntilAComputerHasDealtAfterAResult(TForm1& w) {
    return PlayWindowUntil(w, [&] {
        return w.Sheet.Games() >= 1 && w.Playing->HasDeal() &&
               w.Playing->Phase() == TDealPhase::Bidding && !VisibleHand(w).empty() &&
               w.Playing->Dealer() != w.Playing->Me() &&
               w.Playing->View().Bids[std::size_t(w.Playing->Me())] == TBid::None;
    });
}

bool HeldOverTheTrick(const TForm1& w) {
    const QLabel* notice = w.Notes->Notice;
    return notice->isVisible() &&
           (notice->text().startsWith("Deal ") || notice->text().startsWith("All passed")) &&
           w.CardsPanel1->geometry().contains(notice->geometry());
}

TEST_F(AtTheTable, TheResultStaysWhileAComputerDealsUntilThisPlayersNextMove) {
    TForm1& w = *W;
    w.Notes->HoldMs = 0;
    ASSERT_TRUE(PlayUntilAComputerHasDealtAfterAResult(w));
    EXPECT_TRUE(HeldOverTheTrick(w)) << w.Notes->Notice->text().toStdString();
    // It stays while the others move, and goes with this player's own move.
    ASSERT_TRUE(WaitFor([&] { return AnswerWindow(w); }));
    EXPECT_TRUE(WaitFor([&] { return w.Notes->Notice->isHidden(); }));
}

TEST_F(AtTheTable, AMoveMadeAtOnceKeepsTheResultForTheHoldingTime) {
    TForm1& w = *W;
    w.Notes->HoldMs = 60000;
    ASSERT_TRUE(PlayUntilAComputerHasDealtAfterAResult(w));
    ASSERT_TRUE(HeldOverTheTrick(w));
    ASSERT_TRUE(WaitFor([&] { return w.Playing->Step() == TStep::Choose; }));
    Click(w.PassBtn);
    EXPECT_TRUE(HeldOverTheTrick(w)) << "the holding time has not passed";
    // A card on the table ends it: the trick needs its places.
    EXPECT_TRUE(PlayWindowUntil(w, [&] { return w.Notes->Notice->isHidden(); }));
    EXPECT_TRUE(w.Playing->Phase() != TDealPhase::Bidding);
}

TEST_F(AtTheTable, ARefusedCardSaysWhatMustBeFollowed) {
    TForm1& w = *W;
    std::set<QString> said;
    ASSERT_TRUE(PlayWindowUntil(
        w,
        [&] {
            if (w.Playing->Step() != TStep::PlayCard) return false;
            const TPlayerView view = w.Playing->View();
            const uint16_t led = view.Led();
            const std::vector<uint16_t> playable = w.Playing->PlayableCards();
            for (TCard* card : VisibleHand(w)) {
                if (std::find(playable.begin(), playable.end(), CodeOf(card)) != playable.end())
                    continue;
                DoubleClick(card);
                const QString expected = ClassOf(led) == ccTrump    ? "You must follow trumps."
                                         : ClassOf(led) == ccSpades ? "You must follow spades."
                                         : ClassOf(led) == ccClubs  ? "You must follow clubs."
                                                                    : "You must follow hearts.";
                EXPECT_EQ(w.Label5->text(), expected);
                EXPECT_TRUE(ShowsFace(card, CodeOf(card)) && card->isVisible())
                    << "still in the hand";
                said.insert(expected);
                break;
            }
            return said.size() >= 2;
        }))
        << "refusals seen: " << said.size();
}

std::vector<uint16_t> HandInOrder(const TForm1& w) {
    std::vector<uint16_t> codes;
    for (TCard* card : VisibleHand(w))
        codes.push_back(CodeOf(card));
    return codes;
}

bool InGameOrder(std::vector<uint16_t> codes) {
    std::vector<uint16_t> sorted = codes;
    SortInGameOrder(sorted);
    return sorted == codes;
}

TEST_F(AtTheTable, TheHandIsSortedAtEveryStepAndTheMarkStaysOnItsCard) {
    TForm1& w = *W;
    ASSERT_TRUE(w.SortHandAction->isChecked()) << "sorted unless turned off";
    bool exchanged = false;
    int steps = 0;
    ASSERT_TRUE(PlayWindowUntil(w, [&] {
        const std::vector<uint16_t> hand = HandInOrder(w);
        EXPECT_TRUE(InGameOrder(hand)) << "step " << steps;
        ++steps;
        // The taker takes a talon card into the hand, in the place of its
        // first card, and marks it; after Play the hand is sorted again
        // and the mark is still on that card.
        if (!exchanged && w.Playing->Step() == TStep::LayAway && w.PlayBtn->isEnabled()) {
            exchanged = true;
            TCard* first = VisibleHand(w).front();
            const uint16_t talonCard = CodeOf(w.MCard3);
            Click(first);
            Click(w.MCard3);
            EXPECT_EQ(CodeOf(first), talonCard);
            w.Keys->MarkCard(first);
            Click(w.PlayBtn);
            if (!WaitFor([&] {
                    return w.Playing->Step() != TStep::LayAway &&
                           w.Playing->Phase() == TDealPhase::Play;
                }))
                return true;
            EXPECT_TRUE(InGameOrder(HandInOrder(w)));
            const TCard* marked = w.Keys->FocusedCard();
            EXPECT_TRUE(marked && CodeOf(marked) == talonCard) << "the mark on the card it was on";
        }
        return exchanged && w.Sheet.Games() >= 1;
    }));
    EXPECT_GT(steps, 24);

    // The setting is kept for the next window.
    w.WindowSettingsFile = Dir.filePath("window.ini");
    w.SortHandAction->setChecked(false);
    auto again = OnlineWindow(Dir, "Bob");
    again->WindowSettingsFile = w.WindowSettingsFile;
    again->LoadWindowSettings();
    EXPECT_FALSE(again->SortHandAction->isChecked());
}

} // namespace
