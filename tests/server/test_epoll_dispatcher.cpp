// The epoll event dispatcher of voru-server runs an event loop as Qt's own
// dispatchers do: timers fall due in order and repeat until stopped, posted
// and deferred events arrive, and sockets are read and written through their
// notifiers until the loop is told to quit. (The server's tests that start
// voru-server run it too, with every message of the protocol.)

#include "server/EpollDispatcher.h"

#include <QEventLoop>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

struct TLoopRun {
    std::vector<int> Fired;
    int Ticks = 0;
    int Echoes = 0;
    bool Deleted = false;
    bool TimedOut = false;
};

// Runs in a thread whose dispatcher is the epoll one.
void RunLoop(TLoopRun& run) {
    QEventLoop loop;
    for (int ms : {30, 10, 0, 20})
        QTimer::singleShot(ms, [&run, ms] { run.Fired.push_back(ms); });
    QTimer repeat;
    QObject::connect(&repeat, &QTimer::timeout, [&] {
        if (++run.Ticks == 3) repeat.stop();
    });
    repeat.start(5);
    QPointer<QObject> doomed = new QObject;
    doomed->deleteLater();

    // One hundred lines there and back on loopback, one after the other.
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    std::unique_ptr<QTcpSocket> peer;
    QObject::connect(&server, &QTcpServer::newConnection, [&] {
        peer.reset(server.nextPendingConnection());
        QObject::connect(peer.get(), &QTcpSocket::readyRead, [&] {
            while (peer->canReadLine())
                peer->write(peer->readLine());
        });
    });
    QTcpSocket client;
    QObject::connect(&client, &QTcpSocket::connected, [&] { client.write("line\n"); });
    QObject::connect(&client, &QTcpSocket::readyRead, [&] {
        while (client.canReadLine()) {
            client.readLine();
            if (++run.Echoes < 100) client.write("line\n");
        }
    });
    client.connectToHost(QHostAddress::LocalHost, server.serverPort());

    QTimer done;
    QObject::connect(&done, &QTimer::timeout, [&] {
        if (run.Fired.size() == 4 && run.Ticks == 3 && run.Echoes == 100 && !doomed) loop.quit();
    });
    done.start(1);
    QTimer::singleShot(10000, [&] {
        run.TimedOut = true;
        loop.quit();
    });
    loop.exec();
    run.Deleted = doomed.isNull();
}

} // namespace

TEST(EpollDispatcher, RunsTimersPostedEventsAndSockets) {
    TLoopRun run;
    std::unique_ptr<QThread> thread(QThread::create([&run] { RunLoop(run); }));
    thread->setEventDispatcher(new TEpollDispatcher);
    thread->start();
    ASSERT_TRUE(thread->wait(20000));
    EXPECT_FALSE(run.TimedOut);
    EXPECT_EQ(run.Fired, (std::vector<int>{0, 10, 20, 30}));
    EXPECT_EQ(run.Ticks, 3);
    EXPECT_EQ(run.Echoes, 100);
    EXPECT_TRUE(run.Deleted);
}
