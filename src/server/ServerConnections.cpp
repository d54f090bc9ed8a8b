#include "server/ServerConnections.h"

#include "platform/ErrorReport.h"
#include "server/Descriptors.h"
#include "server/DirectSocket.h"
#include "server/FrameGuard.h"
#include "server/HttpFront.h"
#include "server/MessageFrame.h"
#include "server/Protocol.h"
#include "server/Secrets.h"
#include "server/WebSocket.h"
#include "server/WebSocketServer.h"
#include "server/WriteBatch.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <limits>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Frames larger than this are cut off by the socket itself; a frame up to it
// is read and refused with a reason (MaxClientFrameBytes).
constexpr qint64 SocketFrameLimit = 64 * 1024;
constexpr int SweepMs = 1000;
constexpr int CloseWaitMs = 5000;
constexpr int CloseCheckMs = 250;
constexpr int AcceptRetryMs = 200;

// Tells when the socket it belongs to goes: a child is destroyed with its
// parent whatever became of the parent's signals (the WebSocket takes them
// all from its socket when it goes).
class TSocketLife : public QObject {
  public:
    TSocketLife(QObject* socket, std::function<void()> gone)
        : QObject(socket), Gone(std::move(gone)) {}
    ~TSocketLife() override { Gone(); }

  private:
    std::function<void()> Gone;
};

QString PeerKey(const QHostAddress& address, quint16 port) {
    return address.toString() + ' ' + QString::number(port);
}

// The table a request's path names: a path that ends in /t/CODE names CODE
// (whatever comes before it, so a proxy may serve the game under a path of
// its own); any other path names none, as every path did before codes were
// routed. False when /t/ is followed by something that is no code, or by
// nothing.
bool PathTableCode(const QString& path, QString& code) {
    const QStringList parts = path.split('/', Qt::SkipEmptyParts);
    code.clear();
    if (!parts.isEmpty() && parts.back() == "t" && path.endsWith('/')) return false;
    if (parts.size() < 2 || parts[parts.size() - 2] != "t") return true;
    code = NormalTableCode(parts.back());
    return !code.isEmpty();
}

} // namespace

TServerConnections::TServerConnections(TServerConfig config, bool secure, QObject* parent)
    : QObject(parent), Config(std::move(config)),
      Listener(secure ? static_cast<QTcpServer*>(new QSslServer(this)) : new TDirectServer(this)),
      Server(new TWebSocketServer("voru-server", TWebSocketServer::NonSecureMode, this)) {
    Clock.start();
    // The server takes the connections itself: so it can tell TCP to send
    // every frame at once (see LowDelay.h), which QWebSocketServer gives no
    // way to, and so the same port serves the browser page (HttpFront.h),
    // which hands each WebSocket upgrade on to the WebSocket server. A TLS
    // handshake that fails costs nothing more: the socket never comes here.
    Http = new THttpFront([this](QTcpSocket* tcp) { OnUpgrade(tcp); }, ":/web", this);
    connect(Listener, &QTcpServer::pendingConnectionAvailable, this, [this] { TakeConnections(); });
    connect(Listener, &QTcpServer::acceptError, this, [this](QAbstractSocket::SocketError) {
        // Out of descriptors (used elsewhere in the process) or of memory:
        // Qt stops accepting; the server tries again a little later, or
        // when one of its own sockets goes.
        if (!AcceptFailing)
            Log("cannot accept a connection: " + Listener->errorString() + "; waiting");
        AcceptFailing = AcceptPaused = true;
        QTimer::singleShot(AcceptRetryMs, this, [this] { Guarded([this] { ResumeAccepting(); }); });
    });
    // Loaded now, while descriptors are free: the WebSocket module asks for
    // the TLS library for every new connection.
    QSslSocket::supportsSsl();
    connect(Server, &TWebSocketServer::newConnection, this,
            [this] { Guarded([this] { OnNewConnection(); }); });
    connect(&SweepTimer, &QTimer::timeout, this, [this] { Guarded([this] { Sweep(); }); });
    SweepTimer.start(SweepMs);
}

TServerConnections::~TServerConnections() {
    ReportHandling();
    // The sockets are children of this; their signals must not reach it
    // half-destroyed.
    for (TWebSocket* socket : Connections.keys())
        socket->disconnect(this);
}

void TServerConnections::ReportHandling() {
    if (Config.Stats && !HandlingUs.empty()) {
        std::sort(HandlingUs.begin(), HandlingUs.end());
        const auto at = [&](double p) {
            return HandlingUs[std::min(HandlingUs.size() - 1,
                                       std::size_t(p * double(HandlingUs.size())))];
        };
        std::fprintf(stderr, "voru-server: handled %zu messages: p50 %.0f us, p99 %.0f us\n",
                     HandlingUs.size(), at(0.5), at(0.99));
    }
    HandlingUs.clear();
}

