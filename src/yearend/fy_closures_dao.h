#pragma once

#include "database/dao_base.h"
#include "database/tables/document_tables.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

namespace tarsin {

// Data access to fy_closures: one live row per year ever closed, reused by a reopen and a
// later close. A soft-deleted row counts nowhere.
class FyClosuresDao final : public DaoBase
{
public:
    using DaoBase::DaoBase;

    bool isClosed(const QString &fyLabel);
    // Label descending.
    std::vector<FyClosure> listAll();
    std::optional<FyClosure> findByLabel(const QString &fyLabel);
    // Labels of the live closed rows, descending.
    QStringList closedLabels();
    // Inserts the closed row, or closes the reopened one again keeping its uuid, created_at
    // and reopened_at; one transaction (a savepoint inside the caller's).
    FyClosure upsertClosed(std::int64_t closedAt, const QString &closedBy, const QString &fyLabel,
                           const QString &snapshotJson, const QString &uuid);
    // Marks the row open; none when the label has no live row.
    std::optional<FyClosure> reopen(const QString &fyLabel);
};

} // namespace tarsin
