/*
 * Shows a status view until the company profile has a row, then hands that row to a builder that
 * fills the page. Both the profile's change signal and setBuild() lead to sync(), so the row and
 * the builder may arrive in either order.
 */
#include "settings/ui/settings_profile_page.h"

#include "company/company_providers.h"
#include "shared/providers/provider_container.h"
#include "shared/ui/async_views.h"

#include <QVBoxLayout>

namespace tarsin {

SettingsProfilePage::SettingsProfilePage(ProviderContainer &container, Build build, QWidget *parent,
                                         const QString &objectName)
    : QWidget(parent)
    , m_container(container)
    , m_build(std::move(build))
    , m_sections(new QWidget(this))
{
    setObjectName(objectName);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_sections);
    m_sections->hide();
    connect(&container.read(companyProfileProvider), &LiveValueBase::changed, this,
            &SettingsProfilePage::sync);
    sync();
}

// Has a visible effect only before the sections are built; a later builder is stored but not run.
void SettingsProfilePage::setBuild(Build build)
{
    m_build = std::move(build);
    sync();
}

void SettingsProfilePage::sync()
{
    // Without a builder not even the status view appears.
    if (m_built || !m_build)
        return;
    const auto &profile = m_container.read(companyProfileProvider);
    // Deleting the old view also takes it out of the layout, so repeated changes never stack up
    // several.
    delete m_status;
    m_status = nullptr;
    if (profile.hasError()) {
        m_status = asyncErrorView(profile.errorText(), this);
    } else if (profile.isLoading() || !profile.value() || !*profile.value()) {
        // A profile that has loaded but holds no row counts as still loading.
        m_status = asyncLoadingView(this);
    } else {
        auto *sections = new QVBoxLayout(m_sections);
        sections->setContentsMargins(0, 0, 0, 0);
        sections->setSpacing(16);
        m_build(**profile.value(), sections);
        sections->addStretch();
        m_sections->show();
        m_built = true;
        // m_status is null on this path, so the lines below must not be reached.
        return;
    }
    m_status->setMinimumHeight(200);
    static_cast<QVBoxLayout *>(layout())->insertWidget(0, m_status);
}

} // namespace tarsin
