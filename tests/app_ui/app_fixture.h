/*
 * Gives a test a provider container of its own, with the app's database provider redirected to the
 * temporary folder of a TestDatabase. Tests reach the router and repositories through that
 * container, so they share the state the screens under test use.
 */
#pragma once

#include "company/company_providers.h"
#include "database/app_database_provider.h"
#include "passcode/passcode_providers.h"
#include "router/router_provider.h"
#include "settings/settings_providers.h"
#include "shared/providers/provider_container.h"
#include "support/test_database.h"
#include "support/wait.h"

#include <memory>

namespace tarsin::test {

// A container over a real database file and passcode file in a temporary folder.
class AppFixture
{
public:
    explicit AppFixture(std::vector<ProviderOverride> extra = {})
    {
        // Goes in after the caller's overrides. The lambda keeps `this`, so the fixture must stay
        // where it is; the deleted copy operations see to that.
        extra.push_back(appDatabaseProvider.overrideWith([this](ProviderContainer &) {
            return std::make_unique<AppDatabase>([path = m_db.folder().path()] { return path; });
        }));
        m_container = std::make_unique<ProviderContainer>(std::move(extra));
    }
    // Providers are disposed while the container and the database folder both still exist; the
    // members then go in reverse order, the folder last.
    ~AppFixture() { m_container->disposeAll(); }
    AppFixture(const AppFixture &) = delete;
    AppFixture &operator=(const AppFixture &) = delete;

    ProviderContainer &container() { return *m_container; }
    TestDatabase &database() { return m_db; }
    AppRouter &router() { return m_container->read(routerProvider); }

    // Returns once the repository call has finished, so the profile can be relied on afterwards.
    void createProfile(const QString &name = QStringLiteral("Ram Traders"))
    {
        await(m_container->read(companyRepositoryProvider)
                  .createCompanyProfile(name, QString(), false, QStringLiteral("33"), QString(),
                                        QString(), QString(), QStringLiteral("INV"),
                                        QStringLiteral("A4")));
    }
    // Gives false if the location has not been reached when the wait runs out.
    bool waitForLocation(const QString &location)
    {
        return spinUntil([&] { return router().current().location == location; });
    }

private:
    TestDatabase m_db;
    std::unique_ptr<ProviderContainer> m_container;
};

} // namespace tarsin::test
