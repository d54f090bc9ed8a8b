// The server's tables answer through the connection side alone: driven
// here with a connection side of the test's, which keeps what it is asked
// to send, fault and close, they answer each connection on its own socket,
// take no message of a connection that never said hello, fault and close
// through it, and free or keep a seat when its connection goes.
// No socket of these is ever connected: the tables must not touch one.

#include "ServerFixture.h"

#include "server/Protocol.h"
#include "server/ServerTables.h"
#include "server/WebSocket.h"

#include <QTcpSocket>
#include <algorithm>
#include <utility>

namespace {

class TKeptLinks : public TConnectionSide {
  public:
    void Send(TWebSocket* socket, const QByteArray& frame) override {
        Sent.emplace_back(socket, QJsonDocument::fromJson(frame).object());
    }
    void Fault(TWebSocket* socket, const QString& reason) override {
        Faults.emplace_back(socket, reason);
    }
    void Close(TWebSocket* socket, const QString& reason, int) override {
        Closed.emplace_back(socket, reason);
    }
    void CloseNow(TWebSocket* socket, int, const QString& reason) override {
        Closed.emplace_back(socket, reason);
    }
    bool Closing(const TWebSocket*) const override { return false; }
    void StopListening() override {}
    QHostAddress Address() const override { return QHostAddress::LocalHost; }
    quint16 Port() const override { return 1; }

    std::vector<std::pair<TWebSocket*, QJsonObject>> Sent;
    std::vector<std::pair<TWebSocket*, QString>> Faults;
    std::vector<std::pair<TWebSocket*, QString>> Closed;
};

class ServerSides : public ::testing::Test {
  protected:
    // A connection's socket, never connected; greeted unless told otherwise.
    TWebSocket* Connection(int version = ProtocolVersion, bool greeted = true) {
        Tcps.push_back(std::make_unique<QTcpSocket>());
        Sockets.push_back(std::make_unique<TWebSocket>(Tcps.back().get(), "/"));
        TWebSocket* socket = Sockets.back().get();
        if (greeted) Tables.Greeted({socket, ++Ids, "127.0.0.1", QString(), version});
        return socket;
    }
    void Say(TWebSocket* socket, const QJsonObject& json) {
        TClientMessage message;
        QString error;
        ASSERT_TRUE(ParseClientMessage(QJsonDocument(json).toJson(), message, error))
            << error.toStdString();
        Tables.Message(socket, message);
    }
    // The frames of type sent to socket, in order.
    std::vector<QJsonObject> SentTo(TWebSocket* socket, const QString& type) const {
        std::vector<QJsonObject> frames;
        for (const auto& [to, frame] : Links.Sent)
            if (to == socket && frame["type"].toString() == type) frames.push_back(frame);
        return frames;
    }
    std::size_t FramesTo(TWebSocket* socket) const {
        return std::size_t(std::count_if(Links.Sent.begin(), Links.Sent.end(),
                                         [&](const auto& sent) { return sent.first == socket; }));
    }
    QString NewTable(TWebSocket* socket) {
        Say(socket, {{"type", "newTable"}});
        const std::vector<QJsonObject> made = SentTo(socket, "tableCreated");
        return made.empty() ? QString() : made.back()["code"].toString();
    }
    QJsonObject Join(TWebSocket* socket, const QString& code, const QString& name) {
        Say(socket, {{"type", "join"}, {"code", code}, {"name", name}});
        const std::vector<QJsonObject> joined = SentTo(socket, "joined");
        return joined.empty() ? QJsonObject() : joined.back();
    }

    TKeptLinks Links;
    TServerTables Tables{TestConfig(), Links};
    // Declared after the tables, so they go first.
    std::vector<std::unique_ptr<QTcpSocket>> Tcps;
    std::vector<std::unique_ptr<TWebSocket>> Sockets;
    uint64_t Ids = 0;
};

} // namespace

