#pragma once
// Threads for work that must not hold up an event loop: the computers'
// decisions and the hints. A job runs on one of the pool's threads (started
// as the work needs them, up to its size), and its answer goes back to the
// receiver's own thread by a queued call, so it is handled among that
// thread's other events and never meets the receiver's state from another
// thread. Jobs are taken in the order they were posted. The pool's threads
// run at a lower priority than the thread that made the pool.
//
// The receiver must outlive the pool: make the pool the receiver's last
// member, so it goes first. A pool that goes lets the jobs that run finish
// (their answers are then dropped with the receiver's posted events) and
// drops the ones that wait.

#include <QMetaObject>
#include <QObject>
#include <QString>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

class TWorkerPool {
  public:
    // threads 0: DefaultSize().
    explicit TWorkerPool(int threads = 0);
    ~TWorkerPool();
    TWorkerPool(const TWorkerPool&) = delete;
    TWorkerPool& operator=(const TWorkerPool&) = delete;

    // The machine's cores but one (the event loop's), at least one.
    static int DefaultSize();
    int Size() const { return MaxThreads; }
    // Jobs waiting or running now.
    int Busy() const;

    // Runs work on a thread of the pool, then answer on receiver's thread
    // with what it returned, or with nothing and why when it raised an
    // exception (which never leaves the job's thread).
    template <class TWork, class TAnswer> void Run(QObject* receiver, TWork work, TAnswer answer) {
        Post([receiver, work = std::move(work), answer = std::move(answer)]() mutable {
            using TResult = decltype(work());
            std::optional<TResult> result;
            QString error;
            try {
                result.emplace(work());
            } catch (const std::exception& e) {
                error = QString::fromUtf8(e.what());
            } catch (...) {
                error = "unknown exception";
            }
            QMetaObject::invokeMethod(
                receiver,
                [answer = std::move(answer), result = std::move(result),
                 error = std::move(error)]() mutable { answer(std::move(result), error); },
                Qt::QueuedConnection);
        });
    }

  private:
    void Post(std::function<void()> job);
    void Serve();

    const int MaxThreads;
    mutable std::mutex Lock;
    std::condition_variable Wake;
    std::deque<std::function<void()>> Queue;
    std::vector<std::thread> Threads;
    int Idle = 0;
    int Running = 0;
    bool Stopping = false;
};
