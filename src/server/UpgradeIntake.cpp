#include "server/UpgradeIntake.h"

#include "server/Descriptors.h"
#include "server/HttpFront.h"
#include "server/WebSocketServer.h"

#include <QMetaObject>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <deque>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sched.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <unordered_map>
#include <unordered_set>

namespace {

// One accepts, the others read and answer.
constexpr int MostThreads = 3;
// Below this many descriptors the owner's budget is tight, and the
// connections at the intake would be beside it.
constexpr int FewestDescriptors = 256;
constexpr int MaxEvents = 256;
// How long a thread that ran out of descriptors waits before it accepts again.
constexpr int RetryMs = 200;

int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

TUpgradeIntake::TDone Untouched(int descriptor) {
    TUpgradeIntake::TDone done;
    done.Descriptor = descriptor;
    return done;
}

} // namespace

struct TUpgradeIntake::TWorker {
    std::thread Thread;
    int Epoll = -1;
    int Wake = -1;
    std::mutex Lock;
    // Connections to read, and whether this intake accepted them; under Lock.
    std::vector<std::pair<int, bool>> Inbox;
    // Owned by the thread: each connection held, by the number of its
    // arrival, and the arrivals in order (their waits end in that order).
    std::unordered_map<int, uint64_t> Held;
    std::deque<std::pair<int64_t, std::pair<int, uint64_t>>> Deadlines;
    uint64_t Arrivals = 0;
    std::size_t NextReader = 0; // the accepting thread's: the reader it hands to next
    std::size_t Index = 0;
    // The listeners watched, for which version of them, and when to try
    // again after the process ran out of descriptors (0: not).
    std::vector<int> Watched;
    uint64_t WatchedVersion = 0;
    int64_t RetryAt = 0;
    std::atomic<bool> Parked{false};      // too many accepted connections wait to be taken
    std::unordered_set<int> AcceptedHere; // of Held
    std::atomic<uint64_t> SeenVersion{0};
};

int TUpgradeIntake::ThreadsForThisProcess() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0) return 0;
    const int cores = CPU_COUNT(&set);
    if (cores < 2 || DescriptorLimit() < FewestDescriptors) return 0;
    return std::min(cores - 1, MostThreads);
}

TUpgradeIntake::TUpgradeIntake(int threads, QByteArray serverName, QObject* context,
                               std::function<void(TDone&)> done)
    : Name(std::move(serverName)), Context(context), OnDone(std::move(done)) {
    for (int i = 0; i < threads; ++i) {
        auto worker = std::make_unique<TWorker>();
        worker->Epoll = epoll_create1(EPOLL_CLOEXEC);
        worker->Wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (worker->Epoll < 0 || worker->Wake < 0) {
            if (worker->Epoll >= 0) close(worker->Epoll);
            if (worker->Wake >= 0) close(worker->Wake);
            break;
        }
        epoll_event ev{};
        ev.events = EPOLLIN;
        ev.data.fd = worker->Wake;
        epoll_ctl(worker->Epoll, EPOLL_CTL_ADD, worker->Wake, &ev);
        worker->Index = Workers.size();
        Workers.push_back(std::move(worker));
    }
    for (auto& worker : Workers)
        worker->Thread = std::thread([this, w = worker.get()] { Run(*w); });
}

TUpgradeIntake::~TUpgradeIntake() {
    Stopping = true;
    WakeAll();
    for (auto& worker : Workers) {
        worker->Thread.join();
        for (const auto& [descriptor, arrival] : worker->Held)
            close(descriptor);
        for (const auto& [descriptor, acceptedHere] : worker->Inbox)
            close(descriptor);
        close(worker->Wake);
        close(worker->Epoll);
    }
    for (const TDone& done : Done)
        close(done.Descriptor);
}

void TUpgradeIntake::Take(int descriptor) {
    if (Workers.empty()) {
        TDone done = Untouched(descriptor);
        OnDone(done);
        return;
    }
    // To a thread that reads, not the one that only accepts.
    const std::size_t readers =
        Workers.size() > 1 && !EachAccepts() ? Workers.size() - 1 : Workers.size();
    Post(*Workers[Workers.size() - readers + Next++ % readers], {{descriptor, false}});
}

void TUpgradeIntake::Post(TWorker& worker, const std::vector<std::pair<int, bool>>& descriptors) {
    bool wake;
    {
        std::lock_guard lock(worker.Lock);
        wake = worker.Inbox.empty();
        worker.Inbox.insert(worker.Inbox.end(), descriptors.begin(), descriptors.end());
    }
    // The thread takes the whole inbox at each wake.
    if (wake) {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = write(worker.Wake, &one, sizeof one);
    }
}

