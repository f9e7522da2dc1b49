#pragma once

#include "database/dao_base.h"
#include "database/tables/party_tables.h"

#include <cstdint>
#include <optional>

namespace tarsin {

// The shop's one live company_profile row: the first whose deleted_at is NULL.
class CompanyProfileDao final : public DaoBase
{
public:
    using DaoBase::DaoBase;

    // The query that the live profile watches, read once.
    std::optional<CompanyProfileData> getCompanyProfile();

    // Inserts the change set when there is no live row (absent columns take their
    // defaults), else updates the live row by id with updated_at stamped now; returns the
    // row's id. Callers run it inside one transaction.
    std::int64_t upsertCompanyProfile(const CompanyProfileCompanion &changes);

    // Writes the change set into every live row with updated_at stamped now; true when a
    // row changed.
    bool updateCompanyProfile(const CompanyProfileCompanion &changes);
};

} // namespace tarsin
