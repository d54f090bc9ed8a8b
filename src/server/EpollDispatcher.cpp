/*
 * Runs a Qt event loop on epoll. Each round of processEvents sends posted events, tells epoll
 * which notifiers changed, waits until a descriptor is ready, a wake-up comes or the earliest
 * timer is due, then wakes notifiers and fires timers. Registering mostly changes tables only:
 * Watches holds the notifiers by descriptor, Timers holds the timers by id, Queue orders them by
 * due time and TimersOf finds them by object. These must agree, since a queue entry is found again
 * by the due time its timer stores.
 */
#include "server/EpollDispatcher.h"

#include <QCoreApplication>
#include <QTimerEvent>
#include <cerrno>
#include <chrono>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace {

// Ready descriptors beyond this number are not lost: the watches are level-triggered, so epoll
// reports them in a later round.
constexpr int MaxEventsPerRound = 512;

// Which epoll events wake a notifier of each type, as poll's do in Qt's own
// dispatcher: a hang-up or an error wakes every notifier of the socket.
constexpr uint32_t Wakes[3] = {EPOLLIN | EPOLLHUP | EPOLLERR, EPOLLOUT | EPOLLHUP | EPOLLERR,
                               EPOLLPRI | EPOLLHUP | EPOLLERR};
// Indexed by the notifier's type, like Wakes. Hang-ups and errors are left out because epoll
// reports them unasked.
constexpr uint32_t Wants[3] = {EPOLLIN, EPOLLOUT, EPOLLPRI};

} // namespace

TEpollDispatcher::TEpollDispatcher(QObject* parent)
    : QAbstractEventDispatcher(parent), Epoll(epoll_create1(EPOLL_CLOEXEC)),
      WakeFd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)), Ready(MaxEventsPerRound) {
    if (Epoll < 0 || WakeFd < 0) qFatal("cannot make an epoll event dispatcher");
    epoll_event ev{};
    // The wake descriptor stays registered for the dispatcher's whole life and has no entry in
    // Watches, so code that reads events must treat it apart.
    ev.events = EPOLLIN;
    ev.data.fd = WakeFd;
    epoll_ctl(Epoll, EPOLL_CTL_ADD, WakeFd, &ev);
}

TEpollDispatcher::~TEpollDispatcher() {
    close(WakeFd);
    close(Epoll);
}

// A steady clock, so setting the system's time neither fires timers early nor holds them back.
qint64 TEpollDispatcher::NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void TEpollDispatcher::wakeUp() {
    const uint64_t one = 1;
    // A full counter already wakes the loop.
    [[maybe_unused]] const ssize_t n = write(WakeFd, &one, sizeof one);
}

void TEpollDispatcher::interrupt() {
    // Set before the wake-up, so that a loop leaving its wait sees it and skips the timers of that
    // round.
    Interrupted = true;
    wakeUp();
}

// -- Sockets --------------------------------------------------------------------------

void TEpollDispatcher::Changed(int fd, TWatch& watch) {
    // A descriptor is listed once however often its notifiers change before the next wait.
    if (watch.Changed) return;
    watch.Changed = true;
    ChangedFds.push_back(fd);
}

void TEpollDispatcher::ApplyChanges() {
    for (int fd : ChangedFds) {
        const auto it = Watches.find(fd);
        // The last notifier may have gone since the descriptor was listed. If the number was
        // registered again it can be listed twice; the second visit then finds nothing to change.
        if (it == Watches.end()) continue;
        TWatch& watch = it->second;
        watch.Changed = false;
        uint32_t wanted = 0;
        for (int type = 0; type < 3; ++type)
            if (watch.Notifiers[type]) wanted |= Wants[type];
        epoll_event ev{};
        ev.events = wanted;
        ev.data.fd = fd;
        // A notifier switched off and on again between two waits costs no system call. Adding a
        // write notifier beside a read one turns EPOLLIN (1) into EPOLLIN | EPOLLOUT (5), which
        // goes on to the modification below.
        if (wanted == watch.Events) continue;
        // A number closed and opened again may still or no longer be known to epoll.
        if (watch.Events == 0) {
            if (epoll_ctl(Epoll, EPOLL_CTL_ADD, fd, &ev) != 0 && errno == EEXIST)
                epoll_ctl(Epoll, EPOLL_CTL_MOD, fd, &ev);
        } else if (epoll_ctl(Epoll, EPOLL_CTL_MOD, fd, &ev) != 0 && errno == ENOENT) {
            epoll_ctl(Epoll, EPOLL_CTL_ADD, fd, &ev);
        }
        watch.Events = wanted;
    }
    ChangedFds.clear();
}

