#pragma once
// A WebSocket client written byte by byte, for what no library sends: an
// unmasked frame, frames cut at any byte, a flood written at once. It speaks
// through a plain non-blocking socket of the system, so a test can tell a
// connection the server closed (end of stream) from one it reset.

#include "ServerFixture.h"

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

class TByteClient {
  public:
    struct TFrame {
        int Opcode = 0;
        QByteArray Payload;
        // A close frame's code.
        int CloseCode() const {
            return Payload.size() >= 2 ? (uchar(Payload[0]) << 8 | uchar(Payload[1])) : 0;
        }
    };

    // Connects to 127.0.0.1:port; false in Connected when it could not.
    explicit TByteClient(quint16 port) {
        Fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        Connected =
            Fd >= 0 && ::connect(Fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        if (Connected) ::fcntl(Fd, F_SETFL, ::fcntl(Fd, F_GETFL) | O_NONBLOCK);
    }
    ~TByteClient() { Close(); }
    void Close() {
        if (Fd >= 0) ::close(Fd);
        Fd = -1;
    }
    TByteClient(const TByteClient&) = delete;
    TByteClient& operator=(const TByteClient&) = delete;

    // Sends the upgrade request for path and waits for the server's answer
    // to it; true when the server switched to WebSocket.
    // behind: bytes written in the same write as the request.
    bool Upgrade(const QByteArray& path = "/", const QByteArray& behind = {}) {
        Write("GET " + path +
              " HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
              "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n" +
              behind);
        WaitForFrames([this] { return Pump(), HeadEnd() >= 0 || Ended; });
        return Received.startsWith("HTTP/1.1 101");
    }

    // A client frame: FIN set, masked unless told.
    static QByteArray Frame(const QByteArray& payload, bool masked = true, int opcode = 0x1) {
        QByteArray f;
        f.append(char(0x80 | opcode));
        const char mask = masked ? char(0x80) : char(0);
        if (payload.size() < 126) {
            f.append(char(mask | payload.size()));
        } else {
            f.append(char(mask | 126));
            f.append(char(payload.size() >> 8)).append(char(payload.size() & 0xff));
        }
        if (!masked) return f + payload;
        const char key[4] = {0x12, 0x34, 0x56, 0x78};
        f.append(key, 4);
        for (qsizetype i = 0; i < payload.size(); ++i)
            f.append(char(payload[i] ^ key[i % 4]));
        return f;
    }
    static QByteArray Text(const QJsonObject& message, bool masked = true) {
        return Frame(QJsonDocument(message).toJson(QJsonDocument::Compact), masked);
    }

    void Write(const QByteArray& bytes) {
        qsizetype done = 0;
        // The server reads while this waits, so a large write goes through.
        WaitForFrames([&] {
            const ssize_t n =
                ::send(Fd, bytes.constData() + done, bytes.size() - done, MSG_NOSIGNAL);
            if (n > 0) done += n;
            if (n < 0 && errno != EAGAIN) return true;
            Pump();
            return done == bytes.size();
        });
    }

    // Reads what has come; notes the end of the stream and a reset.
    void Pump() {
        if (Fd < 0) return;
        char buffer[65536];
        for (;;) {
            const ssize_t n = ::recv(Fd, buffer, sizeof buffer, 0);
            if (n > 0) {
                Received.append(buffer, n);
                continue;
            }
            if (n == 0) Ended = true;
            if (n < 0 && errno == ECONNRESET) Ended = Reset = true;
            return;
        }
    }
    // Waits until the server has ended the connection; false on time-out.
    bool WaitForEnd(int timeoutMs = 10000) {
        return WaitForFrames([this] { return Pump(), Ended; }, timeoutMs);
    }

    // The server has switched to WebSocket.
    bool Upgraded() const { return HeadEnd() >= 0 && Received.startsWith("HTTP/1.1 101"); }

    // The frames received after the server's answer to the upgrade.
    std::vector<TFrame> Frames() const {
        std::vector<TFrame> frames;
        qsizetype at = HeadEnd();
        if (at < 0) return frames;
        while (at + 2 <= Received.size()) {
            const int opcode = uchar(Received[at]) & 0x0f;
            qint64 length = uchar(Received[at + 1]) & 0x7f;
            qsizetype header = 2;
            if (length == 126) {
                if (at + 4 > Received.size()) break;
                length = uchar(Received[at + 2]) << 8 | uchar(Received[at + 3]);
                header = 4;
            } else if (length == 127) {
                break; // the server sends no frame that large
            }
            if (at + header + length > Received.size()) break;
            frames.push_back({opcode, Received.mid(at + header, length)});
            at += header + length;
        }
        return frames;
    }
    // The reasons of the error frames received, in order.
    QStringList Errors() const {
        QStringList reasons;
        for (const TFrame& f : Frames()) {
            const QJsonObject json = QJsonDocument::fromJson(f.Payload).object();
            if (f.Opcode == 1 && json["type"] == "error") reasons << json["reason"].toString();
        }
        return reasons;
    }
    // The close frame's code; 0 when none came.
    int CloseCode() const {
        for (const TFrame& f : Frames())
            if (f.Opcode == 8) return f.CloseCode();
        return 0;
    }

    int Fd = -1;
    bool Connected = false;
    bool Ended = false;
    bool Reset = false;
    QByteArray Received;

  private:
    qsizetype HeadEnd() const {
        const qsizetype end = Received.indexOf("\r\n\r\n");
        return end < 0 ? -1 : end + 4;
    }
};
