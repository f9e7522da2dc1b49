/*
 * Defines the company profile's two access points: a live value read through the DAO on a database
 * connection, and the repository that writes the profile.
 */
#include "company/company_providers.h"

#include "company/company_profile_dao.h"
#include "database/live_provider.h"

namespace tarsin {

const Provider<LiveValue<std::optional<CompanyProfileData>>> companyProfileProvider =
    liveProvider<std::optional<CompanyProfileData>>(
        QStringLiteral("companyProfileProvider"),
        [](Connection &c) { return CompanyProfileDao(c).getCompanyProfile(); });

const Provider<CompanyRepository> companyRepositoryProvider(
    QStringLiteral("companyRepositoryProvider"), [](ProviderContainer &c) {
        // The repository keeps only a reference, so the database must outlive it.
        return std::make_unique<CompanyRepository>(c.read(appDatabaseProvider));
    });

} // namespace tarsin
