#include "items/batch_expiry.h"

#include "shared/ist_date.h"

namespace tarsin {

namespace {

std::int64_t istMidnightOf(std::int64_t millis)
{
    const IstDateTime date = istDateTimeFromMillis(millis);
    return istMidnightMillis(static_cast<int>(date.year), date.month, date.day);
}

} // namespace

int daysToExpiry(std::int64_t expiryUtcMillis, std::int64_t nowMillis)
{
    // Both are IST midnights and IST has no daylight saving, so the difference is whole days.
    return static_cast<int>((istMidnightOf(expiryUtcMillis) - istMidnightOf(nowMillis)) /
                            kMillisPerDay);
}

ExpiryState expiryStateForDays(int days)
{
    if (days < 0)
        return ExpiryState::expired;
    if (days <= 30)
        return ExpiryState::expiring;
    return ExpiryState::fresh;
}

QString expiryBadgeText(int days)
{
    if (days < 0)
        return QStringLiteral("Expired");
    return QString::number(days) + QLatin1Char('d');
}

} // namespace tarsin
