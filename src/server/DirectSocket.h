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

#include <QTcpServer>
#include <QTcpSocket>

class TDirectSocket : public QTcpSocket {
  public:
    using QTcpSocket::QTcpSocket;

    bool CloseFrameWritten() const { return CloseWritten; }

  protected:
    qint64 writeData(const char* data, qint64 size) override;

  private:
    // A frame's header, until its payload comes.
    char Held[10];
    int HeldSize = 0;
    bool CloseWritten = false;
};

// A TCP server whose connections are TDirectSockets.
class TDirectServer : public QTcpServer {
  public:
    using QTcpServer::QTcpServer;

  protected:
    void incomingConnection(qintptr descriptor) override;
};
