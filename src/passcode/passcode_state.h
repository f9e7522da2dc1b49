#pragma once

#include <cstdint>
#include <optional>

namespace tarsin {

// The lock as the running program sees it. Misses and the lockout's end are also kept in the
// passcode record, so a restart begins where the last run left off.
struct PasscodeState
{
    bool hasPasscode = false;
    bool isLocked = false;
    bool guardEnabled = false;
    int failedAttempts = 0;
    std::optional<std::int64_t> lockedUntil; // UTC milliseconds
    std::optional<int> pinLength;

    bool operator==(const PasscodeState &) const = default;

    // "Locked out" only while the lockout's end lies ahead of `nowMillis`.
    bool isLockedOutAt(std::int64_t nowMillis) const
    {
        return lockedUntil && nowMillis < *lockedUntil;
    }
};

} // namespace tarsin
