// The call of a player's turn: a window that is not in front asks the
// desktop for attention when the game comes to wait for its player, once a
// wait, with the chime if its player turned the sound on; a window in front
// is left alone. In the file game and at a game server alike; and at a
// table with a move clock, the window says what the clock made a computer do.

#include "OnlineTestSupport.h"
#include "window/ClockNote.h"
#include "window/TurnCall.h"

#include <QAction>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QSettings>
#include <QWebSocket>
#include <QtEndian>

namespace {

// What one window's call did.
struct TCallsSeen {
    QList<QWidget*> Alerts;
    QList<QByteArray> Chimes;
};

void Record(TForm1& w, TCallsSeen& seen) {
    w.TurnCall->Alert = [&seen](QWidget* window) { seen.Alerts << window; };
    w.TurnCall->Chime = [&seen](const QByteArray& wav) { seen.Chimes << wav; };
}

// A window of another program, in front of the game's windows.
struct TFrontWindow {
    QWidget Widget;
    TFrontWindow() {
        Widget.setWindowTitle("another program");
        Widget.resize(200, 100);
        Widget.show();
        BringForward(Widget);
    }
    static void BringForward(QWidget& widget) {
        widget.activateWindow();
        EXPECT_TRUE(WaitFor([&] { return widget.isActiveWindow(); }, 5000));
    }
};

class TurnCallFile : public TThreeWindows {
  protected:
    std::array<TCallsSeen, 4> Seen;
    std::unique_ptr<TFrontWindow> Front;
    void BeforeJoin(int p) override {
        Record(P(p), Seen[std::size_t(p)]);
        // The first player's sound is on; it is kept in the window's settings.
        if (p == 1) {
            EXPECT_FALSE(P(1).TurnCall->SoundOn()) << "the sound is off unless turned on";
            P(1).TurnCall->SoundAction->setChecked(true);
            EXPECT_TRUE(QSettings(P(1).WindowSettingsFile, QSettings::IniFormat)
                            .value("turn/sound")
                            .toBool());
        }
        // Another program is in front when the game begins.
        if (p == 3) Front = std::make_unique<TFrontWindow>();
    }
    // Every call so far went to its own window, with the chime where it is on.
    void ExpectCallsOwnWindows() {
        for (int p = 1; p <= 3; ++p) {
            const TCallsSeen& seen = Seen[std::size_t(p)];
            for (QWidget* called : seen.Alerts)
                EXPECT_EQ(called, P(p).window());
            EXPECT_EQ(seen.Chimes.size(), p == 1 ? seen.Alerts.size() : 0) << "player " << p;
            for (const QByteArray& wav : seen.Chimes)
                EXPECT_EQ(wav, TTurnCall::ChimeWav());
        }
    }
};

} // namespace

TEST_F(TurnCallFile, OnlyTheWindowBehindWhosePlayerIsWaitedForIsCalledOnceAWait) {
    ASSERT_TRUE(WaitFor([&] { return All([](TForm1& w) { return !w.DialBtn->isHidden(); }); }));
    const int dealer = P(1).Voru1->Dealer();
    ASSERT_GE(dealer, 1);
    ASSERT_TRUE(WaitFor([&] { return Seen[std::size_t(dealer)].Alerts.size() == 1; }, 5000));

    const int chooser = NextPlayer(uint16_t(dealer));
    const int second = NextPlayer(uint16_t(chooser));
    // The first chooser's window is in front when its wait begins; the
    // second chooser's is not.
    TFrontWindow::BringForward(P(chooser));
    Click(P(dealer).DialBtn);
    ASSERT_TRUE(WaitFor([&] { return P(chooser).TakeBtn->isEnabled(); }));
    ASSERT_TRUE(TicksPass(P(chooser), 5));
    EXPECT_TRUE(Seen[std::size_t(chooser)].Alerts.isEmpty()) << "its window was in front";
    Click(P(chooser).PassBtn);
    ASSERT_TRUE(WaitFor([&] { return Seen[std::size_t(second)].Alerts.size() == 1; }, 5000));
    // Ticks that bring nothing new call nothing more.
    ASSERT_TRUE(TicksPass(P(second), 10));
    EXPECT_EQ(Seen[std::size_t(second)].Alerts.size(), 1);
    EXPECT_EQ(Seen[std::size_t(dealer)].Alerts.size(), 1) << "the dealer has no move now";

    // The dealer chooses last: a new wait, a new call.
    Click(P(second).PassBtn);
    ASSERT_TRUE(WaitFor([&] { return P(dealer).TakeBtn->isEnabled(); }));
    ASSERT_TRUE(WaitFor([&] { return Seen[std::size_t(dealer)].Alerts.size() == 2; }, 5000));
    EXPECT_EQ(Seen[std::size_t(chooser)].Alerts.size(), 0);
    ExpectCallsOwnWindows();
}

