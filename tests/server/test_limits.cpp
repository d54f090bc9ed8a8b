// The server's caps, each refused with a clear reason: connections, tables,
// new tables and failed joins per address; and a table nobody is at is
// dropped.

#include "ServerFixture.h"

#include <QTcpSocket>

// Meets the caps in turn on one server. The three clients a, b and c fill the connection cap, so
// the fourth is refused before it sends a message.
TEST(ServerLimits, TheCapsRefuseWithAReason) {
    TServerConfig config = TestConfig();
    config.MaxConnections = 3;
    config.MaxTables = 2;
    // Set far above the table cap, so that the third new table is refused for MaxTables and not
    // for the rate per address.
    config.NewTablesPerMinute = 100;
    config.FailedJoinsPerMinute = 2;
    TLocalServer local(config);
    TRawClient a(local.Url), b(local.Url), c(local.Url);
    TRawClient fourth(local.Url, false);
    EXPECT_EQ(fourth.WaitForType("refused")["reason"].toString(),
              "the server is full; try again later");
    EXPECT_TRUE(WaitForFrames([&] { return fourth.Closed; }));

    a.Send({{"type", "newTable"}});
    EXPECT_FALSE(a.WaitForType("tableCreated").isEmpty());
    a.Send({{"type", "newTable"}});
    EXPECT_FALSE(a.WaitForType("tableCreated").isEmpty());
    a.Send({{"type", "newTable"}});
    EXPECT_EQ(a.WaitForError("newTable"),
              "the server holds as many tables as it can; try again later");

    // These two failures use up FailedJoinsPerMinute and still get the ordinary reason. The third
    // attempt, with the same unknown code, gets the other one.
    for (int i = 0; i < 2; ++i) {
        b.Send({{"type", "join"}, {"code", "0000-0000"}, {"name", "B"}});
        EXPECT_EQ(b.WaitForError("join"), "there is no table with that code");
    }
    // Counted per address: another connection from it is refused as well.
    c.Send({{"type", "join"}, {"code", "0000-0000"}, {"name", "C"}});
    EXPECT_EQ(c.WaitForError("join"),
              "too many failed joins from this address; try again in a minute");
}

TEST(ServerLimits, NewTablesPerAddressAreCapped) {
    TServerConfig config = TestConfig();
    config.NewTablesPerMinute = 2;
    TLocalServer local(config);
    TRawClient a(local.Url);
    for (int i = 0; i < 2; ++i) {
        a.Send({{"type", "newTable"}});
        EXPECT_FALSE(a.WaitForType("tableCreated").isEmpty());
    }
    a.Send({{"type", "newTable"}});
    EXPECT_EQ(a.WaitForError("newTable"),
              "too many new tables from this address; try again in a minute");
}

TEST(ServerLimits, ATableNobodyIsAtIsDropped) {
    TServerConfig config = TestConfig();
    // The client below creates a table but does not join it, so the table is empty from the start
    // and may go after 100 ms.
    config.EmptyTableMs = 100;
    TLocalServer local(config);
    TRawClient a(local.Url);
    a.Send({{"type", "newTable"}});
    const QString code = a.WaitForType("tableCreated")["code"].toString();
    EXPECT_EQ(local.Server->TableCount(), 1);
    EXPECT_TRUE(WaitForFrames([&] { return local.Server->TableCount() == 0; }, 5000));
    // The creator's connection is still open, yet its old code now gets the same answer as one
    // that never existed.
    a.Send({{"type", "join"}, {"code", code}, {"name", "A"}});
    EXPECT_EQ(a.WaitForError("join"), "there is no table with that code");
}

TEST(ServerLimits, ATableWhosePlayersAllLeftIsDroppedAtOnce) {
    TLocalServer local;
    TRawTable t(local.Url);
    EXPECT_EQ(local.Server->TableCount(), 1);
    for (int s = 1; s <= 3; ++s) {
        t[s].Send({{"type", "leave"}});
        EXPECT_FALSE(t[s].WaitForType("left").isEmpty());
    }
    // Compared without a wait: the table has to be gone by the time the third leave is answered.
    EXPECT_EQ(local.Server->TableCount(), 0);
    // The others learnt that the game is over from the first leave.
    EXPECT_EQ(t[3].LastState()["stage"], "over");
    // Names the seat whose leaving ended the game, and still says 1 after seat 2 has left as well.
    EXPECT_EQ(t[3].LastState()["left"], 1);
}

TEST(ServerLimits, ASilentConnectionIsPingedAndThenClosed) {
    TServerConfig config = TestConfig();
    // The ping is due long before the close, so the two can be seen one after the other.
    config.IdlePingMs = 100;
    config.IdleCloseMs = 1500;
    TLocalServer local(config);
    // A client that opens the WebSocket and then neither speaks nor answers.
    QTcpSocket raw;
    raw.connectToHost(QHostAddress::LocalHost, local.Server->Port());
    ASSERT_TRUE(WaitForFrames([&] { return raw.state() == QAbstractSocket::ConnectedState; }));
    // A handshake written by hand on a plain socket, because a QWebSocket would answer pings by
    // itself and so not be silent.
    raw.write("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
              "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n");
    QByteArray received;
    // Connecting after the write loses nothing: the reply cannot be read until the event loop runs
    // in the waits below.
    QObject::connect(&raw, &QTcpSocket::readyRead, [&] { received += raw.readAll(); });
    // A frame's first byte: 0x89 a ping, 0x88 a close.
    const auto frameAfterHandshake = [&](char opcode) {
        const qsizetype body = received.indexOf("\r\n\r\n");
        // Until the whole head is in, body is -1 and the search would start at index 3, inside the
        // head; the first condition prevents that.
        return body >= 0 && received.indexOf(opcode, body + 4) >= 0;
    };
    EXPECT_TRUE(WaitForFrames([&] { return frameAfterHandshake(char(0x89)); }, 5000));
    EXPECT_TRUE(WaitForFrames([&] { return frameAfterHandshake(char(0x88)); }, 10000));
    // The client does not answer the close frame, so the server has to end the TCP connection by
    // itself.
    EXPECT_TRUE(
        WaitForFrames([&] { return raw.state() == QAbstractSocket::UnconnectedState; }, 15000));
    EXPECT_TRUE(WaitForFrames([&] { return local.Server->ConnectionCount() == 0; }, 5000));
}