void TUpgradeIntake::WakeAll() {
    for (auto& worker : Workers) {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = write(worker->Wake, &one, sizeof one);
    }
}

void TUpgradeIntake::Listen(int listener, int mostOutstanding, int ceiling) {
    Listen(std::vector<int>{listener}, mostOutstanding, ceiling);
}

void TUpgradeIntake::Listen(std::vector<int> listeners, int mostOutstanding, int ceiling) {
    if (Workers.empty()) return;
    MostOutstanding = mostOutstanding;
    Ceiling = ceiling;
    // What a listener closed before left waiting was deleted with it.
    Outstanding = 0;
    {
        std::lock_guard lock(ListenLock);
        Listeners = std::move(listeners);
        ListenerCount = Listeners.size();
    }
    ++ListenerVersion;
    WakeAll();
}

void TUpgradeIntake::StopListening() {
    if (Workers.empty()) return;
    {
        std::lock_guard lock(ListenLock);
        Listeners.clear();
    }
    const uint64_t version = ++ListenerVersion;
    WakeAll();
    std::unique_lock lock(ListenLock);
    ListenChanged.wait(lock, [&] {
        for (auto& worker : Workers)
            if (worker->SeenVersion < version) return false;
        return true;
    });
}

void TUpgradeIntake::Taken() {
    Release();
}

void TUpgradeIntake::Release() {
    const int left = --Outstanding;
    // A parked thread is woken once there is room again.
    if (left < MostOutstanding)
        for (auto& worker : Workers)
            if (worker->Parked) {
                const uint64_t one = 1;
                [[maybe_unused]] const ssize_t n = write(worker->Wake, &one, sizeof one);
            }
}

void TUpgradeIntake::WatchListener(TWorker& worker) {
    const uint64_t version = ListenerVersion;
    // With several threads the first only accepts: accepting is quick, and
    // a thread that does nothing else is never long away from the queue,
    // however long the others take to read and answer.
    // With several listeners each thread takes its share of them.
    std::vector<int> wanted;
    {
        std::lock_guard lock(ListenLock);
        if (Listeners.size() > 1) {
            for (std::size_t i = worker.Index; i < Listeners.size(); i += Workers.size())
                wanted.push_back(Listeners[i]);
        } else if (worker.Index == 0) {
            wanted = Listeners;
        }
    }
    const int64_t now = NowMs();
    if (worker.RetryAt > now) wanted.clear();
    if (!wanted.empty() && Outstanding >= MostOutstanding) {
        worker.Parked = true;
        // Taken may have made room just before: it wakes a parked thread only.
        if (Outstanding >= MostOutstanding)
            wanted.clear();
        else
            worker.Parked = false;
    } else {
        worker.Parked = false;
    }
    if (wanted != worker.Watched) {
        epoll_event ev{};
        for (const int fd : worker.Watched)
            epoll_ctl(worker.Epoll, EPOLL_CTL_DEL, fd, &ev);
        worker.Watched.clear();
        for (const int fd : wanted) {
            // One thread is woken for each connection, not every thread.
            ev.events = EPOLLIN | EPOLLEXCLUSIVE;
            ev.data.fd = fd;
            if (epoll_ctl(worker.Epoll, EPOLL_CTL_ADD, fd, &ev) == 0) worker.Watched.push_back(fd);
        }
    }
    if (worker.WatchedVersion != version) {
        worker.WatchedVersion = version;
        {
            std::lock_guard lock(ListenLock);
            worker.SeenVersion = version;
        }
        ListenChanged.notify_all();
    }
}