TEST(TurnCall, EachWaitIsCalledOnceHoweverOftenItIsDrawn) {
    using enum TStep;
    const struct {
        const char* what;
        std::vector<TStep> drawn;
        int calls;
    } cases[] = {
        {"nothing asked", {None, None}, 0},
        {"one wait", {Dial}, 1},
        {"one wait drawn again and again", {PlayCard, PlayCard, PlayCard}, 1},
        {"two waits with another's move between", {PlayCard, None, PlayCard}, 2},
        {"one wait after another", {Confirm, PlayCard, Confirm}, 3},
        {"a wait, then the game waits for others", {Choose, None, None}, 1},
    };
    QWidget behind; // never shown: never in front
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TTurnCall call(nullptr, [&behind] { return &behind; });
        TCallsSeen seen;
        call.Alert = [&seen](QWidget* window) { seen.Alerts << window; };
        for (TStep step : c.drawn)
            call.Update(step);
        EXPECT_EQ(call.Calls(), c.calls);
        EXPECT_EQ(seen.Alerts.size(), c.calls);
        for (QWidget* called : seen.Alerts)
            EXPECT_EQ(called, &behind);
    }
}

TEST(TurnCall, TheChimeIsAShortCleanWavFile) {
    const QByteArray wav = TTurnCall::ChimeWav();
    auto u16 = [&](int at) { return qFromLittleEndian<quint16>(wav.constData() + at); };
    auto u32 = [&](int at) { return qFromLittleEndian<quint32>(wav.constData() + at); };
    ASSERT_GE(wav.size(), 44);
    EXPECT_EQ(wav.left(4), "RIFF");
    EXPECT_EQ(u32(4), quint32(wav.size() - 8));
    EXPECT_EQ(wav.mid(8, 8), "WAVEfmt ");
    EXPECT_EQ(u16(20), 1) << "PCM";
    EXPECT_EQ(u16(22), 1) << "mono";
    const quint32 rate = u32(24);
    EXPECT_EQ(u32(28), rate * 2);
    EXPECT_EQ(u16(34), 16);
    EXPECT_EQ(wav.mid(36, 4), "data");
    ASSERT_EQ(u32(40), quint32(wav.size() - 44));
    const int samples = (wav.size() - 44) / 2;
    const double seconds = double(samples) / rate;
    EXPECT_GT(seconds, 0.1);
    EXPECT_LT(seconds, 0.6) << "a short sound";
    int peak = 0;
    for (int i = 0; i < samples; ++i)
        peak = std::max(peak, std::abs(int(qint16(u16(44 + 2 * i)))));
    EXPECT_GT(peak, 32767 / 10) << "it can be heard";
    EXPECT_LT(peak, 32767 * 6 / 10) << "and is not loud";
    EXPECT_LT(std::abs(int(qint16(u16(44)))), 100) << "it begins without a click";
}

