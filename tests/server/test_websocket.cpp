// The server's own WebSocket layer as a client written byte by byte meets
// it: every fault in a client's frames closes the connection with the code
// RFC 6455 gives it, after the close the stream ends and is never reset; a
// message in fragments with control frames between them is read whole, a
// ping is answered with its payload, a client's close is answered with its
// code; an upgrade of another version of the protocol is refused.

#include "ByteClient.h"
#include "ServerFixture.h"

namespace {

QByteArray Hello() {
    return TByteClient::Text({{"type", "hello"}, {"version", 1}});
}

// A frame with its first byte changed: FIN cleared, reserved bits set.
QByteArray Altered(QByteArray frame, int clear, int set) {
    frame[0] = char((uchar(frame[0]) & ~clear) | set);
    return frame;
}

QByteArray Fragment(const QByteArray& payload, int opcode) {
    return Altered(TByteClient::Frame(payload, true, opcode), 0x80, 0);
}

QByteArray CloseFrame(int code, const QByteArray& reason = {}) {
    QByteArray payload;
    payload.append(char(code >> 8)).append(char(code & 0xff)).append(reason);
    return TByteClient::Frame(payload, true, 0x8);
}

// The head of a masked text frame of a 64-bit length; the payload need not
// follow, the head is refused.
QByteArray LongFrameHead(quint64 length) {
    QByteArray head("\x81\xff", 2);
    for (int i = 7; i >= 0; --i)
        head.append(char(length >> (8 * i)));
    return head + "\x12\x34\x56\x78";
}

} // namespace

TEST(ServerWebSocket, AFaultInTheFramesClosesWithItsCodeAfterWhatCameBefore) {
    TServerProcess local;
    const struct {
        const char* Name;
        QByteArray Bytes;
        int Close;
    } cases[] = {
        {"a reserved bit", Altered(Hello(), 0, 0x40), 1002},
        {"an unknown opcode", TByteClient::Frame("x", true, 0x3), 1002},
        {"an unknown control opcode", TByteClient::Frame("", true, 0xb), 1002},
        {"a fragmented ping", Fragment("p", 0x9), 1002},
        {"a ping of 126 bytes", TByteClient::Frame(QByteArray(126, 'p'), true, 0x9), 1002},
        {"a continuation of nothing", TByteClient::Frame("x", true, 0x0), 1002},
        {"a text inside a message", Fragment("{", 0x1) + Hello(), 1002},
        {"a close code no peer may send", CloseFrame(1005), 1002},
        {"a close of one byte", TByteClient::Frame("\x03", true, 0x8), 1002},
        {"a text that is not UTF-8", TByteClient::Frame("{\"a\":\"\xed\xa0\x80\"}"), 1007},
        {"UTF-8 cut between fragments and left so",
         Fragment("{\"a\":\"\xc3", 0x1) + TByteClient::Frame("", true, 0x0), 1007},
        {"a frame beyond the socket's cap", LongFrameHead(65537), 1009},
        {"a frame length out of range", LongFrameHead(quint64(1) << 63), 1002},
        {"a message beyond the cap in fragments",
         Fragment(QByteArray(40000, 'x'), 0x1) +
             TByteClient::Frame(QByteArray(40000, 'x'), true, 0),
         1009},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TByteClient client(quint16(local.Url.port()));
        ASSERT_TRUE(client.Upgrade("/"));
        // A message read and answered before the fault: its answer comes first.
        client.Write(Hello());
        ASSERT_TRUE(WaitForFrames([&] { return client.Pump(), !client.Frames().empty(); }));
        client.Write(c.Bytes);
        EXPECT_TRUE(client.WaitForEnd());
        EXPECT_FALSE(client.Reset);
        const std::vector<TByteClient::TFrame> frames = client.Frames();
        ASSERT_GE(frames.size(), 2u);
        EXPECT_EQ(QJsonDocument::fromJson(frames[0].Payload)["type"].toString(), "welcome");
        EXPECT_EQ(client.CloseCode(), c.Close);
        EXPECT_EQ(frames.back().Opcode, 0x8);
    }
}

TEST(ServerWebSocket, FragmentsPingsAndACloseAreAnsweredAsTheProtocolSays) {
    TServerProcess local;
    TByteClient client(quint16(local.Url.port()));
    ASSERT_TRUE(client.Upgrade("/"));
    const QByteArray hello = QJsonDocument(QJsonObject{{"type", "hello"}, {"version", 1}})
                                 .toJson(QJsonDocument::Compact);
    // The hello in three fragments, a ping and an empty pong between them,
    // written a byte at a time.
    const QByteArray stream = Fragment(hello.left(5), 0x1) +
                              TByteClient::Frame("are you there", true, 0x9) +
                              Fragment(hello.mid(5, 7), 0x0) + TByteClient::Frame("", true, 0xa) +
                              TByteClient::Frame(hello.mid(12), true, 0x0);
    for (char byte : stream)
        client.Write(QByteArray(1, byte));
    ASSERT_TRUE(WaitForFrames([&] { return client.Pump(), client.Frames().size() >= 2; }));
    std::vector<TByteClient::TFrame> frames = client.Frames();
    EXPECT_EQ(frames[0].Opcode, 0xa);
    EXPECT_EQ(frames[0].Payload, "are you there");
    EXPECT_EQ(frames[1].Opcode, 0x1);
    EXPECT_EQ(QJsonDocument::fromJson(frames[1].Payload)["type"].toString(), "welcome");
    // The client closes: the server answers with the same code and ends.
    client.Write(CloseFrame(4321, "done"));
    EXPECT_TRUE(client.WaitForEnd());
    EXPECT_FALSE(client.Reset);
    frames = client.Frames();
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames[2].Opcode, 0x8);
    EXPECT_EQ(frames[2].CloseCode(), 4321);
}

TEST(ServerWebSocket, AnUpgradeThatIsNotOneOfThisProtocolIsRefused) {
    TServerProcess local;
    const struct {
        const char* Name;
        QByteArray Request;
        QByteArray Status;
    } cases[] = {
        {"another version",
         "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
         "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 8\r\n\r\n",
         "HTTP/1.1 426"},
        {"no key",
         "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
         "Sec-WebSocket-Version: 13\r\n\r\n",
         "HTTP/1.1 400"},
        {"not an upgrade of the connection",
         "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: keep-alive\r\n"
         "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n",
         "HTTP/1.1 400"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TByteClient client(quint16(local.Url.port()));
        client.Write(c.Request);
        EXPECT_TRUE(client.WaitForEnd());
        EXPECT_TRUE(client.Received.startsWith(c.Status)) << client.Received.left(40).data();
    }
}