void TServerConnections::SetSslConfiguration(const QSslConfiguration& ssl) {
    if (auto* tls = qobject_cast<QSslServer*>(Listener)) tls->setSslConfiguration(ssl);
}

bool TServerConnections::Listen(const QHostAddress& address, quint16 port, QString& error) {
    // Many clients coming back at once (after a restart or a network fault)
    // would overflow the default queue of 50 and wait out the kernel's
    // retries; the system's own cap (somaxconn) still applies, and a host
    // may raise it (docs/hosting.md).
    Listener->setListenBacklogSize(16384);
    if (!ListenOn(Listener, address, port)) {
        error = Listener->errorString();
        return false;
    }
    // Every connection is a descriptor. Below the limit, room is kept for
    // what else the process opens later (a quarter of a small limit); of
    // the rest, what the process holds now aside, the WebSocket connections
    // stay below all but a few, so a refusal can still be written; and when
    // even that is used up, or the descriptors come near the limit, the
    // listener waits for a socket to go: Qt's listener that cannot accept
    // for want of a descriptor tries again at once, again and again. The
    // few kept for refusals are an eighth of a small budget but never more
    // than 512: at a limit of 20,000 an eighth would keep 6,000 tables
    // (18,000 connections) off a process that has room for them.
    const int limit = DescriptorLimit();
    const int room = std::min(64, limit / 4);
    DescriptorCeiling = limit - std::max(2, room / 2);
    SocketBudget = std::max(2, limit - room - LowestFreeDescriptor());
    MaxConnections =
        std::max(1, std::min(Config.MaxConnections,
                             SocketBudget - std::max(4, std::min(512, SocketBudget / 8))));
    // Accepted but not taken yet, at most: when the server takes no more,
    // Qt's listener stops there. TLS handshakes under way count as well.
    Listener->setMaxPendingConnections(std::clamp(room / 4, 1, 30));
    StartIntake(Listener);
    return true;
}

quint16 TServerConnections::Port() const {
    return Listener->serverPort();
}

QHostAddress TServerConnections::Address() const {
    return Listener->serverAddress();
}

void TServerConnections::Log(const QString& line) const {
    if (!Config.Log) return;
    std::fprintf(stderr, "voru-server: %s\n", qPrintable(line));
}

// -- Connections --------------------------------------------------------------------

void TServerConnections::OnNewTcp(QTcpSocket* tcp) {
    tcp->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    AcceptFailing = false;
    // Nobody else deletes it: neither the WebSocket server nor the
    // WebSocket on it (which goes first, see OnNewConnection).
    connect(tcp, &QAbstractSocket::disconnected, tcp, &QObject::deleteLater);
    ++OpenSockets;
    const QString peer = PeerKey(tcp->peerAddress(), tcp->peerPort());
    const QPointer<TServerConnections> self(this);
    new TSocketLife(tcp, [this, self, tcp, peer] {
        if (!self) return;
        --OpenSockets;
        const auto it = TcpOf.find(peer);
        if (it != TcpOf.end() && it.value() == tcp) TcpOf.erase(it);
        // Not while a socket is being destroyed.
        if (AcceptPaused)
            QMetaObject::invokeMethod(
                this, [this] { Guarded([this] { ResumeAccepting(); }); }, Qt::QueuedConnection);
    });
    // Descriptors are given lowest first: one this high means nearly all
    // below it are taken.
    LowestFree = std::max(LowestFree, int(tcp->socketDescriptor()) + 1);
}

bool TServerConnections::AtSocketLimit() const {
    return OpenSockets >= SocketBudget || LowestFree >= DescriptorCeiling;
}

void TServerConnections::TakeConnections() {
    while (!AtSocketLimit()) {
        QTcpSocket* tcp = Listener->nextPendingConnection();
        if (!tcp) return;
        OnNewTcp(tcp);
        Http->Take(tcp);
    }
    if (AcceptPaused) return;
    AcceptPaused = true;
    Listener->pauseAccepting();
    Log(QString("holding %1 sockets, as many as the descriptor limit allows; waiting for one to go")
            .arg(OpenSockets));
}

void TServerConnections::ResumeAccepting() {
    if (!AcceptPaused) return;
    LowestFree = LowestFreeDescriptor();
    if (AtSocketLimit()) return;
    AcceptPaused = false;
    Listener->resumeAccepting();
    TakeConnections();
}

