// The game server's end for a restart: its connections' part.
//
// A restart must lose nothing a client has seen and leave every client
// knowing it may come straight back: so the server first stops changing its
// tables, has the store commit what is queued, and only then tells each
// client with close code 1012 (service restart), which the clients take as
// the sign to reconnect at once rather than after their usual pauses.
// (A frame {"type":"restarting"} comes just before the close, for clients
// whose WebSocket library does not hand the code on.)

#include "server/ServerConnections.h"

#include "platform/ErrorReport.h"
#include "server/DirectSocket.h"
#include "server/WebSocket.h"
#include "server/WebSocketServer.h"

#include <QSslSocket>
#include <QTcpServer>
#include <linux/sockios.h>
#include <sys/ioctl.h>

namespace {
constexpr auto ServiceRestart = QWebSocketProtocol::CloseCode(1012);
// How often Shutdown looks whether every client has answered its close.
constexpr int CloseCheckMs = 10;

// Whether the peer's system has acknowledged every byte written to the
// connection, its close frame the last: the peer then reads the frames and
// the close whatever this process does next, and the connection's end
// need not be waited for (nothing it could still say changes a table).
bool Delivered(const QTcpSocket* tcp) {
    if (tcp->bytesToWrite() > 0) return false;
    if (const auto* tls = qobject_cast<const QSslSocket*>(tcp))
        if (tls->encryptedBytesToWrite() > 0) return false;
    int unacknowledged = 0;
    return ::ioctl(int(tcp->socketDescriptor()), SIOCOUTQ, &unacknowledged) == 0 &&
           unacknowledged == 0;
}
} // namespace

void TServerConnections::CloseForRestart(TWebSocket* socket) {
    ClosedForRestart.emplace_back(socket);
    // Said in a frame as well as by the close code: some WebSocket clients
    // (Qt's among them) take 1012 for a protocol error and hand on 1002.
    Send(socket, R"({"type":"restarting"})");
    // The close goes after that frame, and the connection ends only once
    // the peer could read both.
    CloseWhenWritten(socket, int(ServiceRestart), "the server is restarting");
}

void TServerConnections::Shutdown(const std::function<void()>& commit, std::function<void()> done,
                                  int waitMs) {
    if (Stopping) return;
    Stopping = true;
    Log("stopping: no new connections; committing, then closing every connection");
    StopListening();
    if (commit) commit();
    // Upgrades the WebSocket server finished but nobody took yet.
    while (TWebSocket* socket = Server->nextPendingConnection()) {
        socket->setParent(SocketParent());
        CloseForRestart(socket);
    }
    for (TWebSocket* socket : Connections.keys())
        CloseForRestart(socket);
    // Done once each client has its close frame: acknowledged by its
    // system (Delivered), or answered, or given up after waitMs: its close
    // frame was written. A connection whose close frame was delivered is
    // left to end with the process, or with its client's answer.
    auto* check = new QTimer(this);
    QElapsedTimer waited;
    waited.start();
    connect(check, &QTimer::timeout, this, [this, check, waited, waitMs, done] {
        std::erase_if(ClosedForRestart, [this](const QPointer<TWebSocket>& s) {
            if (!s || s->state() == QAbstractSocket::UnconnectedState) return true;
            const auto c = Connections.constFind(s.data());
            return c != Connections.cend() && c->Tcp && Delivered(c->Tcp);
        });
        if (!ClosedForRestart.empty() && waited.elapsed() < waitMs) return;
        if (!ClosedForRestart.empty())
            Log(QString("stopping: %1 connections did not answer the close")
                    .arg(ClosedForRestart.size()));
        for (const QPointer<TWebSocket>& s : ClosedForRestart)
            if (s) s->abort();
        ClosedForRestart.clear();
        check->deleteLater();
        if (done) Guarded(done);
    });
    check->start(CloseCheckMs);
}
