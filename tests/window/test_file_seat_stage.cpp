// The file seat tells its stage from where its flow and deal stand, not from
// the action that announced it: three windows play a deal that all pass, a
// deal played out and scored, and a leave, and in every copy at every action
// the seat's stage is the one the action announces.

#include "WindowTestSupport.h"

#include <set>

namespace {

class FileSeatStage : public TThreeWindows {
  protected:
    // The stages each window saw announced, and every disagreement.
    std::array<std::set<TSeatStage>, 4> Seen;
    QStringList Mismatches;

    void BeforeJoin(int p) override {
        TForm1& w = P(p);
        const auto shown = w.Voru1->OnAction;
        w.Voru1->OnAction = [this, p, &w, shown](QObject* sender, TAction action) {
            shown(sender, action);
            // A stopped game shows nothing more; its stage is no question.
            if (w.Seat.Stopped()) return;
            const TSeatStage announced = StageOfAction(action);
            Seen[std::size_t(p)].insert(announced);
            const TSeatStage stage = w.FileSeat.Stage();
            if (stage != announced)
                Mismatches << QString("player %1: action %2 announces stage %3, the seat is at %4")
                                  .arg(p)
                                  .arg(int(action))
                                  .arg(int(announced))
                                  .arg(int(stage));
            if (w.FileSeat.SeatState().Stage != stage)
                Mismatches << QString("player %1: the seat's state has another stage").arg(p);
        };
    }

    // Makes the move due in window p, if any: in the first deal everyone
    // passes; from then on the first chooser takes.
    bool Answer(int p) {
        TForm1& w = P(p);
        const auto ready = [](QToolButton* b) { return b->isVisible() && b->isEnabled(); };
        if (w.OkBtn->isVisible()) return Click(w.OkBtn), true;
        if (ready(w.DialBtn)) return Click(w.DialBtn), true;
        if (ready(w.TakeBtn)) {
            Click(w.Voru1->Pool() == 0 ? w.PassBtn : w.TakeBtn);
            return true;
        }
        if (ready(w.PlayBtn)) return Click(w.PlayBtn), true;
        if (w.Seat.Step() != TStep::PlayCard || !w.RokaCards->OnCardDblClick()) return false;
        const std::vector<uint16_t> playable = PlayableInHand(w);
        if (playable.empty()) return false;
        DoubleClickInHand(w, playable.front());
        return true;
    }
};

TEST_F(FileSeatStage, IsTheStageEachActionAnnouncesThroughAPassedDealAScoredDealAndALeave) {
    ASSERT_TRUE(WaitFor(
        [&] {
            if (P(1).Sheet.Games() >= 1 && P(2).Sheet.Games() >= 1 && P(3).Sheet.Games() >= 1)
                return true;
            for (int p = 1; p <= 3; ++p)
                Answer(p);
            return false;
        },
        60000))
        << Mismatches.join('\n').toStdString();
    W[3].reset();
    ASSERT_TRUE(
        WaitFor([&] { return P(1).SpeedButton1->isEnabled() && P(2).SpeedButton1->isEnabled(); }));

    EXPECT_TRUE(Mismatches.isEmpty()) << Mismatches.join('\n').toStdString();
    // Every stage a file game announces came by at least once.
    const std::set<TSeatStage> all = {TSeatStage::Joined,    TSeatStage::NewDeal, TSeatStage::Dealt,
                                      TSeatStage::Choosing,  TSeatStage::Taken,   TSeatStage::Turn,
                                      TSeatStage::TrickDone, TSeatStage::Left};
    for (int p = 1; p <= 2; ++p)
        for (TSeatStage stage : all)
            EXPECT_TRUE(Seen[std::size_t(p)].count(stage))
                << "player " << p << " never heard stage " << int(stage);
    // Left alone, the seat has no game to show.
    for (int p = 1; p <= 2; ++p)
        EXPECT_EQ(P(p).FileSeat.Stage(), TSeatStage::None) << "player " << p;
}

} // namespace
