#pragma once
// Plain TCP connections that write straight to the system's socket.
//
// A socket of Qt's own copies every small write into a block of 32 KiB that
// it keeps, once the first write (the WebSocket handshake's answer) made it,
// for as long as the connection lives; with thousands of idle connections
// those blocks were the largest part of the server's memory, and Qt lets no
// accepted socket write unbuffered. TDirectSocket hands a write to the
// system at once and leaves to Qt only what the system does not take then,
// and every write after it until Qt has written that, so the bytes keep
// their order. A WebSocket frame's header (which TWebSocket writes apart
// from its payload, so the payload is not copied) waits for the payload, so
// a frame is one segment.
//
// It also tells whether a close frame was written on it, by anyone: the
// game server writes its close frames on the socket itself (to close only
// once every frame before is written), and the WebSocket on the socket must
// then not answer the peer's close with a second one. A close frame is
// written whole in one write (TWebSocket writes its own so too); no other
// write begins with its first byte and its length: no UTF-8 text, and no
// frame head of another kind, begins with it, and the server sends no
// binary frames.

#include "server/ListenGroup.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <memory>

class TUpgradeIntake;

class TDirectSocket : public QTcpSocket {
  public:
    using QTcpSocket::QTcpSocket;
    ~TDirectSocket() override;

    bool CloseFrameWritten() const { return CloseWritten; }

    // A connection whose WebSocket upgrade was read and answered before it
    // came here (UpgradeIntake.h): its request head is no longer in the
    // stream, and target is the path it asked for.
    void SetUpgraded(QByteArray target) {
        UpgradedTarget = std::move(target);
        IsUpgraded = true;
    }
    bool Upgraded() const { return IsUpgraded; }
    const QByteArray& Target() const { return UpgradedTarget; }

    // What a write batch holds counts as still to write (WriteBatch.h).
    qint64 bytesToWrite() const override { return QTcpSocket::bytesToWrite() + Batched.size(); }
    // Writes what a batch held, if the connection is still open.
    void SendBatched();

  protected:
    qint64 writeData(const char* data, qint64 size) override;

  private:
    // A frame's header, until its payload comes.
    char Held[10];
    int HeldSize = 0;
    bool CloseWritten = false;
    // Written during a write batch, to go when it ends.
    QByteArray Batched;
    bool InBatch = false;
    bool Sending = false;
    bool IsUpgraded = false;
    QByteArray UpgradedTarget;
    // Accepted by the intake, which counts it until the owner takes it.
    bool CountedByIntake = false;
    friend class TDirectServer;
};

// A TCP server whose connections are TDirectSockets. When the process may
// run on more than one core, the WebSocket upgrades are read and answered
// on threads of their own (UpgradeIntake.h), and a connection is handed on
// once upgraded; any other request comes as it was accepted, unread.
class TDirectServer : public QTcpServer {
  public:
    // serverName: what the upgrade's answer names.
    explicit TDirectServer(QObject* parent = nullptr, QByteArray serverName = "voru-server");
    ~TDirectServer() override;

    // Listens as QTcpServer::listen does; with an intake, on a group of
    // sockets sharing the port, two for each of its threads (ListenGroup.h).
    bool ListenShared(const QHostAddress& address, quint16 port);

    // Once listening, the intake's threads accept the connections; before
    // the server closes, they stop (StopIntake returns once they have).
    // Without an intake both do nothing.
    void StartIntake();
    void StopIntake();

    QTcpSocket* nextPendingConnection() override;

  protected:
    void incomingConnection(qintptr descriptor) override;

  private:
    // Makes the socket of a connection accepted (and upgraded, with target)
    // and puts it in the queue of the server; null when it was closed.
    TDirectSocket* Hand(int descriptor, const QByteArray* target, const QByteArray& unsent);

    // Before the intake: its threads stop before the group's sockets close.
    TListenGroup Group;
    std::unique_ptr<TUpgradeIntake> Intake;
    // Accepted and at the intake: their descriptors beside the ones the
    // owner counts, so only a few at once.
    int AtIntake = 0;
    int MostAtIntake = 0;
    bool IntakeListens = false;
};

// ListenShared, StartIntake and StopIntake of server when it is a
// TDirectServer (else its own listen, and nothing).
bool ListenOn(QTcpServer* server, const QHostAddress& address, quint16 port);
void StartIntake(QTcpServer* server);
void StopIntake(QTcpServer* server);