void TUpgradeIntake::AcceptAll(TWorker& worker) {
    // Alone on one listener, the thread empties the listener's queue before
    // it reads the heads, and again after every few: reading them (and
    // writing the answers) takes far longer than accepting, and a full queue
    // drops the connections that come next, whose clients try again only a
    // second later. With listeners of its own (each thread accepting) it
    // takes turns instead (below).
    constexpr std::size_t HeadsBetweenAccepts = 32;
    const bool alone = Workers.size() == 1 || EachAccepts();
    std::deque<int> accepted;
    std::size_t next = 0; // the listener accepted on next, in turn
    for (;;) {
        std::vector<std::pair<int, bool>> batch;
        // Each listener until its queue is empty, or a few from each in
        // turn; a listener found empty is left out of this round.
        std::vector<int> open = worker.Watched;
        while (!open.empty() && !worker.Watched.empty()) {
            // A place among the outstanding is taken before the accept, so
            // the threads together keep to the most.
            // Another thread's place taken for a moment may be what kept
            // a parked one from being woken: each gives its back as Taken.
            if (++Outstanding > MostOutstanding) {
                Release();
                break;
            }
            const std::size_t at = next++ % open.size();
            const int fd = accept4(open[at], nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (fd < 0) {
                Release();
                if (errno == ECONNABORTED || errno == EINTR) continue;
                if (errno == EAGAIN || errno == EWOULDBLOCK) {
                    open.erase(open.begin() + std::ptrdiff_t(at));
                    continue;
                }
                if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
                    // Out of descriptors: the owner's limits see to that;
                    // this thread looks again a little later rather than spin.
                    worker.RetryAt = NowMs() + RetryMs;
                    WatchListener(worker);
                }
                break;
            }
            if (alone) {
                worker.AcceptedHere.insert(fd);
                accepted.push_back(fd);
                // With queues of their own for each thread, and so room
                // for the storm, accepting goes in turn with reading: the
                // event loop gets upgraded connections from the start
                // rather than all of them once the queues are empty.
                if (EachAccepts() && accepted.size() >= HeadsBetweenAccepts) break;
            } else {
                batch.push_back({fd, true});
                // Handed on a few at a time: with many waiting, accepting
                // them all first would keep the readers waiting.
                if (batch.size() == HeadsBetweenAccepts) break;
            }
            // Descriptors are given lowest first: this one so high means
            // nearly all are taken, and the rest are kept for the owner's
            // other files.
            if (fd + 1 >= Ceiling) {
                worker.RetryAt = NowMs() + RetryMs;
                WatchListener(worker);
            }
        }
        if (!alone) {
            // To the other threads in turn, a share each.
            const std::size_t readers = Workers.size() - 1;
            std::vector<std::vector<std::pair<int, bool>>> shares(readers);
            for (std::size_t i = 0; i < batch.size(); ++i)
                shares[(worker.NextReader + i) % readers].push_back(batch[i]);
            worker.NextReader += batch.size();
            for (std::size_t r = 0; r < readers; ++r)
                if (!shares[r].empty()) Post(*Workers[r + 1], shares[r]);
            if (batch.size() < HeadsBetweenAccepts) break;
            continue;
        }
        if (accepted.empty()) break;
        const int64_t deadline = NowMs() + HeadWaitMs;
        for (std::size_t i = 0; i < HeadsBetweenAccepts && !accepted.empty(); ++i) {
            const int fd = accepted.front();
            accepted.pop_front();
            Arrive(worker, fd, deadline);
        }
    }
    // Left in the listener's queue until the owner takes what waits.
    if (!worker.Watched.empty()) WatchListener(worker);
}

void TUpgradeIntake::Arrive(TWorker& worker, int fd, int64_t deadline) {
    const uint64_t arrival = ++worker.Arrivals;
    worker.Held.emplace(fd, arrival);
    // Most heads came with the connection: no wait for them.
    if (Try(worker, fd)) return;
    epoll_event ev{};
    ev.events = EPOLLIN | EPOLLRDHUP;
    ev.data.fd = fd;
    if (epoll_ctl(worker.Epoll, EPOLL_CTL_ADD, fd, &ev) != 0) {
        Finish(worker, fd, Untouched(fd));
        return;
    }
    worker.Deadlines.push_back({deadline, {fd, arrival}});
}

