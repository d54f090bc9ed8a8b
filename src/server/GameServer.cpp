#include "GameServer.h"

#include "DirectSocket.h"
#include "ErrorReport.h"
#include "HttpFront.h"
#include "Secrets.h"
#include "TableState.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QSslServer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QWebSocket>
#include <algorithm>
#include <cstdio>

namespace {

// Frames larger than this are cut off by the socket itself; a frame up to it
// is read and refused with a reason (MaxClientFrameBytes).
constexpr qint64 SocketFrameLimit = 64 * 1024;
constexpr int SweepMs = 1000;
constexpr int CloseWaitMs = 5000;
constexpr qint64 AddressWindowMs = 60000;

QByteArray Frame(const QJsonObject& json) {
    return QJsonDocument(json).toJson(QJsonDocument::Compact);
}

// The table a request's path names: a path that ends in /t/CODE names CODE
// (whatever comes before it, so a proxy may serve the game under a path of
// its own); any other path names none, as every path did before codes were
// routed. False when /t/ is followed by something that is no code.
bool PathTableCode(const QString& path, QString& code) {
    const QStringList parts = path.split('/', Qt::SkipEmptyParts);
    code.clear();
    if (parts.size() < 2 || parts[parts.size() - 2] != "t") return true;
    code = NormalTableCode(parts.back());
    return !code.isEmpty();
}

} // namespace

TGameServer::TGameServer(TServerConfig config, bool secure, QObject* parent)
    : QObject(parent), Config(std::move(config)), Secure(secure),
      Listener(secure ? static_cast<QTcpServer*>(new QSslServer(this)) : new TDirectServer(this)),
      Server(new QWebSocketServer("voru-server", QWebSocketServer::NonSecureMode, this)),
      SeededShuffle(Config.Seed.value_or(0)) {
    Clock.start();
    // The server takes the connections itself: so it can tell TCP to send
    // every frame at once (see LowDelay.h), which QWebSocketServer gives no
    // way to, and so the same port serves the browser page (HttpFront.h),
    // which hands each WebSocket upgrade on to the WebSocket server. A TLS
    // handshake that fails costs nothing more: the socket never comes here.
    auto* front =
        new THttpFront([this](QTcpSocket* tcp) { Server->handleConnection(tcp); }, ":/web", this);
    connect(Listener, &QTcpServer::pendingConnectionAvailable, this, [this, front] {
        while (QTcpSocket* tcp = Listener->nextPendingConnection()) {
            tcp->setSocketOption(QAbstractSocket::LowDelayOption, 1);
            front->Take(tcp);
        }
    });
    connect(Server, &QWebSocketServer::newConnection, this,
            [this] { Guarded([this] { OnNewConnection(); }); });
    connect(&SweepTimer, &QTimer::timeout, this, [this] { Guarded([this] { Sweep(); }); });
    SweepTimer.start(SweepMs);
}

TGameServer::~TGameServer() {
    if (Config.Stats && !HandlingUs.empty()) {
        std::sort(HandlingUs.begin(), HandlingUs.end());
        const auto at = [&](double p) {
            return HandlingUs[std::min(HandlingUs.size() - 1,
                                       std::size_t(p * double(HandlingUs.size())))];
        };
        std::fprintf(stderr, "voru-server: handled %zu messages: p50 %.0f us, p99 %.0f us\n",
                     HandlingUs.size(), at(0.5), at(0.99));
    }
    // The sockets are the server's children; their signals must not reach a
    // half-destroyed server.
    for (QWebSocket* socket : Connections.keys())
        socket->disconnect(this);
}

void TGameServer::SetSslConfiguration(const QSslConfiguration& ssl) {
    if (auto* tls = qobject_cast<QSslServer*>(Listener)) tls->setSslConfiguration(ssl);
}

bool TGameServer::Listen(const QHostAddress& address, quint16 port, QString& error) {
    // Many clients coming back at once (after a restart or a network fault)
    // would overflow the default queue of 50 and wait out the kernel's
    // retries; the system's own cap (somaxconn) still applies.
    Listener->setListenBacklogSize(4096);
    if (Listener->listen(address, port)) return true;
    error = Listener->errorString();
    return false;
}

quint16 TGameServer::Port() const {
    return Listener->serverPort();
}

QHostAddress TGameServer::Address() const {
    return Listener->serverAddress();
}

const TTable* TGameServer::FindTable(const QString& code) const {
    const auto it = Tables.find(code);
    return it == Tables.end() ? nullptr : it->second->Table.get();
}

void TGameServer::Log(const QString& line) const {
    if (!Config.Log) return;
    std::fprintf(stderr, "voru-server: %s\n", qPrintable(line));
}

TDeck TGameServer::NextDeck() {
    if (Config.Seed) return ShuffledDeck(StandardCardSet(), SeededShuffle);
    return ShuffledDeck(StandardCardSet(),
                        [](uint64_t n) { return QRandomGenerator::system()->bounded(quint64(n)); });
}

