#pragma once
// Watches the raw bytes of one WebSocket connection for a client frame
// without a mask, which RFC 6455 (5.1) forbids: a server must close such a
// connection (code 1002), and the game server closes it itself, after every
// frame it wrote before. The guard reads frame heads in the socket's buffer
// before anyone reads them and keeps no copy of the stream: it knows where
// the next frame begins by counting the bytes that came and the bytes the
// WebSocket took.
//
// The server's own WebSocket (WebSocket.h), which reads every frame head
// itself, takes the guard's handler when it begins to read and lets the
// guard go (Take), so a connection keeps no object of its own for it; until
// then the guard sees the frames that came behind the request. Under a
// WebSocket that does not (Qt's QWebSocket takes unmasked frames) the guard
// stays. What it counts on then: every byte that comes is announced by
// readyRead, and the guard's own slot, connected first, sees it before
// anyone reads it; the WebSocket reads only in slots queued by readyRead, so
// a slot queued after theirs on the same signal sees what they left. A test
// feeds frames cut at every byte, so a change of that way shows.

#include <QObject>
#include <QtGlobal>
#include <functional>

class QTcpSocket;

class TFrameGuard : public QObject {
    Q_OBJECT
  public:
    // tcp holds its request head (headBytes) unread: the frames follow it.
    // Call before the socket is handed to the WebSocket server. unmasked is
    // called once, when a client frame without a mask has come (a callback
    // rather than a signal, whose connection would cost every connection a
    // few hundred bytes more).
    TFrameGuard(QTcpSocket* tcp, qint64 headBytes, std::function<void()> unmasked);

    // Once the WebSocket on the socket exists: it has taken the request head
    // and reads the frames from now on.
    void Attach();

    // A client frame without a mask has come.
    bool Unmasked() const { return Found; }

    // The handler of the guard on tcp (empty when there is none, or it was
    // called); the guard is gone after it.
    static std::function<void()> Take(QTcpSocket* tcp);

  private:
    void Arrived();
    void Taken();

    QTcpSocket* Tcp;
    std::function<void()> OnUnmasked;
    // Offsets in the stream of bytes the client sent.
    qint64 End = 0;       // bytes come so far
    qint64 NextFrame = 0; // where the next frame head begins
    qint64 Available = 0; // the buffer's bytes when last looked at
    bool Found = false;
    bool Lost = false; // where frames begin is no longer known
};