TEST(TurnCallOnline, AWindowBehindIsCalledAtEachOfItsMovesAtAServer) {
    TTestServer server;
    QTemporaryDir dir;
    CapturedErrors errors;
    auto w = OnlineWindow(dir);
    TCallsSeen seen;
    Record(*w, seen);
    ASSERT_FALSE(SeatAtNewTable(*w, server.Url).isEmpty());
    AddServerComputers(*w, 2);
    TFrontWindow front;
    // Each move the window makes is a wait that ends; the next is a new one.
    int moves = 0;
    ASSERT_TRUE(WaitFor(
        [&] {
            if (seen.Alerts.size() >= 3) return true;
            if (seen.Alerts.size() > moves && AnswerWindow(*w)) ++moves;
            return false;
        },
        60000));
    for (QWidget* called : seen.Alerts)
        EXPECT_EQ(called, w->window());
    EXPECT_TRUE(seen.Chimes.isEmpty()) << "the sound is off by default";
    // In front, the window's moves call nothing.
    TFrontWindow::BringForward(*w);
    const qsizetype before = seen.Alerts.size();
    ASSERT_TRUE(PlayWindowUntil(*w, [&] { return w->Sheet.Games() >= 1; }));
    EXPECT_EQ(seen.Alerts.size(), before);
    EXPECT_TRUE(errors.Messages.isEmpty()) << errors.Messages.join('\n').toStdString();
}

TEST(ClockNote, SaysWhoseTimeRanOutAndWhatTheComputerDid) {
    const struct {
        int Seat;
        int Me;
        QString Name;
        QString Request;
        QString Text;
    } cases[] = {
        {1, 1, "Ann", "play", "Your time ran out: a computer played a card for you."},
        {2, 1, "Bert", "bid", "The time of Bert ran out: a computer bid for them."},
        {3, 1, "  ", "layAway",
         "The time of Player 3 ran out: a computer laid two cards away "
         "for them."},
        {2, 2, "Bert", "ok", "Your time ran out: a computer pressed OK for you."},
        {1, 2, "Ann", "deal", "The time of Ann ran out: a computer dealt for them."},
        {1, 2, "Ann", "dance", "The time of Ann ran out: a computer moved for them."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TClockNote::Text(c.Seat, c.Me, c.Name, c.Request), c.Text);
}

TEST(TurnCallOnline, AWindowBehindIsCalledAndSaysWhatTheTablesClockDidForIt) {
    TTestServer server;
    // The window makes tables without a clock: this one is made by the
    // protocol itself.
    QWebSocket maker;
    QString code;
    QObject::connect(&maker, &QWebSocket::textMessageReceived, [&](const QString& text) {
        const QJsonObject frame = QJsonDocument::fromJson(text.toUtf8()).object();
        if (frame["type"] == "welcome")
            maker.sendTextMessage(R"({"type":"newTable","moveClockMs":300})");
        else if (frame["type"] == "tableCreated")
            code = frame["code"].toString();
    });
    QObject::connect(&maker, &QWebSocket::connected,
                     [&] { maker.sendTextMessage(R"({"type":"hello","version":2})"); });
    maker.open(server.Url);
    ASSERT_TRUE(WaitFor([&] { return !code.isEmpty(); }, 10000));
    maker.close();

    QTemporaryDir dir;
    CapturedErrors errors;
    auto w = OnlineWindow(dir);
    TCallsSeen seen;
    Record(*w, seen);
    w->PlayOnline({server.Url, code});
    ASSERT_TRUE(WaitFor([&] { return w->Online && w->Online->Me() == 1; }, 10000));
    AddServerComputers(*w, 2);
    TFrontWindow front;
    // Ann looks elsewhere and does nothing: she is called, then the clock
    // moves for her and the window says so.
    ASSERT_TRUE(WaitFor(
        [&] {
            return w->ClockNote && w->ClockNote->Label->isVisible() &&
                   w->ClockNote->Label->text().startsWith("Your time ran out: a computer ");
        },
        20000));
    EXPECT_FALSE(seen.Alerts.isEmpty());
    SaveShot(*w, "window-clock-played");
    EXPECT_TRUE(errors.Messages.isEmpty()) << errors.Messages.join('\n').toStdString();
}
