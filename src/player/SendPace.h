#pragma once
// TSendPace: how fast the network player may send. A game server lets a
// connection send so many messages a second on average and a burst at once,
// and refuses what comes faster ("too many messages; slow down"). Moves at
// full speed against computers that answer at once come faster than that;
// this keeps the player within the server's documented pace, and slows it
// further each time the server still refuses (a server may be set stricter).

#include <QElapsedTimer>

class TSendPace {
  public:
    // The documented default of a server is 20 a second and 40 at once; the
    // burst kept here is smaller, for the messages of the connection itself
    // (hello, join, sync) that this does not count.
    explicit TSendPace(double perSecond = 20, double burst = 30);

    // Milliseconds until one message may go; 0 now.
    int WaitMs();
    // One message went.
    void Take();
    // The server refused a message for its pace: half the rate, and no
    // saved-up burst, from now on.
    void SlowDown();

  private:
    void Refill();

    double PerSecond;
    double Burst;
    double Credit;
    qint64 CreditTime = 0;
    QElapsedTimer Clock;
};
