/*
 * Turns a client's byte stream into whole WebSocket messages with a state machine that can stop at
 * any byte and resume on the next call. Take gathers a head, StartFrame checks it and sets up the
 * payload, Take unmasks the payload into Message or Control, and EndFrame decides whether an event
 * is due. Control frames have their own buffer, so a ping between two fragments leaves the
 * half-built message alone. Faults go through Fail, which sets Done for good, so a reader serves
 * one stream only.
 */
#include "server/FrameReader.h"

#include <algorithm>

namespace {

constexpr int Continuation = 0x0, TextFrame = 0x1, BinaryFrame = 0x2;
constexpr int CloseFrame = 0x8, PingFrame = 0x9, PongFrame = 0xa;

// The close codes a peer may send (RFC 6455, 7.4; 1012 to 1014 registered since).
bool IsSendableCloseCode(int code) {
    return (code >= 1000 && code <= 1003) || (code >= 1007 && code <= 1014) ||
           (code >= 3000 && code <= 4999);
}

} // namespace

bool TFrameReader::IsUtf8(const char* text, qsizetype size) {
    const auto* s = reinterpret_cast<const uchar*>(text);
    qsizetype i = 0;
    while (i < size) {
        const uchar c = s[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        int more = 0;
        uchar low = 0x80, high = 0xbf; // the bounds of the byte after the first
        // 0xc0 and 0xc1 could only begin overlong forms of ASCII, so they fall to the last branch
        // with stray continuation bytes and 0xf5 upwards.
        if (c >= 0xc2 && c <= 0xdf) {
            more = 1;
        } else if (c >= 0xe0 && c <= 0xef) {
            more = 2;
            if (c == 0xe0) low = 0xa0;  // overlong
            if (c == 0xed) high = 0x9f; // surrogates
        } else if (c >= 0xf0 && c <= 0xf4) {
            more = 3;
            if (c == 0xf0) low = 0x90;  // overlong
            if (c == 0xf4) high = 0x8f; // above U+10FFFF
        } else {
            return false;
        }
        // Keeps the reads below inside the text. A character cut off at the end counts as bad, so
        // the text must be whole, not a fragment.
        if (size - i <= more) return false;
        if (s[i + 1] < low || s[i + 1] > high) return false;
        for (int k = 2; k <= more; ++k)
            if ((s[i + k] & 0xc0) != 0x80) return false;
        i += more + 1;
    }
    return true;
}

// The second byte alone tells how long the head is. A masked frame with length 126 needs 2 + 2 + 4
// = 8 bytes; the longest head, 2 + 8 + 4 = 14, just fills Head.
bool TFrameReader::HeadComplete() {
    if (HeadSize < 2) return false;
    const int length = Head[1] & 0x7f;
    const int needed = 2 + (length == 126 ? 2 : length == 127 ? 8 : 0) + (Head[1] & 0x80 ? 4 : 0);
    return HeadSize >= needed;
}

void TFrameReader::Fail(TEvent& event, int code, const char* why, bool unmasked) {
    event.Kind = TEvent::Fault;
    event.Code = code;
    event.Why = QString::fromLatin1(why);
    event.Unmasked = unmasked;
    Done = true;
    Message = QByteArray();
    Control = QByteArray();
}

bool TFrameReader::StartFrame(TEvent& event) {
    if (Head[0] & 0x70) return Fail(event, 1002, "a reserved bit is set"), false;
    if (!(Head[1] & 0x80)) return Fail(event, 1002, "client frames must be masked", true), false;
    Opcode = Head[0] & 0x0f;
    Final = Head[0] & 0x80;
    qint64 length = Head[1] & 0x7f;
    int at = 2;
    if (length == 126) {
        length = qint64(Head[2]) << 8 | Head[3];
        at = 4;
    } else if (length == 127) {
        // With the top bit set the qint64 would turn negative and slip under both caps below.
        if (Head[2] & 0x80) return Fail(event, 1002, "a frame length out of range"), false;
        length = 0;
        for (int i = 2; i < 10; ++i)
            length = length << 8 | Head[i];
        at = 10;
    }
    const bool control = Opcode >= CloseFrame;
    if (control) {
        if (Opcode > PongFrame) return Fail(event, 1002, "an unknown opcode"), false;
        if (!Final) return Fail(event, 1002, "a control frame cannot be fragmented"), false;
        if (length > 125)
            return Fail(event, 1002, "a control frame holds at most 125 bytes"), false;
    } else if (Opcode == Continuation) {
        if (!MessageOpcode) return Fail(event, 1002, "a continuation of no message"), false;
    } else if (Opcode == TextFrame || Opcode == BinaryFrame) {
        if (MessageOpcode)
            return Fail(event, 1002, "a new message before the last one ended"), false;
    } else {
        return Fail(event, 1002, "an unknown opcode"), false;
    }
    if (MaxFrame > 0 && length > MaxFrame) return Fail(event, 1009, "a frame too large"), false;
    if (!control) {
        // Subtracts rather than adds, as length can be near 2^63 and a sum could overflow. With a
        // cap of 1000 and 900 bytes gathered, a continuation of 101 is refused before any of it is
        // stored.
        if (MaxMessage > 0 && length > MaxMessage - Message.size())
            return Fail(event, 1009, "a message too large"), false;
        // A continuation keeps the type of the message's first frame, which EndFrame needs to tell
        // text from binary.
        if (Opcode != Continuation) MessageOpcode = Opcode;
        // Most messages are one frame: its payload is given room once.
        if (length > 0) Message.reserve(Message.size() + std::min<qint64>(length, 1 << 20));
    }
    for (int i = 0; i < 4; ++i)
        Key[i] = char(Head[at + i]);
    Left = length;
    MaskAt = 0;
    InPayload = true;
    return true;
}

// True means event is filled, with a fault too, and Take must return; false means a fragment ended
// and Take goes on to the next head.
bool TFrameReader::EndFrame(TEvent& event) {
    if (Opcode >= CloseFrame) {
        QByteArray payload = std::move(Control);
        Control = QByteArray();
        if (Opcode == PingFrame || Opcode == PongFrame) {
            event.Kind = Opcode == PingFrame ? TEvent::Ping : TEvent::Pong;
            event.Payload = std::move(payload);
            return true;
        }
        if (payload.size() == 1) return Fail(event, 1002, "a close frame of one byte"), true;
        // 1005 stands for a close frame without a code. A peer that sends it as a number is
        // refused by IsSendableCloseCode. The bytes 0x03 0xe8 give 3 * 256 + 232 = 1000.
        int code = 1005;
        if (payload.size() >= 2) {
            code = uchar(payload[0]) << 8 | uchar(payload[1]);
            if (!IsSendableCloseCode(code)) return Fail(event, 1002, "an unknown close code"), true;
            if (!IsUtf8(payload.constData() + 2, payload.size() - 2))
                return Fail(event, 1007, "a close reason that is not UTF-8"), true;
        }
        event.Kind = TEvent::Close;
        event.Code = code;
        event.Payload = payload.size() > 2 ? payload.mid(2) : QByteArray();
        Done = true;
        Message = QByteArray();
        return true;
    }
    if (!Final) return false;
    // Checked only once the message is whole, since a character may be split between two
    // fragments.
    if (MessageOpcode == TextFrame && !IsUtf8(Message.constData(), Message.size()))
        return Fail(event, 1007, "a text message that is not UTF-8"), true;
    event.Kind = MessageOpcode == TextFrame ? TEvent::Text : TEvent::Binary;
    event.Payload = std::move(Message);
    Message = QByteArray();
    MessageOpcode = 0;
    return true;
}

// A call stops after one event, so the caller goes on from the returned count while bytes remain.
// Kind None means that more bytes are needed, or that the reader has ended.
qsizetype TFrameReader::Take(const char* data, qsizetype size, TEvent& event) {
    event = TEvent();
    qsizetype at = 0;
    while (!Done) {
        if (!InPayload) {
            while (!HeadComplete()) {
                if (at == size) return at;
                Head[HeadSize++] = uchar(data[at++]);
            }
            HeadSize = 0;
            if (!StartFrame(event)) return at;
        }
        // A frame with an empty payload skips this and ends at once, without waiting for another
        // byte.
        if (Left > 0) {
            if (at == size) return at;
            const qsizetype n = qsizetype(std::min<qint64>(Left, size - at));
            QByteArray& into = Opcode >= CloseFrame ? Control : Message;
            const qsizetype from = into.size();
            into.append(data + at, n);
            char* bytes = into.data() + from;
            // MaskAt carries the key's position over from earlier pieces: after 5 bytes the next
            // one is unmasked with Key[1].
            for (qsizetype i = 0; i < n; ++i)
                bytes[i] ^= Key[(MaskAt + i) & 3];
            MaskAt += n;
            Left -= n;
            at += n;
            if (Left > 0) return at;
        }
        InPayload = false;
        if (EndFrame(event)) return at;
    }
    return at;
}