// -- Connections --------------------------------------------------------------------

void TGameServer::OnNewConnection() {
    while (QWebSocket* socket = Server->nextPendingConnection()) {
        socket->setParent(this);
        socket->setMaxAllowedIncomingFrameSize(SocketFrameLimit);
        socket->setMaxAllowedIncomingMessageSize(SocketFrameLimit);
        if (Connections.size() >= Config.MaxConnections) {
            Send(socket,
                 Frame({{"type", "refused"}, {"reason", "the server is full; try again later"}}));
            socket->close(QWebSocketProtocol::CloseCode(1013), "the server is full");
            socket->deleteLater();
            continue;
        }
        QString pathTable;
        if (!PathTableCode(socket->requestUrl().path(), pathTable)) {
            Send(socket, Frame({{"type", "refused"},
                                {"reason", "the path names no table: /t/ must be followed by a "
                                           "table code"}}));
            socket->close(QWebSocketProtocol::CloseCodePolicyViolated, "no table code in the path");
            socket->deleteLater();
            continue;
        }
        TConnection c;
        c.Socket = socket;
        c.Id = ++ConnectionIds;
        c.PathTable = pathTable;
        c.Address = socket->peerAddress().toString();
        c.Credit = Config.MessageBurst;
        c.CreditTime = c.LastHeard = Clock.elapsed();
        Connections.insert(socket, c);
        connect(socket, &QWebSocket::textMessageReceived, this,
                [this, socket](const QString& text) { Guarded([&] { OnMessage(socket, text); }); });
        connect(socket, &QWebSocket::binaryMessageReceived, this,
                [this, socket](const QByteArray&) {
                    Guarded([&] {
                        auto it = Connections.find(socket);
                        if (it != Connections.end()) Fault(*it, "messages are JSON text frames");
                    });
                });
        connect(socket, &QWebSocket::pong, this, [this, socket](quint64, const QByteArray&) {
            auto it = Connections.find(socket);
            if (it == Connections.end()) return;
            it->LastHeard = Clock.elapsed();
            it->Pinged = false;
        });
        connect(socket, &QWebSocket::disconnected, this,
                [this, socket] { Guarded([&] { OnDisconnected(socket); }); });
    }
}

bool TGameServer::TakeCredit(TConnection& c) {
    const qint64 now = Clock.elapsed();
    c.Credit = std::min(Config.MessageBurst,
                        c.Credit + double(now - c.CreditTime) * Config.MessagesPerSecond / 1000.0);
    c.CreditTime = now;
    if (c.Credit < 1) return false;
    c.Credit -= 1;
    return true;
}

void TGameServer::OnMessage(QWebSocket* socket, const QString& text) {
    if (!Config.Stats) {
        Receive(socket, text);
        return;
    }
    QElapsedTimer handling;
    handling.start();
    Receive(socket, text);
    // Bounded: the first ten million are plenty for the percentiles.
    if (HandlingUs.size() < 10000000)
        HandlingUs.push_back(float(handling.nsecsElapsed()) / 1000.0f);
}

void TGameServer::Receive(QWebSocket* socket, const QString& text) {
    auto it = Connections.find(socket);
    if (it == Connections.end()) return;
    TConnection& c = *it;
    c.LastHeard = Clock.elapsed();
    c.Pinged = false;
    if (!TakeCredit(c)) {
        Fault(c, "too many messages; slow down");
        return;
    }
    TClientMessage message;
    QString error;
    if (!ParseClientMessage(text.toUtf8(), message, error)) {
        Fault(c, error);
        return;
    }
    if (!c.Greeted) {
        if (message.Type != TClientMessage::Hello) {
            Send(socket,
                 Frame({{"type", "refused"},
                        {"reason", "the first message is hello with the protocol version"}}));
            Close(socket, "no hello");
            return;
        }
        if (message.Version < OldestProtocolVersion || message.Version > ProtocolVersion) {
            Send(socket,
                 Frame({{"type", "refused"},
                        {"reason", QString("this server speaks protocol versions %1 and %2, not %3")
                                       .arg(OldestProtocolVersion)
                                       .arg(ProtocolVersion)
                                       .arg(message.Version)},
                        {"version", ProtocolVersion}}));
            Close(socket, "unknown protocol version");
            return;
        }
        c.Greeted = true;
        c.Version = message.Version;
        // The grace lets a client tell its player how long an away seat is kept.
        Send(socket,
             Frame({{"type", "welcome"}, {"version", c.Version}, {"grace", Config.GraceMs}}));
        return;
    }
    if (FitsPath(c, message)) Handle(c, message);
}

bool TGameServer::FitsPath(TConnection& c, const TClientMessage& m) {
    if (c.PathTable.isEmpty()) return true;
    const bool joins = m.Type == TClientMessage::Join || m.Type == TClientMessage::Resume;
    if (m.Type != TClientMessage::NewTable && !joins) return true;
    if (joins && NormalTableCode(m.Code) == c.PathTable) return true;
    const QString request = m.Type == TClientMessage::NewTable ? "newTable"
                            : m.Type == TClientMessage::Join   ? "join"
                                                               : "resume";
    Refuse(c, request,
           QString("this connection was opened for table %1; connect to / for a new table, or to "
                   "/t/CODE for the table CODE")
               .arg(c.PathTable));
    return false;
}

