/*
 * Adopts a sync registration in the local database: it stores the device's series in the company
 * profile and gives the financial-year closures identities derived from the organisation.
 * adoptRegistration works in a fixed order inside one transaction: snapshot, series, closures. The
 * snapshot has to come first, because the later steps overwrite what it records. A refused series
 * throws out of that transaction, while a failed re-key is caught within it. The returned
 * DeviceAdoptionUndo is what undoAdoption later needs to write the recorded rows back by id.
 */
#include "sync/sync_device_dao.h"

#include "company/company_profile_dao.h"
#include "database/app_database.h"
#include "database/change_set_writer.h"
#include "database/table_ops.h"
#include "invoicing/document_numbering.h"
#include "shared/app_log.h"
#include "shared/clock.h"
#include "shared/invalid_argument_error.h"
#include "shared/uuid.h"

namespace tarsin {

namespace {

// Compares with the ASCII range, so lower-case and accented letters fail along with empty or
// longer text.
bool isOneCapitalLetter(const QString &text)
{
    return text.size() == 1 && text[0] >= QLatin1Char('A') && text[0] <= QLatin1Char('Z');
}

// The series letter an invoice number carries: the second-to-last of three or more parts.
QString seriesOfNumber(const QString &number)
{
    // Counting from the end lets the prefix hold slashes of its own. "INV/25-26/B/0042" gives the
    // candidate "B"; "INV/25-26/0042" gives "25-26", which is no single letter, and so the main
    // series.
    const QStringList parts = number.split(QLatin1Char('/'));
    // Without this bound a two-part number such as "B/7" would read as series B.
    if (parts.size() < 3)
        return {};
    const QString candidate = parts[parts.size() - 2];
    return isOneCapitalLetter(candidate) ? candidate : QString();
}

} // namespace

bool isValidDeviceSeries(const QString &series)
{
    return series.isEmpty() || isOneCapitalLetter(series);
}

bool SyncDeviceDao::setDeviceSeries(const QString &series)
{
    // Normalised before the check, so " b " is accepted and stored as "B", and white space alone
    // means the main series.
    const QString normalised = series.trimmed().toUpper();
    if (!isValidDeviceSeries(normalised)) {
        throw InvalidArgumentError(
            QStringLiteral("series"), series,
            QStringLiteral("A device series must be empty or a single letter A–Z, got \"") +
                series + QStringLiteral("\"."));
    }
    const QString current = DocumentNumbering(connection()).getDeviceSeries();
    // Tested before the issued numbers, so adopting the same series again succeeds even when
    // invoices already carry it.
    if (normalised == current)
        return true;
    if (hasIssuedUnderCurrentSeries()) {
        throw DeviceSeriesConflictError(
            QStringLiteral("This device already issued documents under series \"") +
            (current.isEmpty() ? QStringLiteral("(none)") : current) +
            QStringLiteral("\". A document series is a declared GST series and cannot be "
                           "changed once numbers have been issued on it."));
    }
    CompanyProfileCompanion changes;
    changes.deviceSeries = normalised;
    return CompanyProfileDao(connection()).updateCompanyProfile(changes);
}

bool SyncDeviceDao::hasIssuedUnderCurrentSeries()
{
    const QString current = DocumentNumbering(connection()).getDeviceSeries();
    // The letter is parsed out of each number here because the query selects no series column.
    // With an empty current series, one plain sales number is enough to block a move to a letter.
    for (const SqlRow &row : connection().query(
             QStringLiteral("SELECT invoice_number FROM invoices WHERE deleted_at IS NULL AND "
                            "invoice_type IN ('sales', 'sales_return')"))) {
        if (seriesOfNumber(row.text("invoice_number")) == current)
            return true;
    }
    return false;
}

std::int64_t SyncDeviceDao::rekeyFyClosures(const QString &orgId)
{
    // The organisation is part of the hashed name below; without it unrelated devices would derive
    // equal identities.
    if (orgId.isEmpty())
        return 0;
    const std::vector<FyClosure> rows = connection().select<FyClosuresTable>(
        QStringLiteral("SELECT * FROM fy_closures WHERE deleted_at IS NULL ORDER BY id"));
    std::int64_t count = 0;
    for (const FyClosure &row : rows) {
        // A version 5 UUID is a hash of its name, so devices of one organisation reach the same
        // identity independently: "o1" and "2025-26" hash "o1:fy:2025-26".
        const QString target = uuidV5(orgId + QStringLiteral(":fy:") + row.fyLabel);
        if (row.uuid == target)
            continue;
        ++count;
        // Asks the database rather than the list above, so identities given earlier in this loop
        // are seen: of two live rows for one year, the first takes the target and the second finds
        // it as holder.
        const std::optional<FyClosure> holder = selectOne<FyClosuresTable>(
            connection(),
            QStringLiteral("SELECT * FROM fy_closures WHERE uuid = ? AND id <> ? AND deleted_at "
                           "IS NULL ORDER BY id LIMIT 1"),
            {target, row.id});
        if (!holder) {
            setFyClosureUuid(row.id, target);
            continue;
        }
        // The newer content wins but lands in the row that already has the identity. With the
        // holder at 100 and this row at 200, the holder takes this row's values and time; on a tie
        // the holder stays as it is.
        if (holder->updatedAt < row.updatedAt) {
            mergeFyClosureInto(holder->id, row.status, row.closedAt, row.reopenedAt,
                               row.snapshotJson, row.updatedAt);
        }
        softDeleteFyClosure(row.id);
    }
    return count;
}

// Leaves updated_at alone, so a re-keyed row does not look newer than it is when rekeyFyClosures
// compares ages.
void SyncDeviceDao::setFyClosureUuid(std::int64_t id, const QString &uuid)
{
    connection().execute(QStringLiteral("UPDATE fy_closures SET uuid = ? WHERE id = ?"),
                         {uuid, id});
}

// The time comes from the merged row, not the clock, so a further row for the same year is
// compared with the real age of the content.
void SyncDeviceDao::mergeFyClosureInto(std::int64_t id, const QString &status,
                                       std::int64_t closedAt,
                                       std::optional<std::int64_t> reopenedAt,
                                       const QString &snapshotJson, std::int64_t updatedAt)
{
    connection().execute(QStringLiteral("UPDATE fy_closures SET status = ?, closed_at = ?, "
                                        "reopened_at = ?, snapshot_json = ?, updated_at = ? "
                                        "WHERE id = ?"),
                         {status, closedAt, reopenedAt, snapshotJson, updatedAt, id});
}

void SyncDeviceDao::softDeleteFyClosure(std::int64_t id)
{
    const std::int64_t now = nowUtcMillis();
    connection().execute(
        QStringLiteral("UPDATE fy_closures SET deleted_at = ?, updated_at = ? WHERE id = ?"),
        {now, now, id});
}

DeviceAdoptionUndo SyncDeviceDao::adoptionUndo()
{
    DeviceAdoptionUndo undo;
    for (const SqlRow &row : connection().query(QStringLiteral(
             "SELECT id, device_series, updated_at FROM company_profile WHERE deleted_at IS "
             "NULL"))) {
        undo.profiles.push_back(
            {row.intValue("id"), row.text("device_series"), row.intValue("updated_at")});
    }
    // Rows soft-deleted before the adoption are left out, so undoing it does not revive them.
    undo.closures = connection().select<FyClosuresTable>(
        QStringLiteral("SELECT * FROM fy_closures WHERE deleted_at IS NULL ORDER BY id"));
    return undo;
}

// Writes back the old times too. Whatever was changed in these columns since the snapshot is
// overwritten; rows added since are not touched.
void SyncDeviceDao::undoAdoption(const DeviceAdoptionUndo &undo)
{
    connection().transaction([&] {
        for (const DeviceAdoptionUndo::Profile &profile : undo.profiles) {
            connection().execute(QStringLiteral("UPDATE company_profile SET device_series = ?, "
                                                "updated_at = ? WHERE id = ?"),
                                 {profile.deviceSeries, profile.updatedAt, profile.id});
        }
        for (const FyClosure &row : undo.closures) {
            // Clearing deleted_at brings back closures that were merged away, and is right for
            // each recorded row because the snapshot took live ones.
            connection().execute(
                QStringLiteral("UPDATE fy_closures SET uuid = ?, status = ?, closed_at = ?, "
                               "reopened_at = ?, snapshot_json = ?, updated_at = ?, deleted_at "
                               "= NULL WHERE id = ?"),
                {row.uuid, row.status, row.closedAt, row.reopenedAt, row.snapshotJson,
                 row.updatedAt, row.id});
        }
    });
}

QFuture<DeviceAdoptionUndo> SyncDeviceRepository::adoptRegistration(QString series, QString orgId)
{
    return m_db.transaction([series, orgId](Connection &connection) {
        SyncDeviceDao dao(connection);
        DeviceAdoptionUndo undo = dao.adoptionUndo();
        dao.setDeviceSeries(series);
        try {
            // A transaction of its own, so that a failed re-key is dropped as a unit while the
            // series set above stays.
            connection.transaction([&] { dao.rekeyFyClosures(orgId); });
        } catch (const std::exception &failure) {
            // The closures keep their identities; closing or syncing them later re-keys
            // nothing wrong, so enabling goes on.
            (void)appLog(QStringLiteral("sync enable: year closings not re-keyed"), failure);
        }
        return undo;
    });
}

QFuture<void> SyncDeviceRepository::undoAdoption(DeviceAdoptionUndo undo)
{
    return m_db.run([undo = std::move(undo)](Connection &connection) {
        SyncDeviceDao(connection).undoAdoption(undo);
    });
}

} // namespace tarsin
