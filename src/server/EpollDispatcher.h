#pragma once
// An event dispatcher on Linux's epoll, for a process that holds thousands
// of sockets (the game server, the load generators). Qt's own dispatchers
// poll every socket on each round of the event loop and the GLib one walks
// its list of sockets whenever a socket starts or stops waiting to write, so
// each round costs in proportion to all connections; here a round costs in
// proportion to the sockets that are ready, and a change of what a socket
// waits for is at most one system call. Install it before QCoreApplication exists:
// QCoreApplication::setEventDispatcher(new TEpollDispatcher).
//
// Timers are kept to the millisecond whatever their type asks.

#include <QAbstractEventDispatcher>
#include <QSocketNotifier>
#include <atomic>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

class TEpollDispatcher : public QAbstractEventDispatcher {
    Q_OBJECT
  public:
    explicit TEpollDispatcher(QObject* parent = nullptr);
    ~TEpollDispatcher() override;

    bool processEvents(QEventLoop::ProcessEventsFlags flags) override;
    void registerSocketNotifier(QSocketNotifier* notifier) override;
    void unregisterSocketNotifier(QSocketNotifier* notifier) override;
    void registerTimer(int timerId, qint64 interval, Qt::TimerType timerType,
                       QObject* object) override;
    bool unregisterTimer(int timerId) override;
    bool unregisterTimers(QObject* object) override;
    QList<TimerInfo> registeredTimers(QObject* object) const override;
    int remainingTime(int timerId) override;
    void wakeUp() override;
    void interrupt() override;

  private:
    // The notifiers of one socket by type (read, write, exception), and the
    // events epoll watches for it.
    struct TWatch {
        QSocketNotifier* Notifiers[3] = {};
        uint32_t Events = 0;
        bool Changed = false;
    };
    struct TTimer {
        qint64 Interval = 0;
        Qt::TimerType Type = Qt::CoarseTimer;
        QObject* Object = nullptr;
        qint64 Due = 0; // ms on Clock
        bool Firing = false;
    };

    void Changed(int fd, TWatch& watch);
    // Tells epoll what changed since the last wait: a socket that starts
    // and stops waiting to write within one round costs nothing.
    void ApplyChanges();
    bool ActivateSockets(int ready);
    bool FireTimers();
    void Schedule(int timerId, TTimer& timer, qint64 due);
    static qint64 NowMs();

    int Epoll;
    int WakeFd;
    std::atomic<bool> Interrupted{false};
    std::unordered_map<int, TWatch> Watches;
    std::vector<int> ChangedFds;
    std::unordered_map<int, TTimer> Timers;
    std::set<std::pair<qint64, int>> Queue; // (due, timer id)
    std::unordered_multimap<const QObject*, int> TimersOf;
    std::vector<struct epoll_event> Ready;
};
