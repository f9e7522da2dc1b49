#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFuture>

#include <functional>

namespace tarsin::test {

// Spins the event loop until the condition holds or the deadline passes; never sleeps.
inline bool spinUntil(const std::function<bool()> &condition, int timeoutMs = 10000)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// Waits for a future while the event loop runs, then returns its result (rethrowing).
template <class T> T await(QFuture<T> future, int timeoutMs = 10000)
{
    spinUntil([&] { return future.isFinished(); }, timeoutMs);
    if constexpr (std::is_void_v<T>)
        future.waitForFinished();
    else
        return future.result();
}

} // namespace tarsin::test
