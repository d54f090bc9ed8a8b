#include "server/DirectSocket.h"

#include "server/Descriptors.h"
#include "server/UpgradeIntake.h"
#include "server/WriteBatch.h"

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

namespace {

// The length of the payload that follows when data is exactly the header
// of one WebSocket frame from a server (final, unmasked, of a known
// opcode); 0 otherwise.
qint64 PayloadAfterHeader(const char* data, qint64 size) {
    if (size != 2 && size != 4 && size != 10) return 0;
    const auto b0 = uchar(data[0]), b1 = uchar(data[1]);
    const int opcode = b0 & 0x0f;
    if ((b0 & 0xf0) != 0x80 || (b1 & 0x80) || (opcode > 2 && (opcode < 8 || opcode > 10))) return 0;
    const int length = b1 & 0x7f;
    if (length < 126) return size == 2 ? length : 0;
    if (length == 126) return size == 4 ? (qint64(uchar(data[2])) << 8) | uchar(data[3]) : 0;
    if (size != 10) return 0;
    qint64 n = 0;
    for (int i = 2; i < 10; ++i)
        n = (n << 8) | uchar(data[i]);
    return n;
}

} // namespace

TDirectSocket::~TDirectSocket() {
    if (InBatch) TWriteBatch::Forget(this);
}

void TDirectSocket::SendBatched() {
    InBatch = false;
    const QByteArray bytes = std::move(Batched);
    Batched = QByteArray();
    if (bytes.isEmpty() || state() != ConnectedState) return;
    // Past the batch, which may still live: these go now.
    Sending = true;
    writeData(bytes.constData(), bytes.size());
    Sending = false;
}

qint64 TDirectSocket::writeData(const char* data, qint64 size) {
    if (HeldSize == 0 && size >= 2 && uchar(data[0]) == 0x88 && (uchar(data[1]) & 0x7f) == size - 2)
        CloseWritten = true;
    // In a batch, behind what waits already; only while nothing waits in
    // Qt's buffer, which the bytes would otherwise have to follow.
    if (size > 0 && !Sending && TWriteBatch::Active() &&
        (InBatch || (QTcpSocket::bytesToWrite() == 0 && state() == ConnectedState))) {
        if (!InBatch) {
            InBatch = true;
            TWriteBatch::Enlist(this);
        }
        if (HeldSize > 0) Batched.append(Held, HeldSize);
        HeldSize = 0;
        Batched.append(data, size);
        return size;
    }
    if (size <= 0 || QTcpSocket::bytesToWrite() > 0 || state() != ConnectedState) {
        if (HeldSize > 0) {
            QTcpSocket::writeData(Held, HeldSize);
            HeldSize = 0;
        }
        return QTcpSocket::writeData(data, size);
    }
    // A frame's header is written first and its payload next: held, the two
    // go to the system as one, as Qt's buffer sent them.
    if (HeldSize == 0 && PayloadAfterHeader(data, size) > 0) {
        std::memcpy(Held, data, std::size_t(size));
        HeldSize = int(size);
        return size;
    }
    iovec parts[2];
    int count = 0;
    if (HeldSize > 0) parts[count++] = {Held, std::size_t(HeldSize)};
    parts[count++] = {const_cast<char*>(data), std::size_t(size)};
    msghdr message{};
    message.msg_iov = parts;
    message.msg_iovlen = std::size_t(count);
    const ssize_t sent = ::sendmsg(int(socketDescriptor()), &message, MSG_NOSIGNAL | MSG_DONTWAIT);
    const qint64 held = HeldSize;
    HeldSize = 0;
    // An error (or a full socket) is Qt's to handle, as for any write; what
    // the system did not take is Qt's to write later, in order.
    if (sent <= 0) {
        if (held > 0) QTcpSocket::writeData(Held, held);
        return QTcpSocket::writeData(data, size);
    }
    if (sent < held) {
        QTcpSocket::writeData(Held + sent, held - qint64(sent));
        return QTcpSocket::writeData(data, size);
    }
    const qint64 done = qint64(sent) - held;
    if (done == size) return size;
    const qint64 rest = QTcpSocket::writeData(data + done, size - done);
    return rest < 0 ? done : done + rest;
}

