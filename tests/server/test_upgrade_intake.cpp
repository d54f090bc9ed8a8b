// The intake that accepts connections and answers their WebSocket upgrades
// on threads of its own: an upgrade the server would answer with 101 comes
// back upgraded, with only its head read; every other connection comes back
// untouched, all it sent still unread, so the server's own front answers it
// as before; a slow head, a closed connection alike. It stops accepting when
// told, and while too many of its connections wait to be taken.

#include "ByteClient.h"
#include "server/HttpFront.h"
#include "server/ListenGroup.h"
#include "server/UpgradeIntake.h"

#include <QTcpServer>

namespace {

const QByteArray Upgrade =
    "GET /t/AB3?watch=1 HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\n"
    "Connection: Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
    "Sec-WebSocket-Version: 13\r\n\r\n";

// What is still unread on an accepted connection, without reading it.
QByteArray Unread(int descriptor) {
    char buffer[16384];
    const ssize_t n = ::recv(descriptor, buffer, sizeof buffer, MSG_PEEK | MSG_DONTWAIT);
    return n > 0 ? QByteArray(buffer, n) : QByteArray();
}

struct TIntakeCase {
    const char* Name;
    int Threads;
    int Listeners; // sockets sharing the port (ListenGroup.h)
};

// With one thread that accepts and reads, with one that accepts beside two
// that read, and with two that each accept on two listeners of one port
// and read what they accepted.
class UpgradeIntake : public ::testing::TestWithParam<TIntakeCase> {
  protected:
    void SetUp() override {
        Listener.setListenBacklogSize(1024);
        ASSERT_TRUE(Group.Listen(Listener, QHostAddress::LocalHost, 0, GetParam().Listeners));
        ASSERT_EQ(Group.Descriptors(Listener).size(), std::size_t(GetParam().Listeners));
        // Qt's server only holds the port; the intake accepts.
        Listener.pauseAccepting();
        Start(1000);
    }
    void TearDown() override {
        Intake.reset();
        for (const TUpgradeIntake::TDone& done : Results)
            ::close(done.Descriptor);
    }
    void Start(int mostOutstanding) {
        Intake = std::make_unique<TUpgradeIntake>(
            GetParam().Threads, "voru-server", &Context,
            [this](TUpgradeIntake::TDone& done) { Results.push_back(std::move(done)); });
        Intake->Listen(Group.Descriptors(Listener), mostOutstanding, 1 << 20);
    }
    bool WaitForResults(std::size_t count) {
        return WaitForFrames([&] { return Results.size() >= count; });
    }

    QTcpServer Listener;
    TListenGroup Group;
    QObject Context;
    std::unique_ptr<TUpgradeIntake> Intake;
    std::vector<TUpgradeIntake::TDone> Results;
};

} // namespace

TEST_P(UpgradeIntake, AnUpgradeIsAnsweredAndOnlyItsHeadRead) {
    TByteClient client(Listener.serverPort());
    const QByteArray hello = TByteClient::Text({{"type", "hello"}, {"version", 1}});
    // A frame right behind the request stays for the WebSocket.
    ASSERT_TRUE(client.Upgrade("/t/AB3?watch=1", hello));
    EXPECT_TRUE(client.Received.contains("Sec-WebSocket-Accept: s3pPLMBiTxaQ9kYGzzhZRbK+xOo="));
    ASSERT_TRUE(WaitForResults(1));
    const TUpgradeIntake::TDone& done = Results[0];
    EXPECT_TRUE(done.Upgraded);
    EXPECT_TRUE(done.AcceptedHere);
    EXPECT_EQ(done.Target, "/t/AB3?watch=1");
    EXPECT_TRUE(done.Unsent.isEmpty());
    EXPECT_EQ(Unread(done.Descriptor), hello);
}

TEST_P(UpgradeIntake, EveryOtherRequestComesBackUnread) {
    const QByteArray longHead =
        "GET / HTTP/1.1\r\nX-Long: " + QByteArray(THttpFront::MaxHeadBytes + 100, 'a') + "\r\n\r\n";
    const struct {
        const char* Name;
        QByteArray Request;
    } cases[] = {
        {"a page", "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"},
        {"a probe", "GET /healthz HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"},
        {"another version", QByteArray(Upgrade).replace("Version: 13", "Version: 8")},
        {"a key that is no key", QByteArray(Upgrade).replace("dGhlIHNhbXBsZSBub25jZQ==", "abc")},
        {"a POST upgrade", QByteArray(Upgrade).replace("GET ", "POST ")},
        {"a header line without a colon", QByteArray(Upgrade).replace("Host: ", "Host ")},
        {"no HTTP at all", "hello there\r\n\r\n"},
        {"a head too long", longHead},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Results.clear();
        TByteClient client(Listener.serverPort());
        client.Write(c.Request);
        ASSERT_TRUE(WaitForResults(1));
        const TUpgradeIntake::TDone done = Results[0];
        EXPECT_FALSE(done.Upgraded);
        EXPECT_TRUE(done.AcceptedHere);
        // Nothing was answered, and nothing read.
        client.Pump();
        EXPECT_TRUE(client.Received.isEmpty());
        EXPECT_EQ(Unread(done.Descriptor), c.Request.left(16384));
        ::close(done.Descriptor);
    }
    Results.clear();
}

