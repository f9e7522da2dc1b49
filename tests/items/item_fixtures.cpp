/*
 * Overrides the clock with a shared atomic value until destruction; the lambda co-owns that value.
 */
#include "item_fixtures.h"

#include "shared/clock.h"

namespace tarsin::test {

FixedClock::FixedClock(std::int64_t millis)
    : m_now(std::make_shared<std::atomic<std::int64_t>>(millis))
{
    setClockOverride([now = m_now] { return now->load(); });
}

FixedClock::~FixedClock()
{
    setClockOverride({});
}

} // namespace tarsin::test
