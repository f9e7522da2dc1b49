#include "company/company_profile_dao.h"

#include "database/change_set_writer.h"
#include "shared/clock.h"

namespace tarsin {

std::optional<CompanyProfileData> CompanyProfileDao::getCompanyProfile()
{
    auto rows = connection().select<CompanyProfileTable>(
        QStringLiteral("SELECT * FROM company_profile WHERE deleted_at IS NULL LIMIT 1"));
    if (rows.empty())
        return std::nullopt;
    return std::move(rows.front());
}

std::int64_t CompanyProfileDao::upsertCompanyProfile(const CompanyProfileCompanion &changes)
{
    const std::optional<CompanyProfileData> live = getCompanyProfile();
    if (!live)
        return insert(connection(), changes);
    CompanyProfileCompanion stamped = changes;
    stamped.updatedAt = nowUtcMillis();
    update(connection(), stamped, QStringLiteral("id = ?"), {SqlArg(live->id)});
    return live->id;
}

bool CompanyProfileDao::updateCompanyProfile(const CompanyProfileCompanion &changes)
{
    CompanyProfileCompanion stamped = changes;
    stamped.updatedAt = nowUtcMillis();
    return update(connection(), stamped, QStringLiteral("deleted_at IS NULL"), {}) > 0;
}

} // namespace tarsin
