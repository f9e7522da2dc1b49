#pragma once

#include "shared/clock.h"

#include <atomic>
#include <cstdint>
#include <memory>

namespace tarsin::test {

// Fixes the clock for the test's lifetime; the test moves it by hand.
class FixedClock final
{
public:
    explicit FixedClock(std::int64_t millis)
        : m_now(std::make_shared<std::atomic<std::int64_t>>(millis))
    {
        setClockOverride([now = m_now] { return now->load(); });
    }
    ~FixedClock() { setClockOverride({}); }
    FixedClock(const FixedClock &) = delete;
    FixedClock &operator=(const FixedClock &) = delete;

    void set(std::int64_t millis) { *m_now = millis; }
    void advance(std::int64_t millis) { *m_now += millis; }

private:
    std::shared_ptr<std::atomic<std::int64_t>> m_now; // read on the database worker
};

} // namespace tarsin::test
