// Any bytes a client may send on a WebSocket connection, read by the
// server's frame reader: it never crashes, never gives a text that is not
// UTF-8 nor a message beyond its cap, gives nothing after a close or a
// fault, and gives the same messages however the bytes are cut into the
// pieces the network delivers.
//
// The input: one byte that picks how the stream is cut, one that picks the
// caps (0: those of the game server, else a small one, so the caps are met),
// then the stream.
//
// links: voru_server_lib

#include "FuzzSupport.h"
#include "server/FrameReader.h"

#include <vector>

namespace {

using TEvent = TFrameReader::TEvent;

struct TSeen {
    int Kind;
    QByteArray Payload;
    int Code;
    bool Unmasked;
    bool operator==(const TSeen&) const = default;
};

// The events of stream cut into pieces of the sizes pieces() gives.
template <typename TPieces>
std::vector<TSeen> Read(const QByteArray& stream, qint64 cap, TPieces pieces) {
    TFrameReader reader;
    reader.SetFrameLimit(cap);
    reader.SetMessageLimit(cap);
    std::vector<TSeen> seen;
    for (qsizetype at = 0; at < stream.size();) {
        const qsizetype piece = std::min<qsizetype>(pieces(), stream.size() - at);
        for (qsizetype done = 0; done < piece;) {
            const bool ended = reader.Ended();
            TEvent event;
            const qsizetype took = reader.Take(stream.constData() + at + done, piece - done, event);
            Check(took >= 0 && took <= piece - done, "took more than it was given");
            if (ended) {
                Check(took == 0 && event.Kind == TEvent::None, "read on after the end");
                return seen;
            }
            Check(took > 0 || event.Kind == TEvent::Fault, "no progress");
            done += took;
            if (event.Kind == TEvent::None) {
                Check(done == piece || reader.Ended(), "stopped with nothing whole");
                continue;
            }
            seen.push_back({event.Kind, event.Payload, event.Code, event.Unmasked});
            switch (event.Kind) {
            case TEvent::Text:
                Check(TFrameReader::IsUtf8(event.Payload.constData(), event.Payload.size()),
                      "a text that is not UTF-8");
                [[fallthrough]];
            case TEvent::Binary:
                Check(cap == 0 || event.Payload.size() <= cap, "a message beyond the cap");
                break;
            case TEvent::Ping:
            case TEvent::Pong:
                Check(event.Payload.size() <= 125, "a control frame beyond 125 bytes");
                break;
            case TEvent::Close:
            case TEvent::Fault:
                Check(reader.Ended(), "read on after a close or fault");
                Check(event.Kind == TEvent::Close || event.Code == 1002 || event.Code == 1007 ||
                          event.Code == 1009,
                      "a fault's close code", QString::number(event.Code));
                break;
            case TEvent::None:
                break;
            }
        }
        at += piece;
    }
    return seen;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const QByteArray stream = Bytes(data + 2, size - 2);
    const qint64 cap = data[1] == 0 ? 64 * 1024 : qint64(data[1]) * 4;
    const std::vector<TSeen> whole = Read(stream, cap, [] { return qsizetype(1) << 40; });
    uint32_t random = data[0];
    const std::vector<TSeen> cut = Read(stream, cap, [&random] {
        random = random * 1103515245 + 12345;
        return qsizetype(1 + (random >> 16) % 23);
    });
    Check(whole == cut, "other messages when the bytes come in other pieces");
    // The check of UTF-8 agrees with Qt's decoder, which replaces what is not.
    const bool valid = TFrameReader::IsUtf8(stream.constData(), stream.size());
    Check(valid == (QString::fromUtf8(stream).toUtf8() == stream), "UTF-8 judged otherwise");
    return 0;
}