TEST_F(ServerSides, EachConnectionIsAnsweredOnItsOwnSocketAndOnlyAGreetedOneIsAnswered) {
    TWebSocket* stranger = Connection(ProtocolVersion, false);
    Say(stranger, {{"type", "newTable"}});
    EXPECT_TRUE(Links.Sent.empty());
    EXPECT_EQ(Tables.TableCount(), 0);

    TWebSocket* seats[3] = {Connection(), Connection(), Connection()};
    const QString code = NewTable(seats[0]);
    ASSERT_FALSE(code.isEmpty());
    EXPECT_EQ(Tables.TableCount(), 1);
    const char* names[3] = {"Ann", "Bo", "Cy"};
    for (int s = 0; s < 3; ++s) {
        SCOPED_TRACE(names[s]);
        const QJsonObject joined = Join(seats[s], code, names[s]);
        EXPECT_EQ(joined["table"].toString(), code);
        EXPECT_EQ(joined["seat"].toInt(), s + 1);
        EXPECT_FALSE(joined["token"].toString().isEmpty());
    }
    // Every seat has had its own state, and no frame went elsewhere.
    for (int s = 0; s < 3; ++s) {
        const std::vector<QJsonObject> states = SentTo(seats[s], "state");
        ASSERT_FALSE(states.empty()) << names[s];
        EXPECT_EQ(states.back()["seat"].toInt(), s + 1) << names[s];
    }
    for (const auto& [to, frame] : Links.Sent)
        EXPECT_TRUE(to == seats[0] || to == seats[1] || to == seats[2])
            << QJsonDocument(frame).toJson().toStdString();
    EXPECT_TRUE(Links.Faults.empty());
}

TEST_F(ServerSides, FaultsAndClosesGoThroughTheConnectionSide) {
    // A sync is no message of version 1: a fault of that connection.
    TWebSocket* old = Connection(1);
    Say(old, {{"type", "sync"}});
    ASSERT_EQ(Links.Faults.size(), 1u);
    EXPECT_EQ(Links.Faults[0].first, old);
    EXPECT_EQ(Links.Faults[0].second.toStdString(), "unknown message type \"sync\"");

    // The same player back on a new connection: the old one is closed.
    const QString code = NewTable(old);
    const QString token = Join(old, code, "Ann")["token"].toString();
    ASSERT_FALSE(token.isEmpty());
    TWebSocket* back = Connection();
    Say(back, {{"type", "resume"}, {"code", code}, {"token", token}});
    ASSERT_EQ(SentTo(back, "joined").size(), 1u);
    ASSERT_EQ(Links.Closed.size(), 1u);
    EXPECT_EQ(Links.Closed[0].first, old);
    EXPECT_EQ(Links.Closed[0].second.toStdString(), "the seat was taken up by a new connection");
}

TEST_F(ServerSides, AConnectionThatGoesFreesItsSeatBeforeTheGameAndIsKeptAwayInIt) {
    TWebSocket* ann = Connection();
    TWebSocket* bo = Connection();
    const QString code = NewTable(ann);
    Join(ann, code, "Ann");
    Join(bo, code, "Bo");
    ASSERT_TRUE(Tables.FindTable(code));
    ASSERT_TRUE(Tables.FindTable(code)->Seat(2).Taken);

    Tables.Gone(bo);
    const TTable* table = Tables.FindTable(code);
    ASSERT_TRUE(table);
    EXPECT_FALSE(table->Seat(2).Taken);
    EXPECT_TRUE(table->Seat(1).Taken);
    // What comes after it has gone is not answered.
    const std::size_t sent = Links.Sent.size();
    Say(bo, {{"type", "join"}, {"code", code}, {"name", "Bo"}});
    EXPECT_EQ(Links.Sent.size(), sent);

    // In a game, the seat is kept for its player, and the others are told.
    TWebSocket* cy = Connection();
    TWebSocket* di = Connection();
    Join(cy, code, "Cy");
    Join(di, code, "Di");
    ASSERT_NE(table->Stage(), TTableStage::Waiting);
    const std::size_t toAnn = FramesTo(ann);
    const std::size_t toDi = FramesTo(di);
    Tables.Gone(di);
    ASSERT_EQ(Tables.FindTable(code), table);
    EXPECT_TRUE(table->Seat(3).Taken);
    EXPECT_TRUE(table->Seat(3).Away);
    EXPECT_GT(FramesTo(ann), toAnn);
    EXPECT_EQ(FramesTo(di), toDi);
}
