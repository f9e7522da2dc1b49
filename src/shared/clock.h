#pragma once

#include <cstdint>
#include <functional>

namespace tarsin {

// Current time in UTC milliseconds since the epoch (microseconds / 1000, rounded down).
std::int64_t nowUtcMillis();

// Tests replace the clock; an empty function restores the system clock.
void setClockOverride(std::function<std::int64_t()> clock);

} // namespace tarsin