TDirectServer::TDirectServer(QObject* parent, QByteArray serverName) : QTcpServer(parent) {
    const int threads = TUpgradeIntake::ThreadsForThisProcess();
    if (threads == 0) return;
    Intake = std::make_unique<TUpgradeIntake>(
        threads, std::move(serverName), this, [this](TUpgradeIntake::TDone& done) {
            if (!done.AcceptedHere) --AtIntake;
            TDirectSocket* socket =
                Hand(done.Descriptor, done.Upgraded ? &done.Target : nullptr, done.Unsent);
            if (!done.AcceptedHere) return;
            if (socket)
                socket->CountedByIntake = true;
            else
                Intake->Taken();
        });
    // Connections Qt's server accepted (it does when the owner lets it
    // accept again) go to the intake too, a few at a time: they hold
    // descriptors the owner does not count yet. Past that, they go the
    // owner's way, which counts them.
    MostAtIntake = std::clamp(DescriptorLimit() / 16, 8, 256);
}

TDirectServer::~TDirectServer() = default;

void TDirectServer::incomingConnection(qintptr descriptor) {
    if (Intake && AtIntake < MostAtIntake) {
        ++AtIntake;
        Intake->Take(int(descriptor));
        return;
    }
    Hand(int(descriptor), nullptr, {});
}

TDirectSocket* TDirectServer::Hand(int descriptor, const QByteArray* target,
                                   const QByteArray& unsent) {
    // Stopped meanwhile: as the connections Qt's server held then, it goes;
    // one already upgraded is told, as every connection of a stopping
    // server is (ServerShutdown.cpp), so its client comes back at once.
    if (!isListening()) {
        if (target) {
            const QByteArray text = R"({"type":"restarting"})";
            const QByteArray why = "the server is restarting";
            QByteArray frames = unsent;
            frames.append(char(0x81)).append(char(text.size())).append(text);
            frames.append(char(0x88)).append(char(2 + why.size()));
            frames.append(char(1012 >> 8)).append(char(1012 & 0xff)).append(why);
            [[maybe_unused]] const ssize_t sent =
                ::send(descriptor, frames.constData(), std::size_t(frames.size()),
                       MSG_NOSIGNAL | MSG_DONTWAIT);
        }
        ::close(descriptor);
        return nullptr;
    }
    auto* socket = new TDirectSocket(this);
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        ::close(descriptor);
        return nullptr;
    }
    if (target) {
        socket->SetUpgraded(*target);
        if (!unsent.isEmpty()) socket->write(unsent);
    }
    addPendingConnection(socket);
    return socket;
}

bool TDirectServer::ListenShared(const QHostAddress& address, quint16 port) {
    return Group.Listen(*this, address, port, Intake ? 2 * Intake->Threads() : 1);
}

void TDirectServer::StartIntake() {
    if (!Intake || !isListening()) return;
    // The same ceiling as the game server keeps below (GameServer.cpp).
    const int limit = DescriptorLimit();
    const int room = std::min(64, limit / 4);
    Intake->Listen(Group.Descriptors(*this), limit, limit - std::max(2, room / 2));
    IntakeListens = true;
    pauseAccepting();
}

void TDirectServer::StopIntake() {
    if (!Intake || !IntakeListens) return;
    Intake->StopListening();
    IntakeListens = false;
    // Only the intake's threads accepted on the others.
    Group.Close();
}

QTcpSocket* TDirectServer::nextPendingConnection() {
    QTcpSocket* socket = QTcpServer::nextPendingConnection();
    // Qt's server listens again whenever a connection is taken: the
    // intake's threads accept instead.
    if (IntakeListens) pauseAccepting();
    if (auto* direct = dynamic_cast<TDirectSocket*>(socket); direct && direct->CountedByIntake) {
        direct->CountedByIntake = false;
        Intake->Taken();
    }
    return socket;
}

bool ListenOn(QTcpServer* server, const QHostAddress& address, quint16 port) {
    if (auto* direct = dynamic_cast<TDirectServer*>(server))
        return direct->ListenShared(address, port);
    return server->listen(address, port);
}

void StartIntake(QTcpServer* server) {
    if (auto* direct = dynamic_cast<TDirectServer*>(server)) direct->StartIntake();
}

void StopIntake(QTcpServer* server) {
    if (auto* direct = dynamic_cast<TDirectServer*>(server)) direct->StopIntake();
}
