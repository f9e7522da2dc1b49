#pragma once

#include "shared/providers/provider.h"

#include <QFuture>
#include <QString>

#include <cstdint>

namespace tarsin {

class AppDatabase;
class Connection;

// The one gate in front of every writer of a dated record: a date inside a closed financial
// year is refused with ClosedFinancialYearException. It keeps no state, so a close or reopen
// (local or synced) counts from the very next write.
class FyLockGuard final
{
public:
    explicit FyLockGuard(AppDatabase &db);

    // Completes when the date's year is open; fails with ClosedFinancialYearException.
    QFuture<void> assertDateOpen(std::int64_t dateMillis) const;

    // The same check on the worker, for a writer that tests inside its own job so that no
    // other write can close the year between the check and its transaction.
    static void assertDateOpen(Connection &connection, std::int64_t dateMillis);

    static bool isClosed(Connection &connection, const QString &fyLabel);

private:
    AppDatabase *m_db;
};

// The application's guard, over the database of appDatabaseProvider.
extern const Provider<FyLockGuard> fyLockGuardProvider;

} // namespace tarsin
