#include "platform/WorkerPool.h"

#include "platform/ErrorReport.h"

#include <QCoreApplication>
#include <QEvent>
#include <algorithm>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {
constexpr int WorkerNice = 5;
const QEvent::Type AnswersDue = QEvent::Type(QEvent::User + 727);
} // namespace

// Lives on the pool's own thread and runs the answers there. The event
// that wakes it carries nothing: the answers are handed over under the
// pool's lock, which the sanitizers see.
class TWorkerPool::TInbox : public QObject {
  public:
    explicit TInbox(TWorkerPool& pool) : Pool(pool) {}
    bool event(QEvent* e) override {
        if (e->type() != AnswersDue) return QObject::event(e);
        Pool.TakeAnswers();
        return true;
    }

  private:
    TWorkerPool& Pool;
};

TWorkerPool::TWorkerPool(int threads)
    : MaxThreads(threads > 0 ? threads : DefaultSize()), Inbox(std::make_unique<TInbox>(*this)) {}

TWorkerPool::~TWorkerPool() {
    std::deque<std::function<void()>> dropped;
    {
        std::lock_guard<std::mutex> hold(Lock);
        Stopping = true;
        dropped.swap(Queue);
    }
    Wake.notify_all();
    for (std::thread& thread : Threads)
        thread.join();
    // The inbox goes with its wake-up events; the answers with the deque.
    Inbox.reset();
}

int TWorkerPool::DefaultSize() {
    return std::max(1, int(std::thread::hardware_concurrency()) - 1);
}

int TWorkerPool::Busy() const {
    std::lock_guard<std::mutex> hold(Lock);
    return int(Queue.size()) + Running;
}

void TWorkerPool::Post(std::function<void()> job) {
    {
        std::lock_guard<std::mutex> hold(Lock);
        if (Stopping) return;
        Queue.push_back(std::move(job));
        // A thread more only when every one is at work: an idle server
        // holds no threads, a busy one at most MaxThreads.
        if (Idle < int(Queue.size()) && int(Threads.size()) < MaxThreads)
            Threads.emplace_back([this] { Serve(); });
    }
    Wake.notify_one();
}

void TWorkerPool::Serve() {
    // Below the thread of the event loop, which answers people: on a busy
    // machine a search waits, a message does not. An event loop at a
    // real-time priority keeps it to itself: a search never takes a core
    // from a real-time thread.
    const int nice = getpriority(PRIO_PROCESS, 0);
    sched_param normal{};
    pthread_setschedparam(pthread_self(), SCHED_OTHER, &normal);
    setpriority(PRIO_PROCESS, id_t(syscall(SYS_gettid)), std::min(19, nice + WorkerNice));
    std::unique_lock<std::mutex> hold(Lock);
    for (;;) {
        ++Idle;
        Wake.wait(hold, [this] { return Stopping || !Queue.empty(); });
        --Idle;
        if (Stopping) return;
        std::function<void()> job = std::move(Queue.front());
        Queue.pop_front();
        ++Running;
        hold.unlock();
        job();
        // The job's captures go here, off the lock.
        job = nullptr;
        hold.lock();
        --Running;
    }
}

void TWorkerPool::Deliver(std::function<void()> answer) {
    bool wake;
    {
        std::lock_guard<std::mutex> hold(AnswersLock);
        wake = Answers.empty();
        Answers.push_back(std::move(answer));
    }
    // One wake-up for every answer that came before the inbox took them.
    if (wake) QCoreApplication::postEvent(Inbox.get(), new QEvent(AnswersDue));
}

void TWorkerPool::TakeAnswers() {
    std::deque<std::function<void()>> answers;
    {
        std::lock_guard<std::mutex> hold(AnswersLock);
        answers.swap(Answers);
    }
    for (std::function<void()>& answer : answers)
        Guarded(answer);
}
