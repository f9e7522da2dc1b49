/*
 * Returns the time from a replacement function when one is set, otherwise from the system clock.
 * The atomic flag spares ordinary calls the mutex.
 */
#include "shared/clock.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>

namespace tarsin {

namespace {
std::mutex clockMutex;
std::function<std::int64_t()> &clockOverride()
{
    static std::function<std::int64_t()> clock;
    return clock;
}
std::atomic<bool> hasOverrideClock{false};
} // namespace

void setClockOverride(std::function<std::int64_t()> clock)
{
    std::lock_guard lock(clockMutex);
    hasOverrideClock = static_cast<bool>(clock);
    clockOverride() = std::move(clock);
}

std::int64_t nowUtcMillis()
{
    if (hasOverrideClock) {
        std::lock_guard lock(clockMutex);
        // Tested again because the override may have been cleared before the lock was taken. It
        // runs under the lock, so it must not call back into this clock.
        if (clockOverride())
            return clockOverride()();
    }
    using namespace std::chrono;
    // For example, -1500 microseconds gives -2 milliseconds.
    const auto micros = duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
    // Floor division keeps times before 1970 rounding down as well.
    return micros >= 0 ? micros / 1000 : -((-micros + 999) / 1000);
}

} // namespace tarsin
