#pragma once
// Accepts new connections and reads and answers their WebSocket upgrades
// on threads of its own, beside the thread that owns the tables. When every
// client comes back at once (a restart: 18,000 within a fraction of a
// second), the event loop, busy with the connections that came first, took
// the listener's queue too late: the system's cap on it (somaxconn, 4,096
// here) was passed and thousands of clients, their connection attempt
// dropped, tried again only a second later. And the upgrade is a good part
// of what a returning connection costs: the request head read, its key
// hashed, the answer written. Here that is done off the event loop, which
// then only takes the upgraded connection on. With more than one thread on
// one listener, the first only accepts and hands each connection to the
// others: an accept is short, and a thread that does nothing else comes
// back to the queue at once, however long the others take to read and
// answer. On several listeners of one port (ListenGroup.h), each with its
// own queue, every thread accepts on its share and reads what it took.
//
// A connection is handed back to the owner's thread either upgraded (its
// request head read and the upgrade's answer written, or what of the
// answer the system did not take yet) or untouched: nothing of it read,
// for the owner's usual way (HttpFront.h). Untouched is every request that
// is no upgrade the owner would answer with 101 (a page, a probe, a
// refusal, a head too long or not whole), a connection that ends or fails,
// and one whose head is not whole within a short time: a slow client
// costs the intake nothing, and the owner's own wait for a head applies.
// So the same connection gets the same answer either way.

#include <QByteArray>
#include <QObject>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class TUpgradeIntake {
  public:
    struct TDone {
        int Descriptor = -1;
        bool Upgraded = false;
        QByteArray Target;         // upgraded: the request's path and query
        QByteArray Unsent;         // upgraded: the end of the answer still to write
        bool AcceptedHere = false; // accepted by the threads: Taken is due for it
    };

    // How long a connection may take to send its whole head before it is
    // handed back untouched.
    static constexpr int HeadWaitMs = 50;

    // The threads this process should use for upgrades: none when it may
    // run on one core only (a thread would only take turns with the event
    // loop) or holds few descriptors.
    static int ThreadsForThisProcess();

    // done is called on context's thread, with every connection handed
    // back, in batches; serverName is what the upgrade's answer names.
    TUpgradeIntake(int threads, QByteArray serverName, QObject* context,
                   std::function<void(TDone&)> done);
    // Stops the threads and closes every connection still held or not yet
    // handed back.
    ~TUpgradeIntake();
    TUpgradeIntake(const TUpgradeIntake&) = delete;
    TUpgradeIntake& operator=(const TUpgradeIntake&) = delete;

    // How many threads it runs.
    int Threads() const { return int(Workers.size()); }

    // A connection just accepted; from context's thread.
    void Take(int descriptor);

    // The threads accept on listener (a listening socket) from now on, as
    // long as fewer than mostOutstanding of the connections they accepted
    // wait to be taken (Taken) and the descriptors given stay below
    // ceiling: beyond, the rest wait in the listener's queue, and the
    // threads look again a little later. From context's thread.
    void Listen(int listener, int mostOutstanding, int ceiling);
    // The same on several listeners of one port (ListenGroup.h), each with
    // a queue of its own: then every thread accepts, on its share of them,
    // and reads the heads of what it accepted, a few of each in turn.
    void Listen(std::vector<int> listeners, int mostOutstanding, int ceiling);
    // They accept no more; returns once no thread touches the listener any
    // more, so it may be closed.
    void StopListening();
    // A connection the threads accepted was taken by the owner (or closed).
    void Taken();

  private:
    struct TWorker;
    void Run(TWorker& worker);
    // Registers the listener the thread should watch, or none, and tells
    // the thread waiting in StopListening.
    void WatchListener(TWorker& worker);
    void AcceptAll(TWorker& worker);
    // Whether every thread accepts (on listeners of its own) and reads what
    // it accepted, rather than one accepting for the others.
    bool EachAccepts() const { return ListenerCount > 1; }
    void Arrive(TWorker& worker, int descriptor, int64_t deadline);
    void WakeAll();
    // Gives a place among the outstanding back, and wakes a thread parked
    // for want of one.
    void Release();
    void Post(TWorker& worker, const std::vector<std::pair<int, bool>>& descriptors);
    // Reads what the connection sent so far; false while its head is not whole.
    bool Try(TWorker& worker, int descriptor);
    void Finish(TWorker& worker, int descriptor, TDone done);
    void Deliver();

    QByteArray Name;
    QObject* Context;
    std::function<void(TDone&)> OnDone;
    std::vector<std::unique_ptr<TWorker>> Workers;
    std::size_t Next = 0; // the reader Take hands to next
    std::atomic<bool> Stopping{false};
    // The listeners the threads should accept on (under ListenLock; none:
    // stopped), their version, and the connections they accepted that the
    // owner has not taken.
    std::vector<int> Listeners;
    std::atomic<std::size_t> ListenerCount{0};
    std::atomic<uint64_t> ListenerVersion{0};
    std::atomic<int> Outstanding{0};
    std::atomic<int> MostOutstanding{0};
    std::atomic<int> Ceiling{0};
    std::mutex ListenLock;
    std::condition_variable ListenChanged;
    std::mutex DoneLock;
    std::vector<TDone> Done;
    bool DonePosted = false;
};
