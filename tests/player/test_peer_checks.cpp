// Every copy checks each step its peers write against the deal model. Two
// honest headless players share a game with a third copy that plays honestly
// until, at one point, it writes the record as no honest copy could. The
// honest copies stop that game with a message that names the player whose
// move it was, score nothing of that deal, and a new game then plays.

#include "ErrorCapture.h"
#include "PlayerProgram.h"
#include "TestSupport.h"
#include "player/HeadlessPlayer.h"

#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

namespace {

// The cheating copy's seat number: it joins last, chooses and leads first in
// the first deal, and deals the second.
constexpr int Cheater = 3;

struct TCheat {
    std::string Name;
    // Whether the cheat is due now, at an action the cheating copy heard.
    std::function<bool(const TSeat& seat, TAction action)> Due;
    // Changes the record the cheating copy read under the lock, and returns
    // the action it posts with it.
    std::function<TAction(TGameRecord& rec, const TSeat& seat)> Write;
    // The player named as the one whose move it was; 0: none is named.
    int Mover;
    // Deals scored before the cheat.
    int DealsBefore;
};

bool MyLead(const TSeat& seat, TAction action) {
    return action == actTurn && seat.Step() == TStep::PlayCard && seat.Table() == TTrickCards{};
}

bool MyLeadAfterTricks(const TSeat& seat, TAction action) {
    return MyLead(seat, action) && seat.Model()->Tricks().size() >= 1;
}

// The third card of a trick is the cheating copy's.
bool MyThirdCard(const TSeat& seat, TAction action) {
    if (action != actTurn || seat.Step() != TStep::PlayCard) return false;
    const TTrickCards table = seat.Table();
    return std::count(table.begin() + 1, table.end(), 0) == 1;
}

bool MyDial(const TSeat& seat, TAction) {
    return seat.Step() == TStep::Dial && seat.Sheet.Games() >= 1;
}

uint16_t CardOf(const TSeat& seat, int player) {
    return seat.Model()->Hand(player).front();
}

const TCheat Cheats[] = {
    {"a card for another seat", MyLead,
     [](TGameRecord& rec, const TSeat& seat) {
         rec.Trick[1] = CardOf(seat, 1);
         rec.Active = 2;
         return actTurn;
     },
     Cheater, 0},
    {"a card from another hand", MyLead,
     [](TGameRecord& rec, const TSeat& seat) {
         rec.Trick[Cheater] = CardOf(seat, 1);
         rec.Active = 1;
         return actTurn;
     },
     Cheater, 0},
    {"a card already played", MyLeadAfterTricks,
     [](TGameRecord& rec, const TSeat& seat) {
         rec.Trick[Cheater] = seat.Model()->Tricks().front().Cards[1];
         rec.Active = 1;
         return actTurn;
     },
     Cheater, 0},
    {"a deck of 26 equal cards", MyDial,
     [](TGameRecord& rec, const TSeat&) {
         for (uint16_t& code : rec.Deck)
             code = 1;
         return actDealt;
     },
     Cheater, 1},
    {"a deck of codes outside the card set", MyDial,
     [](TGameRecord& rec, const TSeat&) {
         for (int i = 1; i <= DeckCards; ++i)
             rec.Deck[i] = uint16_t(i);
         return actDealt;
     },
     Cheater, 1},
    {"a trick closed after one card", MyLead,
     [](TGameRecord& rec, const TSeat& seat) {
         rec.Trick[Cheater] = CardOf(seat, Cheater);
         rec.Trick[0] = PointsOf(rec.Trick[Cheater]);
         rec.Active = rec.Leader = Cheater;
         rec.Confirms = 0;
         return actTrickDone;
     },
     1, 0},
    {"a new deal in the middle of play", MyLeadAfterTricks,
     [](TGameRecord& rec, const TSeat&) {
         TShuffleGenerator gen(99);
         const TDeck deck = ShuffledDeck(gen);
         for (int i = 1; i <= DeckCards; ++i)
             rec.Deck[i] = deck[std::size_t(i - 1)];
         return actDealt;
     },
     Cheater, 0},
    {"confirmations counted for the others", MyThirdCard,
     [](TGameRecord& rec, const TSeat& seat) {
         // The trick closed as the rules close it, but with two OKs counted.
         const uint16_t card = seat.PlayableCards().front();
         rec.Trick[Cheater] = card;
         const TTrickCards cards{0, rec.Trick[1], rec.Trick[2], rec.Trick[3]};
         const TTrickSettlement s =
             SettleTrick(cards, rec.Leader, rec.Taker, rec.Pool, rec.Solo != 0);
         rec.TakerPoints = uint16_t(rec.TakerPoints + s.TakerGain);
         rec.DefenderPoints = uint16_t(rec.DefenderPoints + s.DefenderGain);
         if (s.PoolUsed) rec.Pool -= 1;
         if (s.TakerTrick) rec.TakerTrick = 1;
         if (s.DefenderTrick) rec.DefenderTrick = 1;
         rec.Trick[0] = s.Points;
         rec.Active = rec.Leader = uint16_t(s.Winner);
         rec.Confirms = 2;
         return actTrickDone;
     },
     0, 0},
    {"points set to 65000", MyLead,
     [](TGameRecord& rec, const TSeat&) {
         rec.TakerPoints = 65000;
         return actTurn;
     },
     Cheater, 0},
};

// A copy that plays honestly through its own seat until its cheat is due.
class TCheatingCopy {
  public:
    TCheatingCopy(const QString& dir, const TCheat& cheat) : Cheat(cheat) {
        Voru.GameDir = dir;
        Voru.PollInterval = 2;
        Voru.WaitPause = 2;
        Voru.OnAction = [this](QObject*, TAction action) { Heard(action); };
    }
    TVoru Voru;
    TSeat Seat{Voru, StandardCardSet()};
    bool Cheated = false;

