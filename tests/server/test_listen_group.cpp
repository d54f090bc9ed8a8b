// Several listening sockets sharing one port: every one of them takes
// connections, and the port stays the process's alone, as a port bound the
// usual way is: neither a usual listener nor another group binds beside it,
// and a server that finds another server's name for the port keeps the
// usual single socket. Once closed, the port is free again.

#include "ServerFixture.h"
#include "server/ListenGroup.h"
#include "server/UpgradeIntake.h"

#include <QFile>

#include <QTcpServer>
#include <QTcpSocket>
#include <chrono>
#include <netinet/in.h>
#include <set>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>

namespace {

quint16 PortOf(int descriptor) {
    sockaddr_storage bound{};
    socklen_t size = sizeof bound;
    if (::getsockname(descriptor, reinterpret_cast<sockaddr*>(&bound), &size) != 0) return 0;
    return ntohs(bound.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port
                                             : reinterpret_cast<sockaddr_in*>(&bound)->sin_port);
}

// The sockets listening on port, as the system lists them.
int ListeningSockets(quint16 port) {
    int count = 0;
    for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        QFile file(table);
        if (!file.open(QIODevice::ReadOnly)) continue;
        // "  sl  local_address rem_address   st ...": the local port in hex
        // after the colon, and 0A for a listening socket.
        for (const QByteArray& line : file.readAll().split('\n')) {
            const QList<QByteArray> fields = line.simplified().split(' ');
            if (fields.size() < 4) continue;
            const QList<QByteArray> local = fields[1].split(':');
            bool ok = false;
            if (local.size() == 2 && local[1].toUInt(&ok, 16) == port && ok && fields[3] == "0A")
                ++count;
        }
    }
    return count;
}

struct TAddressCase {
    const char* Name;
    QHostAddress Bound;
    QHostAddress Dialed;
};

class ListenGroup : public ::testing::TestWithParam<TAddressCase> {
  protected:
    void SetUp() override {
        Server.setListenBacklogSize(1024);
        ASSERT_TRUE(Group.Listen(Server, GetParam().Bound, 0, 4))
            << Server.errorString().toStdString();
        Server.pauseAccepting();
    }
    void TearDown() override {
        Group.Close();
        Server.close();
    }
    QTcpServer Server;
    TListenGroup Group;
};

TEST_P(ListenGroup, EverySocketOfTheGroupTakesConnectionsOnTheOnePort) {
    const std::vector<int> all = Group.Descriptors(Server);
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(std::set<int>(all.begin(), all.end()).size(), 4u);
    for (const int fd : all)
        EXPECT_EQ(PortOf(fd), Server.serverPort());

    // The system spreads connections over the group by their ports: of 64,
    // every socket gets some but by a chance far below one in a million.
    constexpr int Connections = 64;
    std::vector<std::unique_ptr<QTcpSocket>> clients;
    for (int i = 0; i < Connections; ++i) {
        clients.push_back(std::make_unique<QTcpSocket>());
        clients.back()->connectToHost(GetParam().Dialed, Server.serverPort());
    }
    std::vector<int> taken(all.size(), 0);
    int total = 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (total < Connections && std::chrono::steady_clock::now() < until) {
        bool any = false;
        for (std::size_t i = 0; i < all.size(); ++i) {
            const int fd = ::accept4(all[i], nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (fd < 0) continue;
            ::close(fd);
            ++taken[i];
            ++total;
            any = true;
        }
        if (!any) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    EXPECT_EQ(total, Connections);
    for (std::size_t i = 0; i < all.size(); ++i)
        EXPECT_GT(taken[i], 0) << "socket " << i;
}

TEST_P(ListenGroup, NothingElseListensOnThePortUntilItCloses) {
    const quint16 port = Server.serverPort();
    for (const QHostAddress& other :
         {GetParam().Bound, GetParam().Dialed, QHostAddress(QHostAddress::Any)}) {
        QTcpServer usual;
        EXPECT_FALSE(usual.listen(other, port)) << other.toString().toStdString();
        QTcpServer second;
        TListenGroup secondGroup;
        EXPECT_FALSE(secondGroup.Listen(second, other, port, 4)) << other.toString().toStdString();
        EXPECT_FALSE(second.isListening());
    }
    Group.Close();
    Server.close();
    QTcpServer after;
    EXPECT_TRUE(after.listen(GetParam().Bound, port)) << after.errorString().toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, ListenGroup,
    ::testing::Values(TAddressCase{"Loopback", QHostAddress::LocalHost, QHostAddress::LocalHost},
                      TAddressCase{"Any", QHostAddress::Any, QHostAddress::LocalHost},
                      TAddressCase{"AnyIPv4", QHostAddress::AnyIPv4, QHostAddress::LocalHost}),
    [](const auto& info) { return std::string(info.param.Name); });

// Another server holding the name of the port (as one does between taking
// the port the usual way and binding its group): the usual socket is kept.
TEST(ListenGroupName, TakenByAnotherTheUsualSocketIsKept) {
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    const quint16 port = probe.serverPort();
    probe.close();

    const int name = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(name, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const int length = std::snprintf(address.sun_path + 1, sizeof address.sun_path - 1,
                                     "voru-server listening on port %u", unsigned(port));
    ASSERT_EQ(::bind(name, reinterpret_cast<const sockaddr*>(&address),
                     socklen_t(offsetof(sockaddr_un, sun_path) + 1 + std::size_t(length))),
              0);
    QTcpServer server;
    TListenGroup group;
    ASSERT_TRUE(group.Listen(server, QHostAddress::LocalHost, port, 4));
    EXPECT_EQ(group.Descriptors(server).size(), 1u);
    EXPECT_EQ(server.serverPort(), port);
    ::close(name);
}

// The program: a second voru-server on the port of one that listens (on a
// group of sockets when it may use more than one core) cannot listen, and
// exits 2; the first serves on.
TEST(ListenGroupProgram, ASecondServerOnTheSamePortExitsTwo) {
    TServerProcess first;
    ASSERT_TRUE(first.Url.isValid());
    if (TUpgradeIntake::ThreadsForThisProcess() > 0) {
        EXPECT_GT(ListeningSockets(quint16(first.Url.port())), 1);
    }
    QProcess second;
    second.setProgram(QCoreApplication::applicationDirPath() + "/voru-server");
    second.setArguments({"--port", QString::number(first.Url.port()), "--no-store"});
    second.start();
    ASSERT_TRUE(second.waitForFinished(20000));
    EXPECT_EQ(second.exitCode(), 2);
    EXPECT_TRUE(second.readAllStandardError().contains("cannot listen"));
    TRawClient client(first.Url);
    EXPECT_TRUE(client.Opened);
}

} // namespace
