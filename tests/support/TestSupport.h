#pragma once
// Small helpers shared by the tests: a temporary game folder and waiting for
// an event instead of sleeping.

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <functional>

// Waits until the condition holds, letting events flow; false on time-out.
inline bool WaitFor(const std::function<bool()>& condition, int timeoutMs = 5000) {
    return QTest::qWaitFor(condition, timeoutMs);
}