  private:
    void Heard(TAction action) {
        Seat.Hear(action);
        if (Cheated || Seat.Stopped() || action == actLeft) return;
        if (Cheat.Due(Seat, action)) {
            Cheated = true;
            TVoru::TRecordUpdate update(Voru);
            Voru.ReadRecord();
            TGameRecord rec = Voru.Record();
            const TAction posted = Cheat.Write(rec, Seat);
            Voru.HoldForTest(rec, Voru.MyNumber());
            Voru.SetActions(posted);
            Voru.WriteRecord();
            return;
        }
        switch (Seat.Step()) {
        case TStep::Dial:
            Seat.Dial(Gen);
            break;
        case TStep::Choose:
            Seat.Bid(TBid::Take);
            break;
        case TStep::LayAway: {
            const std::vector<uint16_t> talon = Seat.Talon();
            Seat.LayAway(talon[0], talon[1]);
            break;
        }
        case TStep::PlayCard:
            Seat.Play(Seat.PlayableCards().front());
            break;
        case TStep::Confirm:
            Seat.Confirm();
            break;
        case TStep::None:
            break;
        }
    }
    const TCheat& Cheat;
    TShuffleGenerator Gen{5};
};

class PeerChecks : public ::testing::TestWithParam<TCheat> {
  protected:
    QTemporaryDir Dir;

    void SetUp() override {
        QFile ini(Dir.filePath("Voru.Ini"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write(CardSetText);
    }

    std::unique_ptr<THeadlessPlayer> Honest(int p, int games) {
        auto voru = std::make_unique<TVoru>();
        voru->GameDir = Dir.path();
        voru->PollInterval = 2;
        voru->WaitPause = 2;
        return std::make_unique<THeadlessPlayer>(std::move(voru),
                                                 MakeStrategy(TLevel::Normal, uint64_t(p)),
                                                 StandardCardSet(), TShuffleGenerator(p), games);
    }
};

} // namespace

TEST_P(PeerChecks, HonestCopiesStopTheGameNameTheMoverScoreNothingAndANewGamePlays) {
    const TCheat& cheat = GetParam();
    TCapturedErrors errors;
    std::unique_ptr<THeadlessPlayer> honest[3];
    int exitCodes[3] = {-1, -1, -1};
    for (int p = 1; p <= 2; ++p) {
        honest[p] = Honest(p, 0);
        honest[p]->OnDone = [&exitCodes, p](int code) { exitCodes[p] = code; };
        honest[p]->Join(QString("Honest%1").arg(p));
    }
    TCheatingCopy cheater(Dir.path(), cheat);
    cheater.Voru.Join("Cheater");
    ASSERT_EQ(cheater.Voru.MyNumber(), Cheater);

    ASSERT_TRUE(WaitFor([&] { return exitCodes[1] >= 0 && exitCodes[2] >= 0; }, 20000))
        << "the honest copies played on after " << cheat.Name;
    EXPECT_TRUE(cheater.Cheated);
    // Each honest copy either found the step itself, or heard the leave of
    // the copy that found it; at least one said why, naming the mover.
    QStringList stops;
    for (const QString& m : errors.Messages)
        if (m.startsWith("The game is stopped:")) stops << m;
    ASSERT_FALSE(stops.isEmpty()) << errors.Messages.join("\n").toStdString();
    const QString named = cheat.Mover == Cheater ? "at Cheater's move"
                          : cheat.Mover == 0     ? "stopped: the game file"
                                                 : QString("at Honest%1's move").arg(cheat.Mover);
    EXPECT_TRUE(stops.front().contains(named)) << stops.front().toStdString();
    for (int p = 1; p <= 2; ++p) {
        EXPECT_EQ(honest[p]->Games(), cheat.DealsBefore) << "a deal of the stopped game was scored";
        EXPECT_EQ(honest[p]->Sheet().Games(), cheat.DealsBefore);
    }
    honest[1].reset();
    honest[2].reset();

    // The stopped game is over: three new players play a new one.
    std::unique_ptr<THeadlessPlayer> next[4];
    for (int p = 1; p <= 3; ++p) {
        next[p] = Honest(10 + p, 1);
        next[p]->Join(QString("New%1").arg(p));
    }
    ASSERT_TRUE(WaitFor(
        [&] { return next[1]->Games() == 1 && next[2]->Games() == 1 && next[3]->Games() == 1; },
        20000));
}

INSTANTIATE_TEST_SUITE_P(Writes, PeerChecks, ::testing::ValuesIn(Cheats),
                         [](const ::testing::TestParamInfo<TCheat>& info) {
                             std::string name;
                             for (char c : info.param.Name)
                                 if (std::isalnum(static_cast<unsigned char>(c))) name += c;
                             return name;
                         });
