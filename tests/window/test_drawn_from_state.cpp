// A window draws its seat's state, not the steps that led there: the frames
// a window at a server's table received in a whole deal are replayed into a
// window that follows every one, and after each into a window that sees only
// the seating and that one frame (as a window that comes back to its seat).
// Both must show the same table.

#include "OnlineTestSupport.h"
#include "TableText.h"

#include <QJsonDocument>

namespace {

// A window with a seat that takes state frames from the test, not a server.
struct TReplayWindow {
    explicit TReplayWindow(const QTemporaryDir& dir) : Window(OnlineWindow(dir)) {
        TForm1& w = *Window;
        Seat = new TOnlineSeat(w.Sheet, &w);
        w.Online = Seat;
        w.Playing = Seat;
        Seat->OnStep = [&w](TSeatStage stage, bool newDeal) { w.ShowStep(stage, newDeal); };
    }
    ~TReplayWindow() {
        // The window lets go of the seat before it goes.
        Window->Online = nullptr;
        Window->Playing = &Window->FileSeat;
    }
    std::unique_ptr<TForm1> Window;
    TOnlineSeat* Seat = nullptr;
};

} // namespace

TEST(DrawnFromState, AWindowThatSawOneStateShowsWhatOneThatSawEveryStepShows) {
    TTestServer server;
    QTemporaryDir dir;
    CapturedErrors errors;
    auto w = OnlineWindow(dir);
    ASSERT_FALSE(SeatAtNewTable(*w, server.Url).isEmpty());
    std::vector<QJsonObject> frames;
    {
        const auto take = w->Online->Connection->OnState;
        w->Online->Connection->OnState = [&frames, take](const QJsonObject& frame) {
            frames.push_back(frame);
            take(frame);
        };
    }
    AddServerComputers(*w, 2);
    ASSERT_TRUE(PlayWindowUntil(*w, [&] { return w->Sheet.Games() >= 1; }));
    ASSERT_GT(frames.size(), 10u);

    QTemporaryDir replayDir;
    TReplayWindow follower(replayDir);
    for (std::size_t k = 0; k < frames.size(); ++k) {
        follower.Seat->TakeState(frames[k]);
        TReplayWindow jumper(replayDir);
        jumper.Seat->TakeState(frames.front());
        if (k > 0) jumper.Seat->TakeState(frames[k]);
        ASSERT_EQ(TableOf(*jumper.Window), TableOf(*follower.Window))
            << "after frame " << k << " of " << frames.size() << ": "
            << QJsonDocument(frames[k]).toJson(QJsonDocument::Compact).toStdString();
    }
}
