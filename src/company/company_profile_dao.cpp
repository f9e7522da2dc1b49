/*
 * Reads and writes the shop's profile row, passing over rows marked as deleted.
 */
#include "company/company_profile_dao.h"

#include "database/change_set_writer.h"
#include "database/table_ops.h"
#include "shared/clock.h"

namespace tarsin {

std::optional<CompanyProfileData> CompanyProfileDao::getCompanyProfile()
{
    return selectOne<CompanyProfileTable>(
        connection(),
        QStringLiteral("SELECT * FROM company_profile WHERE deleted_at IS NULL LIMIT 1"));
}

std::int64_t CompanyProfileDao::upsertCompanyProfile(const CompanyProfileCompanion &changes)
{
    // This read picks between insert and update; outside a transaction, a row added in between
    // could lead to two live rows.
    const std::optional<CompanyProfileData> live = getCompanyProfile();
    if (!live)
        return insert(connection(), changes);
    updateLive(connection(), live->id, changes);
    return live->id;
}

bool CompanyProfileDao::updateCompanyProfile(const CompanyProfileCompanion &changes)
{
    // The copy leaves the caller's change set untouched, and the stamp replaces any updatedAt it
    // carried.
    CompanyProfileCompanion stamped = changes;
    stamped.updatedAt = nowUtcMillis();
    return update(connection(), stamped, QStringLiteral("deleted_at IS NULL"), {}) > 0;
}

} // namespace tarsin
