// The window at a server's table as a player reads it: the last trick where
// its players sit, with its winner; the result of a deal held on the table
// while a computer deals the next one.

#include "OnlineTestSupport.h"
#include "window/TableNotes.h"
#include "window/Voru01Keys.h"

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
        if (leaders.empty()) SaveShot(w, "window-last-trick");
        leaders.insert(trick.Leader);
        EXPECT_TRUE(ShowsFace(w.MCard1, trick.Cards[std::size_t(left)]))
            << "leader " << trick.Leader;
        EXPECT_TRUE(ShowsFace(w.MCard3, trick.Cards[std::size_t(right)]))
            << "leader " << trick.Leader;
        EXPECT_TRUE(ShowsFace(w.MCard2, trick.Cards[std::size_t(me)])) << "leader " << trick.Leader;
        EXPECT_TRUE(w.LastTrickLabel->isVisible());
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
    SaveShot(w, "window-held-result");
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

// Closing asks while a game runs, at a server's table and in the file game;
// the answer No keeps the window open and in the game.
TEST_F(AtTheTable, ClosingWhileAGameRunsAsksFirst) {
    TForm1& w = *W;
    int asked = 0;
    bool answer = false;
    w.LeaveQuery = [&] {
        ++asked;
        return answer;
    };
    EXPECT_FALSE(w.close());
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(w.GameRuns());
    answer = true;
    EXPECT_TRUE(w.close());
    EXPECT_EQ(asked, 2);
    EXPECT_FALSE(w.isVisible());
}

TEST(Slips, TheFileGameAsksOnCloseOnlyWhileJoinedAndKeepsTheNameItCan) {
    GameFolder folder;
    folder.CopyBuiltCardSet();
    CapturedErrors errors;
    auto w = MakeWindow(folder, QString::fromUtf8("Zo\u00eb \U0001F600 \u010cech"));
    int asked = 0;
    w->LeaveQuery = [&] { return ++asked, false; };
    QStringList notes;
    w->NameNote = [&](const QString& note) { notes << note; };
    w->hide();
    w->show();
    EXPECT_TRUE(w->close()) << "no game runs yet: no question";
    EXPECT_EQ(asked, 0);
    w->show();
    Click(w->SpeedButton1);
    ASSERT_EQ(w->Voru1->MyNumber(), 1);
    // The emoji and the letter outside Latin-1 go; the accent stays.
    EXPECT_TRUE(WaitFor([&] {
        return TForm1::NameShown(w->Label3) == QString::fromUtf8("Zo\u00eb ech");
    })) << TForm1::NameShown(w->Label3).toStdString();
    EXPECT_EQ(notes.size(), 1);
    EXPECT_TRUE(notes.value(0).contains(QString::fromUtf8("\"Zo\u00eb ech\"")))
        << notes.value(0).toStdString();
    EXPECT_FALSE(w->close());
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(w->isVisible());
    // The next window offers the name this one was given.
    auto next = std::make_unique<TForm1>(nullptr, folder.Path());
    next->WindowSettingsFile = w->WindowSettingsFile;
    QString offered;
    next->NameQuery = [&](QString& name) {
        offered = name;
        return false;
    };
    Click(next->SpeedButton1);
    EXPECT_EQ(offered, QString::fromUtf8("Zo\u00eb \U0001F600 \u010cech"));
    EXPECT_TRUE(errors.Messages.isEmpty()) << errors.Messages.join('\n').toStdString();
}

// Online the name goes as typed: accents and emoji come back from the
// server as they were.
TEST_F(AtTheTable, ANameOnlineKeepsItsAccents) {
    TForm1& w = *W;
    EXPECT_EQ(w.Playing->NameOf(w.Playing->Me()), "Ann");
    QTemporaryDir dir;
    auto other = OnlineWindow(dir, QString::fromUtf8("J\u00f6rg \u010cech"));
    other->PlayOnline({Server.Url, QString()});
    ASSERT_TRUE(WaitFor([&] { return other->Online && other->Online->Me() != 0; }, 10000));
    EXPECT_EQ(TForm1::NameShown(other->Label3), QString::fromUtf8("J\u00f6rg \u010cech"));
}

} // namespace
