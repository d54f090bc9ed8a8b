// A window in this process beside two headless players, all three at the
// poll of play (100 ms). The players move inside their own polls, so two
// actions often come between two polls of the window; it must still hold its
// own cards and be offered its commands, deal after deal.

#include "PlayerProgram.h"
#include "WindowTestSupport.h"
#include "game/Seat.h"

#include <QProcess>
#include <QRegularExpression>

namespace {

constexpr int GamesWanted = 5;

struct PlayerRun {
    QProcess Process;
    QString Out, Err;
};

} // namespace

TEST(BesidePlayers, AWindowPlaysFiveScoredDealsWithTwoFastPlayers) {
    GameFolder folder;
    folder.CopyBuiltCardSet();
    CapturedErrors errors;
    auto window = MakeWindow(folder, "Wendy");
    TForm1& w = *window;
    w.Voru1->PollInterval = 100;
    Click(w.SpeedButton1);
    ASSERT_EQ(w.Voru1->MyNumber(), 1);

    PlayerRun players[2];
    for (int i = 0; i < 2; ++i)
        players[i].Process.start(
            PlayerPath(), {"--dir", folder.Path(), "--name", QString("Bot%1").arg(i + 1), "--games",
                           QString::number(GamesWanted), "--seed", QString::number(5 + i)});

    const auto visible = [](QWidget* widget) { return widget->isVisible() && widget->isEnabled(); };
    const auto ended = [&] { return !w.Voru1->Connected(); };
    bool takeNext = true;
    int takes = 0, passes = 0, mostCards = 0;
    while (!ended()) {
        const bool ready = WaitFor(
            [&] {
                return ended() || visible(w.DialBtn) || visible(w.TakeBtn) || visible(w.PlayBtn) ||
                       w.OkBtn->isVisible() ||
                       (w.Label5->text() == "Your turn" && w.RokaCards->OnCardDblClick());
            },
            20000);
        ASSERT_TRUE(ready) << "the window is stuck at \"" << w.Label5->text().toStdString()
                           << "\" with " << VisibleHand(w).size() << " cards";
        mostCards = std::max(mostCards, w.RokaCards->Cards.Count());
        ASSERT_LE(w.RokaCards->Cards.Count(), HandCards) << "never more than eight hand cards";
        if (ended()) break;
        if (visible(w.DialBtn)) {
            Click(w.DialBtn);
        } else if (visible(w.TakeBtn)) {
            Click(takeNext ? w.TakeBtn : w.PassBtn);
            ++(takeNext ? takes : passes);
            takeNext = !takeNext;
        } else if (visible(w.PlayBtn)) {
            Click(w.PlayBtn);
        } else if (w.OkBtn->isVisible()) {
            Click(w.OkBtn);
        } else {
            const std::vector<uint16_t> playable = PlayableInHand(w);
            ASSERT_FALSE(playable.empty());
            DoubleClickInHand(w, playable.front());
        }
    }
    // The players leave at the deal after their last game.
    EXPECT_TRUE(w.Label5->text().endsWith("has left the game")) << w.Label5->text().toStdString();
    EXPECT_EQ(mostCards, HandCards);
    EXPECT_GT(takes, 0);
    EXPECT_GT(passes, 0);
    EXPECT_EQ(w.Sheet.Games(), GamesWanted);

    const QRegularExpression summary("scores=(-?\\d+),(-?\\d+),(-?\\d+) violations=0");
    for (PlayerRun& run : players) {
        // The event loop of the waits above may have seen it end already.
        const bool finished =
            run.Process.state() == QProcess::NotRunning || run.Process.waitForFinished(30000);
        if (!finished) run.Process.kill();
        run.Process.waitForFinished();
        const QString out = QString::fromLocal8Bit(run.Process.readAllStandardOutput());
        const QString err = QString::fromLocal8Bit(run.Process.readAllStandardError());
        EXPECT_TRUE(finished) << out.toStdString() << err.toStdString();
        EXPECT_EQ(run.Process.exitCode(), 0) << err.toStdString();
        const auto m = summary.match(out);
        ASSERT_TRUE(m.hasMatch()) << out.toStdString() << err.toStdString();
        for (int p = 1; p <= 3; ++p)
            EXPECT_EQ(m.captured(p).toInt(), w.Sheet.Total(p)) << "the sheets agree, player " << p;
    }
    EXPECT_TRUE(errors.Messages.isEmpty()) << errors.Messages.join('\n').toStdString();
}
