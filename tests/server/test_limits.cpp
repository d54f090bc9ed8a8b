// The server's caps, each refused with a clear reason: connections, tables,
// connections, new tables and failed joins per address, the descriptor
// limit; and a table nobody is at is dropped.

#include "ByteClient.h"
#include "ServerFixture.h"
#include "server/ServerOptions.h"

#include <QStandardPaths>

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
    // Once a deal is dealt a leave ends the game (before, it frees the seat).
    t[2].Send({{"type", "deal"}});
    ASSERT_TRUE(t[3].WaitForState([](const QJsonObject& s) { return s["stage"] == "inDeal"; }));
    for (int s = 1; s <= 3; ++s) {
        t[s].Send({{"type", "leave"}});
        EXPECT_FALSE(t[s].WaitForType("left").isEmpty());
    }
    EXPECT_EQ(local.Server->TableCount(), 0);
    // The others learnt that the game is over from the first leave.
    EXPECT_EQ(t[3].LastState()["stage"], "over");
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

TEST(ServerLimits, ConnectionsPerAddressAreCappedAndASlotFreesWhenOneGoes) {
    TServerConfig config = TestConfig();
    config.MaxConnectionsPerAddress = 2;
    TLocalServer local(config);
    auto a = std::make_unique<TRawClient>(local.Url);
    TRawClient b(local.Url);
    TRawClient third(local.Url, false);
    EXPECT_EQ(third.WaitForType("refused")["reason"].toString(),
              "too many connections from this address; try again later");
    EXPECT_TRUE(WaitForFrames([&] { return third.Closed; }));
    a.reset();
    EXPECT_TRUE(WaitForFrames([&] { return local.Server->ConnectionCount() == 1; }));
    TRawClient again(local.Url);
    ASSERT_FALSE(again.Frames.empty());
    EXPECT_EQ(again.Frames.front()["type"], "welcome");
    EXPECT_FALSE(again.Closed);
}

TEST(ServerLimits, AResumeWithItsTokenIsNeverAFailedJoin) {
    TServerConfig config = TestConfig();
    config.FailedJoinsPerMinute = 2;
    TLocalServer local(config);
    TRawTable t(local.Url);
    t[2].Socket.abort();
    ASSERT_TRUE(t[1].WaitForState([](const QJsonObject& s) {
        return s["players"].toArray()[1].toObject()["away"].toBool();
    }));
    // Others from the same address use the cap up.
    TRawClient typo(local.Url);
    typo.Send({{"type", "join"}, {"code", "0000-0000"}, {"name", "T"}});
    EXPECT_EQ(typo.WaitForError("join"), "there is no table with that code");
    typo.Send({{"type", "resume"}, {"code", t.Code}, {"token", QString(64, 'b')}});
    EXPECT_EQ(typo.WaitForError("resume"), "no seat at a table with that code has that token");
    typo.Send({{"type", "resume"}, {"code", t.Code}, {"token", QString(64, 'b')}});
    EXPECT_EQ(typo.WaitForError("resume"),
              "too many failed joins from this address; try again in a minute");
    // The player with its token still gets its seat, as often as it comes back.
    for (int round = 0; round < 3; ++round) {
        TRawClient back(local.Url);
        back.Send({{"type", "resume"}, {"code", t.Code}, {"token", t.Tokens[2]}});
        EXPECT_EQ(back.WaitForType("joined")["seat"].toInt(), 2);
    }
}

// voru-server under a low limit of descriptors, with 150 connections at
// once: it raises no limit it cannot, holds as many connections as fit,
// refuses the others with a reason or keeps them waiting until a socket
// goes, and meanwhile answers the connections it holds. Under the lower
// limit the descriptors the process holds besides its sockets count.
class ServerDescriptors : public ::testing::TestWithParam<int> {};

