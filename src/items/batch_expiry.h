#pragma once

#include <QString>

#include <cstdint>

namespace tarsin {

enum class ExpiryState { expired, expiring, fresh };

// Whole days from today's IST date to the expiry's IST date; negative once it has passed.
int daysToExpiry(std::int64_t expiryUtcMillis, std::int64_t nowMillis);

// Below 0 expired, 0 to 30 expiring, beyond that neither.
ExpiryState expiryStateForDays(int days);

// The badge text: "Expired", else the day count and "d".
QString expiryBadgeText(int days);

} // namespace tarsin