int TServerConnections::LowestFreeDescriptor() const {
    // The descriptor the system would give next, asked for and given back.
    const int probe = ::fcntl(int(Listener->socketDescriptor()), F_DUPFD_CLOEXEC, 0);
    if (probe < 0) return DescriptorCeiling;
    ::close(probe);
    return probe;
}

void TServerConnections::OnUpgrade(QTcpSocket* tcp) {
    // The request head is still in the buffer (HttpFront.h), the frames
    // follow it.
    // One upgraded already (UpgradeIntake.h) has no head left in it.
    const auto* direct = dynamic_cast<const TDirectSocket*>(tcp);
    const qsizetype head = direct && direct->Upgraded()
                               ? -4
                               : tcp->peek(THttpFront::MaxHeadBytes + 4).indexOf("\r\n\r\n");
    // The guard goes with tcp, which may outlive the server.
    const QPointer<TServerConnections> self(this);
    new TFrameGuard(tcp, head + 4, [this, self, tcp] {
        if (!self) return;
        Guarded([&] {
            // Before the WebSocket connection exists, OnNewConnection asks the guard.
            for (auto it = Connections.begin(); it != Connections.end(); ++it)
                if (it->Tcp == tcp) {
                    Log(QString("a connection from %1 sent a frame without a mask; closed")
                            .arg(it->Address));
                    Close(it->Socket, "client frames must be masked",
                          QWebSocketProtocol::CloseCodeProtocolError);
                    return;
                }
        });
    });
    TcpOf.insert(PeerKey(tcp->peerAddress(), tcp->peerPort()), tcp);
    Server->handleConnection(tcp);
}

void TServerConnections::RefuseConnection(TWebSocket* socket, int code, const QString& reason) {
    Send(socket, Frame({{"type", "refused"}, {"reason", reason}}));
    CloseWhenWritten(socket, code, reason);
}

QObject* TServerConnections::SocketParent() {
    constexpr std::size_t Parents = 128;
    if (SocketParents.empty())
        for (std::size_t i = 0; i < Parents; ++i)
            SocketParents.push_back(new QObject(this));
    return SocketParents[NextSocketParent++ % Parents];
}

void TServerConnections::OnNewConnection() {
    while (TWebSocket* socket = Server->nextPendingConnection()) {
        socket->setParent(SocketParent());
        // An upgrade that was under way when the server began to stop.
        if (Stopping) {
            CloseForRestart(socket);
            continue;
        }
        socket->setMaxAllowedIncomingFrameSize(SocketFrameLimit);
        socket->setMaxAllowedIncomingMessageSize(SocketFrameLimit);
        const QString peer = PeerKey(socket->peerAddress(), socket->peerPort());
        QTcpSocket* tcp = TcpOf.value(peer);
        TFrameGuard* guard = tcp ? tcp->findChild<TFrameGuard*>() : nullptr;
        // The socket under it goes with it.
        if (tcp) connect(socket, &QObject::destroyed, tcp, &QObject::deleteLater);
        // The WebSocket server is done with the socket. Left connected to
        // it, every socket it ever upgraded would be on its list of senders,
        // which it walks at each handshake and each socket's end (it asks
        // for the sender): with thousands, that cost more than the rest.
        if (tcp) tcp->disconnect(Server);
        if (guard) guard->Attach();
        const QString address = socket->peerAddress().toString();
        QString pathTable;
        if (guard && guard->Unmasked()) {
            CloseWhenWritten(socket, QWebSocketProtocol::CloseCodeProtocolError,
                             "client frames must be masked");
        } else if (Connections.size() >= MaxConnections) {
            RefuseConnection(socket, 1013, "the server is full; try again later");
        } else if (ConnectionsFrom.value(address) >= Config.MaxConnectionsPerAddress) {
            RefuseConnection(socket, 1013,
                             "too many connections from this address; try again later");
        } else if (!PathTableCode(socket->requestUrl().path(), pathTable)) {
            RefuseConnection(socket, QWebSocketProtocol::CloseCodePolicyViolated,
                             "the path names no table: /t/ must be followed by a table code");
        } else {
            Accept(socket, tcp, address, pathTable);
            // Its entry holds the TCP socket from now on.
            TcpOf.remove(peer);
        }
    }
}