void TGameServer::OnDisconnected(QWebSocket* socket) {
    auto it = Connections.find(socket);
    if (it == Connections.end()) return;
    const QString code = it->Table;
    const int seat = it->Seat;
    Connections.erase(it);
    socket->deleteLater();
    if (code.isEmpty()) return;
    const auto t = Tables.find(code);
    if (t == Tables.end()) return;
    TTableEntry& entry = *t->second;
    if (entry.Sockets[std::size_t(seat)] != socket) return;
    entry.Sockets[std::size_t(seat)] = nullptr;
    if (entry.Table->Stage() == TTableStage::Waiting || entry.Table->Stage() == TTableStage::Over) {
        // Nothing to keep: a seat of a game not begun is free again.
        if (entry.Table->Stage() == TTableStage::Waiting) entry.Table->Leave(seat);
        Publish(entry);
        DropTableIfEmpty(code);
        return;
    }
    entry.Table->SetAway(seat, true);
    const uint64_t epoch = ++entry.AwayEpoch[std::size_t(seat)];
    Log(QString("table %1: seat %2 lost its connection; kept for %3 ms")
            .arg(code)
            .arg(seat)
            .arg(Config.GraceMs));
    QTimer::singleShot(Config.GraceMs, this, [this, code, seat, epoch] {
        Guarded([&] { SeatLost(code, seat, epoch); });
    });
    Publish(entry);
}

void TGameServer::SeatLost(const QString& code, int seat, uint64_t epoch) {
    const auto t = Tables.find(code);
    if (t == Tables.end()) return;
    TTableEntry& entry = *t->second;
    if (entry.AwayEpoch[std::size_t(seat)] != epoch || entry.Sockets[std::size_t(seat)]) return;
    Log(QString("table %1: seat %2 did not come back; it has left").arg(code).arg(seat));
    entry.Table->Leave(seat);
    entry.Tokens[std::size_t(seat)].clear();
    Publish(entry);
    DropTableIfEmpty(code);
}

void TGameServer::Sweep() {
    const qint64 now = Clock.elapsed();
    std::vector<QWebSocket*> idle;
    for (auto it = Connections.begin(); it != Connections.end(); ++it) {
        TConnection& c = *it;
        const qint64 quiet = now - c.LastHeard;
        if (quiet >= Config.IdleCloseMs) {
            idle.push_back(c.Socket);
        } else if (quiet >= Config.IdlePingMs && !c.Pinged) {
            c.Pinged = true;
            c.Socket->ping();
        }
    }
    // Closed after the walk: a close may take the connection out of the list.
    for (QWebSocket* socket : idle)
        Close(socket, "idle");
    std::vector<QString> empty;
    for (const auto& [code, entry] : Tables)
        if (TableIsEmpty(*entry) && now - entry->EmptySince >= Config.EmptyTableMs)
            empty.push_back(code);
    for (const QString& code : empty) {
        Log(QString("table %1: nobody is at it; dropped").arg(code));
        Tables.erase(code);
    }
    for (auto it = Addresses.begin(); it != Addresses.end();)
        it = now - it->WindowStart >= AddressWindowMs ? Addresses.erase(it) : std::next(it);
}

TGameServer::TAddressCount& TGameServer::CountFor(const QString& address) {
    TAddressCount& count = Addresses[address];
    const qint64 now = Clock.elapsed();
    if (now - count.WindowStart >= AddressWindowMs) count = {now, 0, 0};
    return count;
}

void TGameServer::Send(QWebSocket* socket, const QByteArray& frame) {
    socket->sendTextMessage(QString::fromUtf8(frame));
    // Written now, not on the next round of the event loop: sooner, and the
    // socket never waits to write unless the peer reads too slowly.
    socket->flush();
}

void TGameServer::Refuse(TConnection& c, const QString& request, const QString& reason) {
    Send(c.Socket, Frame({{"type", "error"}, {"request", request}, {"reason", reason}}));
}

void TGameServer::Fault(TConnection& c, const QString& reason) {
    ++c.Faults;
    Send(c.Socket, Frame({{"type", "error"}, {"request", ""}, {"reason", reason}}));
    if (c.Faults >= Config.MaxFaults) {
        Log(QString("a connection from %1 sent %2 faulty messages; closed")
                .arg(c.Address)
                .arg(c.Faults));
        Close(c.Socket, "too many faulty messages");
    }
}

void TGameServer::Close(QWebSocket* socket, const QString& reason) {
    socket->close(QWebSocketProtocol::CloseCodePolicyViolated, reason);
    // A peer that never answers the close does not keep its socket.
    QTimer::singleShot(CloseWaitMs, socket, [socket] { socket->abort(); });
}
