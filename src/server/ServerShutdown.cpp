// The game server's end for a restart, and what it counts for a scraper.
//
// A restart must lose nothing a client has seen and leave every client
// knowing it may come straight back: so the server first stops changing its
// tables, has the store commit what is queued, and only then tells each
// client with close code 1012 (service restart), which the clients take as
// the sign to reconnect at once rather than after their usual pauses.
// (A frame {"type":"restarting"} comes just before the close, for clients
// whose WebSocket library does not hand the code on.)

#include "GameServer.h"

#include "ErrorReport.h"
#include "WebSocket.h"
#include "WebSocketServer.h"

#include <QTcpServer>

namespace {
constexpr auto ServiceRestart = QWebSocketProtocol::CloseCode(1012);
// How often Shutdown looks whether every client has answered its close.
constexpr int CloseCheckMs = 10;
} // namespace

void TGameServer::CloseForRestart(TWebSocket* socket) {
    ClosedForRestart.emplace_back(socket);
    // Said in a frame as well as by the close code: some WebSocket clients
    // (Qt's among them) take 1012 for a protocol error and hand on 1002.
    Send(socket, R"({"type":"restarting"})");
    // The close goes after that frame, and the connection ends only once
    // the peer could read both.
    CloseWhenWritten(socket, int(ServiceRestart), "the server is restarting");
}

void TGameServer::Shutdown(std::function<void()> done, int waitMs) {
    if (Stopping) return;
    Stopping = true;
    Log("stopping: no new connections; committing, then closing every connection");
    Listener->close();
    if (FlushStore) FlushStore();
    // Upgrades the WebSocket server finished but nobody took yet.
    while (TWebSocket* socket = Server->nextPendingConnection()) {
        socket->setParent(this);
        CloseForRestart(socket);
    }
    for (TWebSocket* socket : Connections.keys())
        CloseForRestart(socket);
    // Each client answers the close; the server then closes the TCP
    // connection, and the socket goes (OnDisconnected). A client that does
    // not answer is given up after waitMs: its close frame was written.
    auto* check = new QTimer(this);
    QElapsedTimer waited;
    waited.start();
    connect(check, &QTimer::timeout, this, [this, check, waited, waitMs, done] {
        std::erase_if(ClosedForRestart, [](const QPointer<TWebSocket>& s) {
            return !s || s->state() == QAbstractSocket::UnconnectedState;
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

bool TGameServer::Reopen(const QHostAddress& address, quint16 port, QString& error) {
    if (!Stopping) {
        error = "the server is serving";
        return false;
    }
    Stopping = false;
    const qint64 now = Clock.elapsed();
    for (auto& [code, entryPointer] : Tables) {
        TTableEntry& entry = *entryPointer;
        entry.ComputerDue.fill(false);
        const TTableStage stage = entry.Table->Stage();
        const bool kept = stage != TTableStage::Waiting && stage != TTableStage::Over;
        for (int s = 1; s <= 3 && kept; ++s) {
            if (entry.Computers[std::size_t(s)] || entry.TokenHashes[std::size_t(s)].isEmpty())
                continue;
            KeepAway(entry, s);
        }
        if (TableIsEmpty(entry) && entry.EmptySince == 0) entry.EmptySince = now;
        RunComputers(entry);
        // As a restored table's: every wait and reserve starts anew.
        entry.MoveClock = TMoveClock(entry.MoveClock.Settings());
        RunClock(entry);
    }
    return Listen(address, port, error);
}

TServerMetrics TGameServer::Metrics() const {
    TServerMetrics m;
    m.Tables = TableCount();
    m.Connections = ConnectionCount();
    m.MovesAccepted = MovesAccepted;
    if (StoreCounters) m.Store = StoreCounters();
    m.Healthy = StoreAnswers();
    m.UptimeSeconds = double(Clock.elapsed()) / 1000.0;
    return m;
}
