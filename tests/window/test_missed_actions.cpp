// Actions are not queued, so a window can miss some. A deal is played by a
// window beside two headless players in this process, and every action the
// window heard is recorded with the record as it stood. Then the actions are
// replayed into two fresh windows: one hears them all, the other misses some
// (each single action of the deal in turn, and every second one). After every
// action that both heard, the two must show the same table.

#include "TableText.h"
#include "WindowTestSupport.h"
#include "ai/RandomStrategy.h"
#include "player/HeadlessPlayer.h"

namespace {

struct THeardAction {
    TAction Action;
    TGameRecord Rec;
    uint16_t MyNumber, Active, Dealer, Pool, Taker, TakerPoints, DefenderPoints, Leader;
    TArray<TPlayerName, 1, 3> Names;
    TArray<uint16_t, 1, DeckCards> Deck;
    TArray<uint16_t, 0, 3> Trick;

    explicit THeardAction(const TVoru& v, TAction a)
        : Action(a), Rec(v.Record()), MyNumber(v.MyNumber()), Active(v.Active()),
          Dealer(v.Dealer()), Pool(v.Pool()), Taker(v.Taker()), TakerPoints(v.TakerPoints()),
          DefenderPoints(v.DefenderPoints()), Leader(v.Leader()), Names(v.Names()), Deck(v.Deck()),
          Trick(v.Trick()) {}

    // Raises the action in a window, its game component holding this record.
    void RaiseIn(TForm1& w) const {
        TVoru& v = *w.Voru1;
        TGameRecord rec = Rec;
        rec.Active = Active;
        rec.Dealer = Dealer;
        rec.Pool = Pool;
        rec.Taker = Taker;
        rec.TakerPoints = TakerPoints;
        rec.DefenderPoints = DefenderPoints;
        rec.Leader = Leader;
        rec.Names = Names;
        rec.Deck = Deck;
        rec.Trick = Trick;
        v.HoldForTest(rec, MyNumber);
        w.Voru1Action(&v, Action);
    }
};

// One scored deal (and any deals passed before it) as the window heard it.
std::vector<THeardAction> RecordADeal() {
    GameFolder folder;
    folder.CopyBuiltCardSet();
    std::vector<THeardAction> heard;
    auto window = MakeWindow(folder, "Wendy");
    TForm1& w = *window;
    auto handler = w.Voru1->OnAction;
    w.Voru1->OnAction = [&heard, &w, handler](QObject* sender, TAction action) {
        heard.emplace_back(*w.Voru1, action);
        handler(sender, action);
    };
    Click(w.SpeedButton1);

    std::unique_ptr<THeadlessPlayer> players[2];
    const std::vector<uint16_t> cardSet = StandardCardSet();
    for (int i = 0; i < 2; ++i) {
        auto voru = std::make_unique<TVoru>();
        voru->GameDir = folder.Path();
        voru->PollInterval = 3;
        players[i] = std::make_unique<THeadlessPlayer>(std::move(voru),
                                                       std::make_unique<TRandomStrategy>(7 + i),
                                                       cardSet, TShuffleGenerator(3 + i), 0);
        players[i]->Join(QString("Bot%1").arg(i + 1));
    }
    const auto usable = [](QWidget* b) { return b->isVisible() && b->isEnabled(); };
    while (w.Sheet.Games() < 1) {
        const bool ready = WaitFor([&] {
            return usable(w.DialBtn) || usable(w.TakeBtn) || usable(w.PlayBtn) ||
                   w.OkBtn->isVisible() || w.RokaCards->OnCardDblClick();
        });
        EXPECT_TRUE(ready) << w.Label5->text().toStdString();
        if (!ready) break;
        if (usable(w.DialBtn)) {
            Click(w.DialBtn);
        } else if (usable(w.TakeBtn)) {
            Click(w.TakeBtn);
        } else if (usable(w.PlayBtn)) {
            Click(w.PlayBtn);
        } else if (w.OkBtn->isVisible()) {
            Click(w.OkBtn);
        } else {
            DoubleClickInHand(w, PlayableInHand(w).front());
        }
    }
    w.Voru1->OnAction = handler;
    return heard;
}

// Which actions of the recording a window misses.
struct TMissCase {
    std::string Name;
    std::function<bool(int index, int firstOfDeal)> Missed;
};

} // namespace

TEST(MissedActions, AWindowThatMissesActionsShowsWhatAWindowThatHeardThemShows) {
    const std::vector<THeardAction> heard = RecordADeal();
    ASSERT_FALSE(HasFailure());
    int firstOfDeal = 0;
    while (firstOfDeal < int(heard.size()) && heard[firstOfDeal].Action != actNewDeal)
        ++firstOfDeal;
    ASSERT_LT(firstOfDeal, int(heard.size()));
    const int count = int(heard.size());

    std::vector<TMissCase> cases;
    for (int k = firstOfDeal; k < count; ++k)
        cases.push_back({"action " + std::to_string(k), [k](int i, int) { return i == k; }});
    cases.push_back({"every second action",
                     [](int i, int first) { return i >= first && (i - first) % 2 == 1; }});
    cases.push_back({"every second action, from the first",
                     [](int i, int first) { return i >= first && (i - first) % 2 == 0; }});

    for (const TMissCase& c : cases) {
        auto all = std::make_unique<TForm1>(nullptr, BuiltCardSetFile().section('/', 0, -2));
        auto some = std::make_unique<TForm1>(nullptr, BuiltCardSetFile().section('/', 0, -2));
        // These windows replay another window's game: their own moves come
        // from the record, as no peer's may.
        all->Seat.CheckPeers = false;
        some->Seat.CheckPeers = false;
        for (int i = 0; i < count; ++i) {
            heard[i].RaiseIn(*all);
            // A trick's end is never missed: the next trick waits for this
            // copy's own OK.
            if (c.Missed(i, firstOfDeal) && heard[i].Action != actTrickDone) continue;
            heard[i].RaiseIn(*some);
            ASSERT_EQ(TableOf(*some), TableOf(*all))
                << c.Name << ", after action " << i << " (" << int(heard[i].Action) << ")";
        }
    }
}
