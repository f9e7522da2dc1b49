#pragma once

#include "company/company_repository.h"
#include "database/tables/party_tables.h"
#include "shared/providers/live_value.h"
#include "shared/providers/provider.h"

#include <optional>

namespace tarsin {

// The live company profile row, or nothing before onboarding.
extern const Provider<LiveValue<std::optional<CompanyProfileData>>> companyProfileProvider;
extern const Provider<CompanyRepository> companyRepositoryProvider;

} // namespace tarsin
