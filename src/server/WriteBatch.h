#pragma once
// Frames written in one go, one send per connection. A returning seat is
// sent its joined frame and its state one after the other once the store
// has committed its return, and the others at its table their updates; on
// loopback each send also wakes the reader, and at a restart, with 18,000
// seats coming back within a second or two, those sends were most of the
// event loop's time. While a TWriteBatch lives (on the thread that owns the
// sockets), what is written on a TDirectSocket (DirectSocket.h) waits, and
// goes to the system when the outermost batch ends, each socket's bytes in
// one send and in the order written. Other sockets write as always.
//
// A socket's bytes waiting count in its bytesToWrite. Before a connection
// is shut or closed its waiting bytes are sent (SendBatched), so they go
// before its end as they did before.

#include <QTcpSocket>
#include <vector>

class TDirectSocket;

class TWriteBatch {
  public:
    TWriteBatch();
    ~TWriteBatch();
    TWriteBatch(const TWriteBatch&) = delete;
    TWriteBatch& operator=(const TWriteBatch&) = delete;

    // Whether a batch lives on this thread.
    static bool Active();
    // A socket with bytes waiting, once, until the batch ends; one that
    // goes before is forgotten.
    static void Enlist(TDirectSocket* socket);
    static void Forget(TDirectSocket* socket);
};

// Sends what waits on socket now (nothing when it is no TDirectSocket).
void SendBatched(QTcpSocket* socket);