void TUpgradeIntake::Run(TWorker& worker) {
    std::vector<epoll_event> ready(MaxEvents);
    std::vector<std::pair<int, bool>> arrived;
    while (!Stopping) {
        int64_t next = worker.RetryAt;
        if (!worker.Deadlines.empty() && (next == 0 || worker.Deadlines.front().first < next))
            next = worker.Deadlines.front().first;
        const int timeout = next == 0 ? -1 : int(std::max<int64_t>(0, next - NowMs()));
        const int n = epoll_wait(worker.Epoll, ready.data(), int(ready.size()), timeout);
        if (Stopping) return;
        bool woken = false, listenerReady = false;
        for (int i = 0; i < n; ++i) {
            const int descriptor = ready[std::size_t(i)].data.fd;
            if (descriptor == worker.Wake) {
                woken = true;
            } else if (std::find(worker.Watched.begin(), worker.Watched.end(), descriptor) !=
                       worker.Watched.end()) {
                listenerReady = true;
            } else if (worker.Held.count(descriptor)) {
                Try(worker, descriptor);
            }
        }
        if (woken) {
            uint64_t count;
            [[maybe_unused]] const ssize_t r = read(worker.Wake, &count, sizeof count);
            {
                std::lock_guard lock(worker.Lock);
                arrived.swap(worker.Inbox);
            }
            const int64_t deadline = NowMs() + HeadWaitMs;
            for (const auto& [fd, acceptedHere] : arrived) {
                if (acceptedHere) worker.AcceptedHere.insert(fd);
                Arrive(worker, fd, deadline);
            }
            arrived.clear();
        }
        const int64_t now = NowMs();
        if (worker.RetryAt != 0 && worker.RetryAt <= now) worker.RetryAt = 0;
        // A new listener, none, or room again.
        if (woken || worker.Parked || (worker.RetryAt == 0 && worker.Watched.empty()))
            WatchListener(worker);
        if ((listenerReady || woken) && !worker.Watched.empty()) AcceptAll(worker);
        // Slow heads go back untouched, to wait where every head waits.
        while (!worker.Deadlines.empty() && worker.Deadlines.front().first <= now) {
            const auto [fd, arrival] = worker.Deadlines.front().second;
            worker.Deadlines.pop_front();
            const auto held = worker.Held.find(fd);
            if (held != worker.Held.end() && held->second == arrival)
                Finish(worker, fd, Untouched(fd));
        }
    }
}

bool TUpgradeIntake::Try(TWorker& worker, int descriptor) {
    constexpr int Room = THttpFront::MaxHeadBytes + 4;
    char buffer[Room];
    const ssize_t got = recv(descriptor, buffer, Room, MSG_PEEK | MSG_DONTWAIT);
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return false;
    // Ended or failed: the owner sees that for itself.
    if (got <= 0) {
        Finish(worker, descriptor, Untouched(descriptor));
        return true;
    }
    const QByteArray seen = QByteArray::fromRawData(buffer, got);
    const qsizetype end = seen.indexOf("\r\n\r\n");
    if (end < 0) {
        if (got < Room) return false;
        Finish(worker, descriptor, Untouched(descriptor));
        return true;
    }
    const QByteArray head(buffer, end);
    TWebSocketServer::TAnswer answer;
    if (THttpFront::IsUpgradeHead(head)) answer = TWebSocketServer::Answer(head, Name);
    if (!answer.Upgrade) {
        Finish(worker, descriptor, Untouched(descriptor));
        return true;
    }
    // Only the head is taken: a frame behind it stays for the WebSocket.
    if (recv(descriptor, buffer, std::size_t(end + 4), MSG_DONTWAIT) != end + 4) {
        // Nothing else reads the connection: this does not happen, and if
        // it did, the stream is no longer whole.
        close(descriptor);
        worker.Held.erase(descriptor);
        if (worker.AcceptedHere.erase(descriptor)) Taken();
        return true;
    }
    const int one = 1;
    setsockopt(descriptor, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    const ssize_t sent = send(descriptor, answer.Bytes.constData(),
                              std::size_t(answer.Bytes.size()), MSG_NOSIGNAL | MSG_DONTWAIT);
    TDone done;
    done.Descriptor = descriptor;
    done.Upgraded = true;
    done.Target = answer.Target;
    // What the system did not take, the owner writes before anything else;
    // a failed connection tells it so when it writes.
    done.Unsent = answer.Bytes.mid(std::max<qsizetype>(0, sent));
    Finish(worker, descriptor, std::move(done));
    return true;
}

void TUpgradeIntake::Finish(TWorker& worker, int descriptor, TDone done) {
    done.AcceptedHere = worker.AcceptedHere.erase(descriptor) > 0;
    if (worker.Held.erase(descriptor)) {
        epoll_event ev{};
        // Not registered yet when it was done at once: that fails, harmlessly.
        epoll_ctl(worker.Epoll, EPOLL_CTL_DEL, descriptor, &ev);
    }
    bool post;
    {
        std::lock_guard lock(DoneLock);
        post = !DonePosted;
        DonePosted = true;
        Done.push_back(std::move(done));
    }
    if (post)
        QMetaObject::invokeMethod(
            Context, [this] { Deliver(); }, Qt::QueuedConnection);
}

void TUpgradeIntake::Deliver() {
    std::vector<TDone> batch;
    {
        std::lock_guard lock(DoneLock);
        batch.swap(Done);
        DonePosted = false;
    }
    for (TDone& done : batch)
        OnDone(done);
}
