/*
 * Reads and writes the closure rows that are not soft-deleted. Both writers open a transaction,
 * find the row with findByLabel and update it by id; upsertClosed inserts only when the label has
 * no live row. listAll and findByLabel return open and closed years alike, so a caller of these
 * has to look at the status, while closedLabels filters on it.
 */
#include "yearend/fy_closures_dao.h"

#include "database/change_set_writer.h"
#include "database/table_ops.h"
#include "safety/fy_lock_guard.h"
#include "shared/clock.h"

namespace tarsin {

// The answer comes from the lock guard and not from findByLabel, which also finds a reopened year.
bool FyClosuresDao::isClosed(const QString &fyLabel)
{
    return FyLockGuard::isClosed(connection(), fyLabel);
}

std::vector<FyClosure> FyClosuresDao::listAll()
{
    return connection().select<FyClosuresTable>(QStringLiteral(
        "SELECT * FROM fy_closures WHERE deleted_at IS NULL ORDER BY fy_label DESC"));
}

std::optional<FyClosure> FyClosuresDao::findByLabel(const QString &fyLabel)
{
    // Should several live rows share a label, the lowest id wins, so both writers keep to the same
    // row.
    return selectOne<FyClosuresTable>(
        connection(),
        QStringLiteral("SELECT * FROM fy_closures WHERE fy_label = ? AND deleted_at IS NULL "
                       "ORDER BY id ASC LIMIT 1"),
        {fyLabel});
}

QStringList FyClosuresDao::closedLabels()
{
    QStringList labels;
    for (const SqlRow &row : connection().query(
             QStringLiteral("SELECT fy_label FROM fy_closures WHERE status = 'closed' AND "
                            "deleted_at IS NULL ORDER BY fy_label DESC")))
        labels << row.text("fy_label");
    return labels;
}

FyClosure FyClosuresDao::upsertClosed(std::int64_t closedAt, const QString &closedBy,
                                      const QString &fyLabel, const QString &snapshotJson,
                                      const QString &uuid)
{
    return connection().transaction([&] {
        const auto existing = findByLabel(fyLabel);
        const std::int64_t t = nowUtcMillis();
        FyClosuresCompanion changes;
        changes.status = QStringLiteral("closed");
        changes.closedAt = closedAt;
        changes.closedBy = closedBy;
        changes.snapshotJson = snapshotJson;
        changes.updatedAt = t;
        if (existing) {
            update(connection(), changes, QStringLiteral("id = ?"), {existing->id});
        } else {
            // Set for a new row only; on a second close the uuid argument goes unused.
            changes.fyLabel = fyLabel;
            changes.uuid = uuid;
            changes.createdAt = t;
            insert(connection(), changes);
        }
        // Read back inside the transaction, so the caller gets the stored row with its id.
        return *findByLabel(fyLabel);
    });
}

std::optional<FyClosure> FyClosuresDao::reopen(const QString &fyLabel)
{
    return connection().transaction([&]() -> std::optional<FyClosure> {
        const auto existing = findByLabel(fyLabel);
        if (!existing)
            return std::nullopt;
        const std::int64_t now = nowUtcMillis();
        FyClosuresCompanion changes;
        // The closing time, name and snapshot of the last close stay in the row until upsertClosed
        // overwrites them.
        changes.status = QStringLiteral("open");
        changes.reopenedAt = now;
        changes.updatedAt = now;
        update(connection(), changes, QStringLiteral("id = ?"), {existing->id});
        return findByLabel(fyLabel);
    });
}

} // namespace tarsin
