#pragma once
// Threads for work that must not hold up an event loop: the computers'
// decisions and the hints. A job runs on one of the pool's threads (started
// as the work needs them, up to its size), and its answer runs later on the
// thread that made the pool, among that thread's other events, so it never
// meets its owner's state from another thread. Jobs are taken in the order
// they were posted. The pool's threads run at a lower priority than the
// thread that made the pool.
//
// Make the pool its owner's last member, so it goes first: a pool that goes
// lets the jobs that run finish and drops their answers, and drops the jobs
// that wait; no answer runs once the owner begins to go.

#include <QObject>
#include <QString>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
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

    // Runs work on a thread of the pool, then answer on the pool's own
    // thread with what work returned, or with nothing and why when it raised
    // an exception (which never leaves the job's thread). Both must be
    // copyable; what work captures goes on the job's thread.
    template <class TWork, class TAnswer> void Run(TWork work, TAnswer answer) {
        Post([this, work = std::move(work), answer = std::move(answer)]() mutable {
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
            Deliver([answer = std::move(answer), result = std::move(result),
                     error = std::move(error)]() mutable { answer(std::move(result), error); });
        });
    }

  private:
    class TInbox;
    friend class TInbox;

    void Post(std::function<void()> job);
    void Serve();
    // Queues an answer for the pool's own thread and wakes it for it.
    void Deliver(std::function<void()> answer);
    void TakeAnswers();

    const int MaxThreads;
    mutable std::mutex Lock;
    std::condition_variable Wake;
    std::deque<std::function<void()>> Queue;
    std::vector<std::thread> Threads;
    int Idle = 0;
    int Running = 0;
    bool Stopping = false;
    // Answers wait here, under a lock of their own, for the pool's thread.
    std::mutex AnswersLock;
    std::deque<std::function<void()>> Answers;
    std::unique_ptr<QObject> Inbox;
};
