#pragma once
// Reads the frames a WebSocket client sends (RFC 6455, section 5) from the
// bytes of its connection, in pieces cut anywhere, and gives whole messages:
// text (checked to be UTF-8), binary, ping, pong and close. A fragmented
// message is put together; control frames may come between its fragments.
//
// Every fault a client can make ends the reading with the close code the
// server answers it with: a frame without a mask, a reserved bit or opcode,
// a fragmented or long control frame, a continuation of nothing, a message
// that does not end before another begins (1002); a text that is not UTF-8
// (1007); a frame or message beyond the caps (1009). Nothing is kept between
// messages but the few bytes of a frame head not yet whole: the message's
// buffer is let go once it is handed on.

#include <QByteArray>
#include <QString>
#include <QtGlobal>

class TFrameReader {
  public:
    struct TEvent {
        enum TKind { None, Text, Binary, Ping, Pong, Close, Fault };
        TKind Kind = None;
        QByteArray Payload;    // the message; a close frame's reason
        int Code = 0;          // a close frame's code (1005: none); a fault's close code
        QString Why;           // a fault: what was wrong
        bool Unmasked = false; // the fault is a frame without a mask
    };

    // Caps on one frame's and one message's payload (0: no cap).
    void SetFrameLimit(qint64 bytes) { MaxFrame = bytes; }
    void SetMessageLimit(qint64 bytes) { MaxMessage = bytes; }

    // Reads from data up to the end of the next whole message or control
    // frame, or a fault; returns the bytes it took (all of size when no
    // event is whole yet). After a fault or a close it takes nothing more.
    qsizetype Take(const char* data, qsizetype size, TEvent& event);

    bool Ended() const { return Done; }

    // Whether text is UTF-8 as RFC 3629 has it (no surrogates, no overlong
    // forms, nothing above U+10FFFF).
    static bool IsUtf8(const char* text, qsizetype size);

  private:
    bool HeadComplete();
    bool StartFrame(TEvent& event);
    bool EndFrame(TEvent& event);
    void Fail(TEvent& event, int code, const char* why, bool unmasked = false);

    qint64 MaxFrame = 0;
    qint64 MaxMessage = 0;
    // The frame under way: its head while it is not whole, then what is left of its payload.
    uchar Head[14];
    char Key[4];
    int HeadSize = 0;
    bool InPayload = false;
    qint64 Left = 0;
    qint64 MaskAt = 0;
    int Opcode = 0;
    bool Final = false;
    // The message a fragmented text or binary frame began (0: none).
    int MessageOpcode = 0;
    QByteArray Message;
    QByteArray Control;
    bool Done = false;
};
