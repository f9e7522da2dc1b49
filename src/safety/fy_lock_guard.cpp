/*
 * Stops writes dated in a closed financial year by turning the date into a year label and looking
 * for a closure row. The member taking only a date runs the check through the database; the one
 * taking a connection checks directly, for code that already has one.
 */
#include "safety/fy_lock_guard.h"

#include "database/app_database.h"
#include "database/app_database_provider.h"
#include "safety/closed_financial_year_exception.h"
#include "shared/financial_year.h"
#include "shared/providers/provider_container.h"

namespace tarsin {

const Provider<FyLockGuard>
    fyLockGuardProvider(QStringLiteral("fyLockGuardProvider"), [](ProviderContainer &c) {
        return std::make_unique<FyLockGuard>(c.read(appDatabaseProvider));
    });

FyLockGuard::FyLockGuard(AppDatabase &db)
    : m_db(&db)
{
}

QFuture<void> FyLockGuard::assertDateOpen(std::int64_t dateMillis) const
{
    // The date is captured by value, since the check may run after this call has returned.
    return m_db->run([dateMillis](Connection &c) { assertDateOpen(c, dateMillis); });
}

void FyLockGuard::assertDateOpen(Connection &connection, std::int64_t dateMillis)
{
    const QString label = fyLabelForMillis(dateMillis);
    if (isClosed(connection, label))
        throw ClosedFinancialYearException(label);
}

// A year with no matching row is open. A row with another status or a deleted_at value doesn't
// close it.
bool FyLockGuard::isClosed(Connection &connection, const QString &fyLabel)
{
    return connection
        .queryOne(QStringLiteral("SELECT id FROM fy_closures WHERE fy_label = ? AND "
                                 "status = 'closed' AND deleted_at IS NULL LIMIT 1"),
                  {fyLabel})
        .has_value();
}

} // namespace tarsin
