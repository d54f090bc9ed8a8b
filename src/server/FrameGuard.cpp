#include "server/FrameGuard.h"

#include <QTcpSocket>

TFrameGuard::TFrameGuard(QTcpSocket* tcp, qint64 headBytes, std::function<void()> unmasked)
    : QObject(tcp), Tcp(tcp), OnUnmasked(std::move(unmasked)) {
    End = Available = tcp->bytesAvailable();
    NextFrame = headBytes;
    connect(tcp, &QIODevice::readyRead, this, &TFrameGuard::Arrived);
    // Frames sent right behind the request are in the buffer already.
    Arrived();
}

void TFrameGuard::Attach() {
    Available = Tcp->bytesAvailable();
    // Queued, as the WebSocket's own reading is, and connected after it.
    connect(Tcp, &QIODevice::readyRead, this, &TFrameGuard::Taken, Qt::QueuedConnection);
}

void TFrameGuard::Taken() {
    Available = Tcp->bytesAvailable();
}

void TFrameGuard::Arrived() {
    const qint64 now = Tcp->bytesAvailable();
    if (Found || Lost) return;
    const bool unseenTaking = now < Available;
    End += now - Available;
    Available = now;
    const qint64 start = End - now;
    if (unseenTaking || NextFrame < start) {
        // Bytes were taken where the guard did not see it: it can no longer
        // tell where a frame begins, and looks no further rather than close
        // a connection for a byte in the middle of a frame.
        Lost = true;
        return;
    }
    if (NextFrame + 2 > End) return;
    // Up to the end of the buffer: the heads of the frames in it.
    const QByteArray bytes = Tcp->peek(now);
    const auto at = [&](qint64 offset) { return uchar(bytes[offset - start]); };
    qint64 frame = NextFrame;
    while (frame + 2 <= start + bytes.size()) {
        if (!(at(frame + 1) & 0x80)) {
            Found = true;
            if (OnUnmasked) OnUnmasked();
            return;
        }
        qint64 length = at(frame + 1) & 0x7f;
        qint64 head = 2;
        if (length == 126) {
            if (frame + 4 > End) break;
            length = at(frame + 2) << 8 | at(frame + 3);
            head = 4;
        } else if (length == 127) {
            if (frame + 10 > End) break;
            length = 0;
            for (int i = 2; i < 10; ++i)
                length = length << 8 | at(frame + i);
            // Far beyond what the WebSocket takes: it closes the connection.
            if (length < 0 || length > (qint64(1) << 40)) {
                Lost = true;
                return;
            }
            head = 10;
        }
        frame += head + 4 + length;
    }
    NextFrame = frame;
}

std::function<void()> TFrameGuard::Take(QTcpSocket* tcp) {
    auto* guard = tcp->findChild<TFrameGuard*>(QString(), Qt::FindDirectChildrenOnly);
    if (!guard) return {};
    std::function<void()> handler = guard->Found ? nullptr : std::move(guard->OnUnmasked);
    delete guard;
    return handler;
}