TEST_P(UpgradeIntake, ASlowHeadOrAnEndedConnectionComesBackUntouched) {
    TByteClient slow(Listener.serverPort());
    slow.Write(Upgrade.left(40));
    // Waited for no longer than a short while, then left to the owner.
    ASSERT_TRUE(WaitForResults(1));
    EXPECT_FALSE(Results[0].Upgraded);
    EXPECT_EQ(Unread(Results[0].Descriptor), Upgrade.left(40));
    slow.Pump();
    EXPECT_TRUE(slow.Received.isEmpty());

    {
        TByteClient gone(Listener.serverPort());
        gone.Write(Upgrade.left(10));
    }
    ASSERT_TRUE(WaitForResults(2));
    EXPECT_FALSE(Results[1].Upgraded);
}

TEST_P(UpgradeIntake, ManyAtOnceAreAllUpgraded) {
    constexpr int Crowd = 300;
    std::vector<std::unique_ptr<TByteClient>> crowd;
    for (int i = 0; i < Crowd; ++i) {
        crowd.push_back(std::make_unique<TByteClient>(Listener.serverPort()));
        crowd.back()->Write(Upgrade);
    }
    ASSERT_TRUE(WaitForResults(Crowd));
    for (const TUpgradeIntake::TDone& done : Results)
        EXPECT_TRUE(done.Upgraded);
    ASSERT_TRUE(WaitForFrames([&] {
        return std::all_of(crowd.begin(), crowd.end(),
                           [](auto& c) { return c->Pump(), c->Upgraded(); });
    }));
}

TEST_P(UpgradeIntake, ItAcceptsOnlyWhileListeningAndWhileFewWaitToBeTaken) {
    Intake->StopListening();
    TByteClient queued(Listener.serverPort());
    ASSERT_TRUE(queued.Connected);
    queued.Write(Upgrade);
    // In the listener's queue, not accepted: nothing comes while it stays so.
    EXPECT_FALSE(WaitForFrames([&] { return !Results.empty(); }, 300));
    Intake->Listen(Group.Descriptors(Listener), 1000, 1 << 20);
    ASSERT_TRUE(WaitForResults(1));
    EXPECT_TRUE(Results[0].Upgraded);

    // At most two waiting to be taken: the third waits in the queue until
    // one is taken.
    Intake.reset();
    for (const TUpgradeIntake::TDone& done : Results)
        ::close(done.Descriptor);
    Results.clear();
    Start(2);
    std::vector<std::unique_ptr<TByteClient>> clients;
    for (int i = 0; i < 3; ++i) {
        clients.push_back(std::make_unique<TByteClient>(Listener.serverPort()));
        clients.back()->Write(Upgrade);
    }
    ASSERT_TRUE(WaitForResults(2));
    EXPECT_FALSE(WaitForFrames([&] { return Results.size() > 2; }, 300));
    Intake->Taken();
    ASSERT_TRUE(WaitForResults(3));
    for (const TUpgradeIntake::TDone& done : Results)
        EXPECT_TRUE(done.Upgraded);
}

TEST_P(UpgradeIntake, ConnectionsAcceptedElsewhereAreReadAsWell) {
    // Qt's server accepts when its owner lets it; those go through the
    // intake too.
    Intake->StopListening();
    TByteClient client(Listener.serverPort());
    client.Write(Upgrade);
    int descriptor = -1;
    ASSERT_TRUE(WaitForFrames([&] {
        for (const int listener : Group.Descriptors(Listener))
            if (descriptor < 0)
                descriptor = ::accept4(listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        return descriptor >= 0;
    }));
    Intake->Take(descriptor);
    ASSERT_TRUE(WaitForResults(1));
    EXPECT_TRUE(Results[0].Upgraded);
    EXPECT_FALSE(Results[0].AcceptedHere);
    ASSERT_TRUE(WaitForFrames([&] { return client.Pump(), client.Upgraded(); }));
}

INSTANTIATE_TEST_SUITE_P(Threads, UpgradeIntake,
                         ::testing::Values(TIntakeCase{"OneThread", 1, 1},
                                           TIntakeCase{"OneAcceptingTwoReading", 3, 1},
                                           TIntakeCase{"TwoOnFourListeners", 2, 4}),
                         [](const auto& info) { return std::string(info.param.Name); });