void TServerConnections::Accept(TWebSocket* socket, QTcpSocket* tcp, const QString& address,
                                const QString& pathTable) {
    TConnection c;
    c.Socket = socket;
    c.Id = ++ConnectionIds;
    c.Tcp = tcp;
    c.PathTable = pathTable;
    c.Address = address;
    c.Credit = Config.MessageBurst;
    c.CreditTime = c.LastHeard = Clock.elapsed();
    Connections.insert(socket, c);
    ++ConnectionsFrom[address];
    connect(socket, &TWebSocket::textMessageReceived, this,
            [this, socket](const QString& text) { Guarded([&] { OnMessage(socket, text); }); });
    connect(socket, &TWebSocket::binaryMessageReceived, this, [this, socket](const QByteArray&) {
        Guarded([&] {
            auto it = Connections.find(socket);
            if (it != Connections.end() && !it->Closing)
                Fault(*it, "messages are JSON text frames");
        });
    });
    connect(socket, &TWebSocket::pong, this, [this, socket](quint64, const QByteArray&) {
        auto it = Connections.find(socket);
        if (it == Connections.end()) return;
        it->LastHeard = Clock.elapsed();
        it->Pinged = false;
    });
    // Queued: a frame written to a peer that has gone reports the loss at
    // once, inside whatever sent it, and the seat's table may not change (or
    // go) under the handler that was writing.
    connect(
        socket, &TWebSocket::disconnected, this,
        [this, socket] { Guarded([&] { OnDisconnected(socket); }); }, Qt::QueuedConnection);
}

bool TServerConnections::TakeCredit(TConnection& c) {
    const qint64 now = Clock.elapsed();
    c.Credit = std::min(Config.MessageBurst,
                        c.Credit + double(now - c.CreditTime) * Config.MessagesPerSecond / 1000.0);
    c.CreditTime = now;
    if (c.Credit < 1) return false;
    c.Credit -= 1;
    return true;
}

void TServerConnections::OnMessage(TWebSocket* socket, const QString& text) {
    // Once stopping, a message would change a table after its last commit.
    if (Stopping) return;
    // What the message makes the server write, one send per connection.
    TWriteBatch batch;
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

void TServerConnections::Receive(TWebSocket* socket, const QString& text) {
    auto it = Connections.find(socket);
    if (it == Connections.end()) return;
    TConnection& c = *it;
    if (c.Closing) return;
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
        if (Tables) Tables->Greeted({socket, c.Id, c.Address, c.PathTable, c.Version});
        return;
    }
    if (FitsPath(c, message) && Tables) Tables->Message(socket, message);
}

bool TServerConnections::FitsPath(TConnection& c, const TClientMessage& m) {
    if (c.PathTable.isEmpty()) return true;
    const bool joins = m.Type == TClientMessage::Join || m.Type == TClientMessage::Resume ||
                       m.Type == TClientMessage::Watch;
    if (m.Type != TClientMessage::NewTable && !joins) return true;
    if (joins && NormalTableCode(m.Code) == c.PathTable) return true;
    const QString request = m.Type == TClientMessage::NewTable ? "newTable"
                            : m.Type == TClientMessage::Join   ? "join"
                            : m.Type == TClientMessage::Watch  ? "watch"
                                                               : "resume";
    Send(c.Socket,
         ErrorFrame(request, QString("this connection was opened for table %1; connect to / for "
                                     "a new table, or to /t/CODE for the table CODE")
                                 .arg(c.PathTable)));
    return false;
}

void TServerConnections::OnDisconnected(TWebSocket* socket) {
    auto it = Connections.find(socket);
    if (it == Connections.end()) return;
    const auto from = ConnectionsFrom.find(it->Address);
    if (from != ConnectionsFrom.end() && --from.value() <= 0) ConnectionsFrom.erase(from);
    Connections.erase(it);
    socket->deleteLater();
    if (Tables) Tables->Gone(socket);
}

void TServerConnections::Sweep() {
    if (Stopping) return;
    const qint64 now = Clock.elapsed();
    // Descriptors the rest of the process opened count as well.
    if (!AcceptPaused) {
        LowestFree = LowestFreeDescriptor();
        if (AtSocketLimit()) TakeConnections();
    }
    std::vector<TWebSocket*> idle;
    for (auto it = Connections.begin(); it != Connections.end(); ++it) {
        TConnection& c = *it;
        const qint64 quiet = now - c.LastHeard;
        if (quiet >= Config.IdleCloseMs) {
            idle.push_back(c.Socket);
        } else if (quiet >= Config.IdlePingMs && !c.Pinged && !c.Closing) {
            c.Pinged = true;
            c.Socket->ping();
        }
    }
    // Closed after the walk: a close may take the connection out of the list.
    for (TWebSocket* socket : idle)
        Close(socket, "idle");
}