TEST_P(ServerDescriptors, MoreConnectionsThanDescriptorsAreRefusedAndTheServerStaysResponsive) {
    const QString prlimit = QStandardPaths::findExecutable("prlimit");
    ASSERT_FALSE(prlimit.isEmpty()) << "prlimit (util-linux) is needed";
    QProcess server;
    server.setProgram(prlimit);
    const QString limit = QString::number(GetParam());
    server.setArguments({"--nofile=" + limit + ":" + limit,
                         QCoreApplication::applicationDirPath() + "/voru-server", "--port", "0",
                         "--quiet", "--no-store"});
    server.start();
    QString line;
    ASSERT_TRUE(WaitForFrames([&] {
        line += QString::fromUtf8(server.readAllStandardOutput());
        return line.contains('\n') || server.state() == QProcess::NotRunning;
    }));
    const QUrl url(line.mid(QString("listening on ").size()).trimmed());
    ASSERT_TRUE(url.isValid()) << line.toStdString();

    TRawClient first(url);
    ASSERT_FALSE(first.Closed);
    constexpr int Crowd = 150;
    std::vector<std::unique_ptr<TByteClient>> crowd;
    const QByteArray hello = TByteClient::Text({{"type", "hello"}, {"version", 1}});
    for (int i = 0; i < Crowd; ++i) {
        crowd.push_back(std::make_unique<TByteClient>(quint16(url.port())));
        ASSERT_TRUE(crowd.back()->Connected);
        crowd.back()->Write("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\n"
                            "Connection: Upgrade\r\nSec-WebSocket-Key: "
                            "dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n");
    }
    std::vector<bool> greeted(Crowd);
    // Held or refused: a welcome, or a refusal and the end of the stream.
    const auto welcomed = [](const TByteClient& c) {
        for (const TByteClient::TFrame& f : c.Frames())
            if (f.Payload.contains("\"welcome\"")) return true;
        return false;
    };
    const auto refused = [](const TByteClient& c) {
        for (const TByteClient::TFrame& f : c.Frames())
            if (f.Payload.contains("the server is full; try again later")) return c.Ended;
        return false;
    };
    // Meanwhile a connection it holds is answered.
    first.Send({{"type", "newTable"}});
    EXPECT_FALSE(first.WaitForType("tableCreated").isEmpty());
    int held = 0, turnedAway = 0;
    EXPECT_TRUE(WaitForFrames(
        [&] {
            held = turnedAway = 0;
            for (int i = 0; i < Crowd; ++i) {
                TByteClient& c = *crowd[std::size_t(i)];
                c.Pump();
                if (c.Upgraded() && !greeted[std::size_t(i)]) {
                    greeted[std::size_t(i)] = true;
                    c.Write(hello);
                }
                held += welcomed(c);
                turnedAway += refused(c);
                // As a client does when the server has closed.
                if (c.Ended) c.Close();
            }
            return held + turnedAway == Crowd;
        },
        60000))
        << held << " held, " << turnedAway << " refused";
    EXPECT_GT(held, 0);
    EXPECT_GT(turnedAway, 0);
    for (auto& c : crowd)
        EXPECT_FALSE(c->Reset) << c->Received.toStdString() << " welcomed " << welcomed(*c);
    first.Send({{"type", "newTable"}});
    EXPECT_FALSE(first.WaitForType("tableCreated").isEmpty());
    // Once the crowd has gone, a new connection is held again.
    crowd.clear();
    TRawClient later(url);
    EXPECT_FALSE(later.Closed);
    EXPECT_FALSE(later.Frames.empty());
    server.terminate();
    if (!server.waitForFinished(10000)) server.kill();
}

INSTANTIATE_TEST_SUITE_P(Limits, ServerDescriptors, ::testing::Values(64, 24));

TEST(ServerLimits, TheCapsPerAddressAreSettings) {
    const TParsedServerOptions set =
        ParseServerOptions({"voru-server", "--max-connections-per-address", "5",
                            "--max-failed-joins-per-minute", "7"});
    ASSERT_TRUE(set.Options);
    EXPECT_EQ(set.Options->Config.MaxConnectionsPerAddress, 5);
    EXPECT_EQ(set.Options->Config.FailedJoinsPerMinute, 7);
    const TParsedServerOptions defaults = ParseServerOptions({"voru-server"});
    ASSERT_TRUE(defaults.Options);
    EXPECT_EQ(defaults.Options->Config.MaxConnectionsPerAddress, 64);
    EXPECT_EQ(defaults.Options->Config.FailedJoinsPerMinute, 30);
    for (const char* option : {"--max-connections-per-address", "--max-failed-joins-per-minute"})
        for (const char* value : {"0", "-3", "many"}) {
            SCOPED_TRACE(std::string(option) + " " + value);
            EXPECT_EQ(ParseServerOptions({"voru-server", option, value}).ExitCode, 64);
        }
}