void TEpollDispatcher::registerSocketNotifier(QSocketNotifier* notifier) {
    const int fd = int(notifier->socket());
    TWatch& watch = Watches[fd];
    watch.Notifiers[notifier->type()] = notifier;
    Changed(fd, watch);
}

void TEpollDispatcher::unregisterSocketNotifier(QSocketNotifier* notifier) {
    const int fd = int(notifier->socket());
    const auto it = Watches.find(fd);
    // Only the notifier actually registered is removed, so a late call for a replaced one leaves
    // its successor in place.
    if (it == Watches.end() || it->second.Notifiers[notifier->type()] != notifier) return;
    TWatch& watch = it->second;
    watch.Notifiers[notifier->type()] = nullptr;
    if (watch.Notifiers[0] || watch.Notifiers[1] || watch.Notifiers[2]) {
        Changed(fd, watch);
        return;
    }
    // At once: the socket may be closed next, and its number given to a new
    // one in this same round, which epoll must then be told of anew.
    if (watch.Events != 0) {
        epoll_event ev{};
        epoll_ctl(Epoll, EPOLL_CTL_DEL, fd, &ev);
    }
    Watches.erase(it);
}

bool TEpollDispatcher::ActivateSockets(int ready) {
    // The notifiers to wake are taken first: waking one may remove or delete
    // another, which is then no longer registered and is not woken.
    struct TDue {
        int Fd;
        int Type;
        QSocketNotifier* Notifier;
    };
    std::vector<TDue> due;
    for (int i = 0; i < ready; ++i) {
        const int fd = Ready[std::size_t(i)].data.fd;
        if (fd == WakeFd) {
            // Reading sets the counter back to zero, however many wake-ups it gathered; left
            // unread, it would end every later wait at once.
            uint64_t count;
            [[maybe_unused]] const ssize_t n = read(WakeFd, &count, sizeof count);
            continue;
        }
        const auto it = Watches.find(fd);
        if (it == Watches.end()) continue;
        for (int type = 0; type < 3; ++type)
            if (it->second.Notifiers[type] && (Ready[std::size_t(i)].events & Wakes[type]))
                due.push_back({fd, type, it->second.Notifiers[type]});
    }
    for (const TDue& d : due) {
        // Looked up afresh for each notifier, as a handler before it may have erased the watch.
        // The stored pointer is only compared until it is known to be registered still.
        const auto it = Watches.find(d.Fd);
        if (it == Watches.end() || it->second.Notifiers[d.Type] != d.Notifier) continue;
        QEvent event(QEvent::SockAct);
        QCoreApplication::sendEvent(d.Notifier, &event);
    }
    return !due.empty();
}

// -- Timers ---------------------------------------------------------------------------

void TEpollDispatcher::Schedule(int timerId, TTimer& timer, qint64 due) {
    // The old entry must go while timer.Due still holds its key; changing Due first would leave a
    // stale entry in the queue.
    Queue.erase({timer.Due, timerId});
    timer.Due = due;
    Queue.insert({due, timerId});
}

void TEpollDispatcher::registerTimer(int timerId, qint64 interval, Qt::TimerType timerType,
                                     QObject* object) {
    TTimer& timer = Timers[timerId];
    timer.Interval = interval;
    timer.Type = timerType;
    timer.Object = object;
    timer.Firing = false;
    TimersOf.emplace(object, timerId);
    Queue.insert({timer.Due = NowMs() + interval, timerId});
}

bool TEpollDispatcher::unregisterTimer(int timerId) {
    const auto it = Timers.find(timerId);
    if (it == Timers.end()) return false;
    Queue.erase({it->second.Due, timerId});
    const auto [first, last] = TimersOf.equal_range(it->second.Object);
    for (auto o = first; o != last; ++o)
        if (o->second == timerId) {
            TimersOf.erase(o);
            break;
        }
    Timers.erase(it);
    return true;
}

