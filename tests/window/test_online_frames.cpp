// The window at a game server of protocol version 2: it keeps the one whole
// state that the change frames patch, and when a frame goes missing it asks
// for the whole state, plays on and ends with the server's sheet.

#include "OnlineTestSupport.h"
#include "server/TableState.h"

#include <QJsonDocument>
#include <QJsonObject>

TEST(OnlineWindowFrames, AWindowThatMissesFramesAsksForTheStateAndPlaysOn) {
    TTestServer server;
    QTemporaryDir dir;
    CapturedErrors errors;
    auto w = OnlineWindow(dir);
    w->PlayOnline({server.Url, QString()});
    ASSERT_TRUE(WaitFor([&] { return w->Online && w->Online->Me() != 0; }, 10000));
    TTableConnection& connection = *w->Online->Connection;
    const QString code = connection.Table();
    // Now and then the frame that gives a computer the move goes missing
    // (OnFrame comes before the frame is read): the computer's move makes
    // the next frame, which shows the gap.
    int changes = 0, wholeStates = 0;
    connection.OnFrame = [&](const QByteArray& frame) {
        const QJsonObject json = QJsonDocument::fromJson(frame).object();
        wholeStates += json["type"] == "state";
        const int toMove = json["toMove"].toInt();
        if (!json.contains("type") && toMove != 0 && toMove != connection.Seat() &&
            ++changes % 4 == 0)
            connection.MissNextChange();
    };
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(WaitFor([&] { return w->AddComputerBtn->isVisible(); }, 5000));
        Click(w->AddComputerBtn);
    }
    ASSERT_TRUE(PlayWindowUntil(*w, [&] { return w->Sheet.Games() >= 2; }));
    EXPECT_GT(wholeStates, 2);
    // The state the window holds is the one the server would send now.
    const TTable* table = server.Server->FindTable(code);
    ASSERT_TRUE(table);
    TOnlineState server1;
    ASSERT_TRUE(ReadOnlineState(TableStateFor(*table, code, w->Online->Me()), server1));
    ASSERT_TRUE(WaitFor([&] { return w->Online->State().StepKey() == server1.StepKey(); }, 5000));
    const TOnlineState& state = w->Online->State();
    ASSERT_EQ(state.Rows.size(), server1.Rows.size());
    for (int p = 1; p <= 3; ++p) {
        EXPECT_EQ(state.Players[std::size_t(p)].Total, server1.Players[std::size_t(p)].Total);
        EXPECT_EQ(w->Sheet.Total(p), table->Total(p));
    }
    EXPECT_TRUE(errors.Messages.isEmpty()) << errors.Messages.join('\n').toStdString();
}
