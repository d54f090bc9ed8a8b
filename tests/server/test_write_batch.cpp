// A write batch holds what is written on a plain connection until it ends
// and then sends it in the order written; held bytes count as still to
// write, go at once when asked (before a close), and a socket that goes
// while held is simply forgotten. Outside a batch writes go at once.

#include "ByteClient.h"
#include "server/DirectSocket.h"
#include "server/WriteBatch.h"

#include <QTcpServer>

namespace {

class WriteBatch : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(Listener.listen(QHostAddress::LocalHost, 0));
        Listener.pauseAccepting();
        Client = std::make_unique<TByteClient>(Listener.serverPort());
        ASSERT_TRUE(Client->Connected);
        int fd = -1;
        ASSERT_TRUE(WaitForFrames([&] {
            fd = ::accept4(int(Listener.socketDescriptor()), nullptr, nullptr, SOCK_CLOEXEC);
            return fd >= 0;
        }));
        Socket = std::make_unique<TDirectSocket>();
        ASSERT_TRUE(Socket->setSocketDescriptor(fd));
    }
    // What reached the client so far; on loopback a send arrives at once.
    QByteArray Arrived() {
        Client->Pump();
        return Client->Received;
    }
    bool WaitFor(const QByteArray& bytes) {
        return WaitForFrames([&] { return Arrived() == bytes; });
    }

    QTcpServer Listener;
    std::unique_ptr<TByteClient> Client;
    std::unique_ptr<TDirectSocket> Socket;
};

TEST_F(WriteBatch, HeldUntilTheBatchEndsThenSentInOrder) {
    Socket->write("one ");
    ASSERT_TRUE(WaitFor("one "));
    {
        TWriteBatch batch;
        Socket->write("two ");
        {
            TWriteBatch inner;
            Socket->write("three ");
        }
        Socket->write("four");
        EXPECT_EQ(Socket->bytesToWrite(), 14);
        EXPECT_EQ(Arrived(), "one ");
    }
    EXPECT_EQ(Socket->bytesToWrite(), 0);
    EXPECT_TRUE(WaitFor("one two three four"));
}

TEST_F(WriteBatch, SentAtOnceWhenAskedAndForgottenWhenTheSocketGoes) {
    {
        TWriteBatch batch;
        Socket->write("before the close");
        SendBatched(Socket.get());
        EXPECT_EQ(Socket->bytesToWrite(), 0);
        EXPECT_EQ(Arrived(), "before the close");
        Socket->write(" never");
        Socket.reset();
    }
    // The batch ended without the socket; the connection closed with it.
    ASSERT_TRUE(WaitForFrames([&] { return Client->Pump(), Client->Ended; }));
    EXPECT_EQ(Client->Received, "before the close");
}

} // namespace