void TServerConnections::Send(TWebSocket* socket, const QByteArray& frame) {
    // Nothing goes after a close frame.
    if (!ClosingSockets.isEmpty() && ClosingSockets.contains(socket)) return;
    socket->sendTextMessage(QString::fromUtf8(frame));
    // Written now, not on the next round of the event loop: sooner, and the
    // socket never waits to write unless the peer reads too slowly.
    socket->flush();
}

void TServerConnections::Fault(TWebSocket* socket, const QString& reason) {
    auto it = Connections.find(socket);
    if (it == Connections.end()) {
        Send(socket, ErrorFrame("", reason));
        return;
    }
    Fault(*it, reason);
}

void TServerConnections::Fault(TConnection& c, const QString& reason) {
    ++c.Faults;
    Send(c.Socket, ErrorFrame("", reason));
    if (c.Faults >= Config.MaxFaults) {
        Log(QString("a connection from %1 sent %2 faulty messages; closed")
                .arg(c.Address)
                .arg(c.Faults));
        Close(c.Socket, "too many faulty messages");
    }
}

void TServerConnections::Close(TWebSocket* socket, const QString& reason, int code) {
    auto it = Connections.find(socket);
    if (it != Connections.end()) {
        if (it->Closing) return;
        it->Closing = true;
    }
    CloseWhenWritten(socket, code, reason);
}

void TServerConnections::CloseNow(TWebSocket* socket, int code, const QString& reason) {
    socket->close(QWebSocketProtocol::CloseCode(code), reason);
}

bool TServerConnections::Closing(const TWebSocket* socket) const {
    const auto it = Connections.constFind(const_cast<TWebSocket*>(socket));
    return it != Connections.cend() && it->Closing;
}

void TServerConnections::StopListening() {
    StopIntake(Listener);
    Listener->close();
}

void TServerConnections::CloseWhenWritten(TWebSocket* socket, int code, const QString& reason) {
    if (ClosingSockets.contains(socket)) return;
    ClosingSockets.insert(socket);
    connect(socket, &QObject::destroyed, this, [this, socket] { ClosingSockets.remove(socket); });
    if (!Connections.contains(socket))
        connect(socket, &TWebSocket::disconnected, socket, &QObject::deleteLater);
    const auto connection = Connections.constFind(socket);
    const QPointer<QTcpSocket> tcp =
        connection != Connections.cend()
            ? connection->Tcp
            : QPointer<QTcpSocket>(TcpOf.value(PeerKey(socket->peerAddress(), socket->peerPort())));
    if (!tcp) {
        socket->close(QWebSocketProtocol::CloseCode(code), reason);
        return;
    }
    // The close frame goes after every frame before it, written here: the
    // WebSocket would close the socket at once, and a socket closed with
    // bytes unread, or before bytes the peer still sends, resets the
    // connection, and the peer's system drops what the peer has not read
    // yet. So the sending side is shut once all is written: the peer reads
    // to the close frame and then the end of the stream; what it still
    // sends is read; its answer to the close, or its end of the stream,
    // ends the connection.
    const QByteArray why = reason.toUtf8().left(123);
    QByteArray frame;
    frame.append(char(0x88)).append(char(2 + why.size()));
    frame.append(char(code >> 8)).append(char(code & 0xff)).append(why);
    tcp->write(frame);
    // Sent now, whatever a write batch held before it (WriteBatch.h).
    SendBatched(tcp);
    tcp->flush();
    struct TLinger {
        QElapsedTimer Quiet;
        qint64 Left = 0;
        bool Shut = false;
    };
    auto linger = std::make_shared<TLinger>();
    linger->Quiet.start();
    linger->Left = std::numeric_limits<qint64>::max();
    const auto step = [socket, tcp, linger] {
        if (!tcp) return;
        qint64 toWrite = tcp->bytesToWrite();
        // Under TLS, what is encrypted but not yet sent is still to come.
        if (const auto* tls = qobject_cast<const QSslSocket*>(tcp.data()))
            toWrite += tls->encryptedBytesToWrite();
        if (toWrite < linger->Left) linger->Quiet.restart();
        linger->Left = toWrite;
        if (toWrite == 0 && !linger->Shut && tcp->state() == QAbstractSocket::ConnectedState) {
            linger->Shut = true;
            ::shutdown(int(tcp->socketDescriptor()), SHUT_WR);
            linger->Quiet.restart();
        }
        // A peer that reads nothing, or neither answers nor ends, has had
        // its time.
        if (linger->Quiet.elapsed() >= CloseWaitMs) socket->abort();
    };
    step();
    auto* watch = new QTimer(socket);
    connect(watch, &QTimer::timeout, socket, step);
    watch->start(CloseCheckMs);
}
