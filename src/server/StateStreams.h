#pragma once
// What each seat's connection is sent after a change at its table. Under
// protocol version 1, the whole state, always. Under version 2, the whole
// state once (to a connection new to the seat), then only what changed: a
// change frame (StatePatch.h) with the new score rows rather than the sheet,
// so a frame's size does not grow with the deals played. Every state and
// change frame of a connection is numbered, one more than the one before,
// so a client that misses one sees the gap and asks for the whole state
// again (Again).

#include "server/StateFrames.h"

#include <QByteArray>
#include <QJsonObject>
#include <array>
#include <cstdint>

class TStateStreams {
  public:
    // The frame for seat 1..3, whose connection is connection (an id that
    // no other connection had; 0: none) and speaks version, after a change;
    // empty when there is nothing to send (no connection, or nothing the
    // seat sees has changed).
    QByteArray Next(int seat, uint64_t connection, int version, const TTable& table,
                    const TStateFrames& frames);
    // The whole state as the seat's connection was last sent it, numbered
    // as the next frame; empty when that connection was sent nothing yet.
    QByteArray Again(int seat, uint64_t connection, const TTable& table);
    // Counts a request for the whole state of seat's connection at now (ms);
    // false when it has asked too often in the last minute.
    bool MayAskAgain(int seat, qint64 now);

    // At most this many requests for the whole state per connection and minute.
    static constexpr int AgainPerMinute = 10;

  private:
    struct TStream {
        uint64_t Connection = 0;
        uint64_t Number = 0;
        // The state last sent, as written with an empty score sheet (the
        // table's rows never change once written: RowsSent of them are the
        // client's). Its text takes a fifth of the memory of its QJsonObject.
        QByteArray Last;
        std::size_t RowsSent = 0;
        qint64 AgainWindow = 0;
        int AgainCount = 0;
    };
    std::array<TStream, 4> Seats;
};
