#pragma once

#include "database/dao_base.h"
#include "database/tables/document_tables.h"
#include "shared/user_facing_error.h"

#include <QFuture>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace tarsin {

class AppDatabase;

// The device already numbered documents under its series, which is a declared GST series.
class DeviceSeriesConflictError final : public UserFacingError
{
public:
    using UserFacingError::UserFacingError;
};

// Empty (the main series) or exactly one capital letter A–Z.
bool isValidDeviceSeries(const QString &series);

// What adopting a registration changes, as it was before, so that a failed enable can put it
// back.
struct DeviceAdoptionUndo
{
    struct Profile
    {
        std::int64_t id = 0;
        QString deviceSeries;
        std::int64_t updatedAt = 0;
    };
    std::vector<Profile> profiles;
    std::vector<FyClosure> closures; // the live rows
};

// The device series in the company profile and the organisation-wide identities of the
// financial-year closures, which registering the device with the sync service sets.
class SyncDeviceDao final : public DaoBase
{
public:
    using DaoBase::DaoBase;

    // The series trimmed and upper-cased into every live profile row; true when a row
    // changed, or when it already was the series. Fails with InvalidArgumentError for a
    // series that breaks the rule, DeviceSeriesConflictError once numbers were issued under
    // the current one.
    bool setDeviceSeries(const QString &series);
    // Whether a live sale or sales return carries the current series (a number without a
    // series letter counts as the main series).
    bool hasIssuedUnderCurrentSeries();
    // Gives every live closure the identity of its year in the organisation, merging a local
    // row into one that already has it; the number of rows whose identity had to change.
    std::int64_t rekeyFyClosures(const QString &orgId);

    void setFyClosureUuid(std::int64_t id, const QString &uuid);
    void mergeFyClosureInto(std::int64_t id, const QString &status, std::int64_t closedAt,
                            std::optional<std::int64_t> reopenedAt, const QString &snapshotJson,
                            std::int64_t updatedAt);
    void softDeleteFyClosure(std::int64_t id);

    DeviceAdoptionUndo adoptionUndo();
    void undoAdoption(const DeviceAdoptionUndo &undo);
};

// The asynchronous face of the adoption, for the sync controller.
class SyncDeviceRepository final
{
public:
    explicit SyncDeviceRepository(AppDatabase &db)
        : m_db(db)
    {
    }

    // The series and the re-keyed closures in one transaction, returning how to undo them.
    // A refused series writes nothing; a failed re-key is logged and left out, the series
    // still adopted.
    QFuture<DeviceAdoptionUndo> adoptRegistration(QString series, QString orgId);
    // Puts back what adoptRegistration changed, in one transaction.
    QFuture<void> undoAdoption(DeviceAdoptionUndo undo);

private:
    AppDatabase &m_db;
};

} // namespace tarsin
