#pragma once
// Small helpers shared by the tests: a temporary game folder and waiting for
// an event instead of sleeping.

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <functional>
#include <sys/resource.h>

// Waits until the condition holds, letting events flow; false on time-out.
inline bool WaitFor(const std::function<bool()>& condition, int timeoutMs = 5000) {
    return QTest::qWaitFor(condition, timeoutMs);
}

// While it lives, every write of this process to a regular file fails, root's
// as well: the file size limit is 0, so a write fails at once with EFBIG
// ("I/O error 27") and nothing reaches the file. Reads go on as before. The
// signal a refused write raises is ignored meanwhile. The game opens its file
// by its own name only (no link to a file that refuses writes can stand in
// for it), so this is how a test makes the shared file refuse writes.
class WritesRefused {
  public:
    WritesRefused() {
        ::getrlimit(RLIMIT_FSIZE, &Old);
        OldSignal = std::signal(SIGXFSZ, SIG_IGN);
        rlimit none = Old;
        none.rlim_cur = 0;
        ::setrlimit(RLIMIT_FSIZE, &none);
    }
    ~WritesRefused() { End(); }
    WritesRefused(const WritesRefused&) = delete;
    WritesRefused& operator=(const WritesRefused&) = delete;

    void End() {
        if (Ended) return;
        Ended = true;
        ::setrlimit(RLIMIT_FSIZE, &Old);
        std::signal(SIGXFSZ, OldSignal);
    }

    // What the game reports for such a write.
    static constexpr const char* Report = "I/O error 27.";

  private:
    rlimit Old{};
    void (*OldSignal)(int) = nullptr;
    bool Ended = false;
};