bool TEpollDispatcher::unregisterTimers(QObject* object) {
    const auto [first, last] = TimersOf.equal_range(object);
    if (first == last) return false;
    // The ids are copied first because unregisterTimer erases from the very range being walked.
    std::vector<int> ids;
    for (auto o = first; o != last; ++o)
        ids.push_back(o->second);
    for (int id : ids)
        unregisterTimer(id);
    return true;
}

QList<QAbstractEventDispatcher::TimerInfo>
TEpollDispatcher::registeredTimers(QObject* object) const {
    QList<TimerInfo> list;
    const auto [first, last] = TimersOf.equal_range(object);
    for (auto o = first; o != last; ++o) {
        const TTimer& timer = Timers.at(o->second);
        list.append(TimerInfo(o->second, int(timer.Interval), timer.Type));
    }
    return list;
}

int TEpollDispatcher::remainingTime(int timerId) {
    const auto it = Timers.find(timerId);
    if (it == Timers.end()) return -1;
    // An overdue timer has 0 left; -1 is kept for an unknown id.
    return int(std::max<qint64>(0, it->second.Due - NowMs()));
}

bool TEpollDispatcher::FireTimers() {
    const qint64 now = NowMs();
    // Only the timers due now: one that a timer starts waits for the next round.
    std::vector<int> due;
    for (auto it = Queue.begin(); it != Queue.end() && it->first <= now; ++it)
        due.push_back(it->second);
    for (int id : due) {
        const auto it = Timers.find(id);
        // Gone, started anew meanwhile, or still in its own handler (a loop within it).
        if (it == Timers.end() || it->second.Due > now || it->second.Firing) continue;
        TTimer& timer = it->second;
        // Counting from the due time keeps the rhythm despite small delays: due at 1000 with
        // interval 50 and fired at 1020, it is next due at 1050. Fired at 1120, it has missed
        // 1050, so it is next due at 1170 and the missed ticks are dropped.
        const qint64 next = timer.Due + timer.Interval;
        Schedule(id, timer, next > now ? next : now + timer.Interval);
        // Keeps an event loop run inside the handler from firing this timer again before the
        // handler returns.
        timer.Firing = true;
        QObject* object = timer.Object;
        QTimerEvent event(id);
        QCoreApplication::sendEvent(object, &event);
        // The handler may have unregistered the timer, which leaves the reference above dangling,
        // so it is looked up again.
        const auto again = Timers.find(id);
        if (again != Timers.end()) again->second.Firing = false;
    }
    return !due.empty();
}

// -- The round ------------------------------------------------------------------------

bool TEpollDispatcher::processEvents(QEventLoop::ProcessEventsFlags flags) {
    Interrupted = false;
    emit awake();
    QCoreApplication::sendPostedEvents();

    // An interrupt during the posted events turns the wait into a mere look at what is ready.
    const bool wait = (flags & QEventLoop::WaitForMoreEvents) && !Interrupted;
    int timeout = 0;
    if (wait) {
        // Without timers the wait has no end of its own. With them it is capped at 2^30 ms, about
        // 12 days, so the value fits an int; a longer timer just takes another round.
        timeout = -1;
        if (!Queue.empty())
            timeout = int(std::clamp<qint64>(Queue.begin()->first - NowMs(), 0, 1 << 30));
        emit aboutToBlock();
    }
    // Done last before the wait, so that notifiers changed by posted events or by aboutToBlock are
    // already known to epoll.
    ApplyChanges();
    int ready = epoll_wait(Epoll, Ready.data(), int(Ready.size()), timeout);
    if (ready < 0) ready = 0; // a signal: the caller comes round again
    if (wait) emit awake();

    bool handled = false;
    if (!(flags & QEventLoop::ExcludeSocketNotifiers)) {
        handled = ActivateSockets(ready);
    } else {
        // Only the wake counter is emptied here. Socket events passed over are reported again by a
        // later wait, as their descriptors are still ready.
        for (int i = 0; i < ready; ++i)
            if (Ready[std::size_t(i)].data.fd == WakeFd) {
                uint64_t count;
                [[maybe_unused]] const ssize_t n = read(WakeFd, &count, sizeof count);
            }
    }
    if (!(flags & QEventLoop::X11ExcludeTimers) && !Interrupted) handled |= FireTimers();
    return handled;
}
