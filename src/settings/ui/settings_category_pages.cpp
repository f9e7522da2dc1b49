/*
 * Builds the widget for one settings category, chosen by a string key. Pages whose sections need
 * only the container are filled at once by plainPage. Pages with sections that take the company
 * profile row use SettingsProfilePage instead, and hand it a callback that creates the sections
 * from the row it is given. The container is passed on by reference throughout, so it has to
 * outlive every page.
 */
#include "settings/ui/settings_category_pages.h"

#include "safety/ui/backup_restore_section.h"
#include "safety/ui/drive_backup_section.h"
#include "settings/ui/settings_about_section.h"
#include "settings/ui/settings_appearance_section.h"
#include "settings/ui/settings_business_profile_section.h"
#include "settings/ui/settings_invoice_numbering_section.h"
#include "settings/ui/settings_invoice_style_section.h"
#include "settings/ui/settings_link_sections.h"
#include "settings/ui/settings_page_size_section.h"
#include "settings/ui/settings_passcode_section.h"
#include "settings/ui/settings_print_options_section.h"
#include "settings/ui/settings_profile_page.h"
#include "settings/ui/settings_upi_section.h"
#include "sync/ui/sync_settings_card.h"
#include "yearend/ui/financial_years_section.h"

#include <QVBoxLayout>

namespace tarsin {

namespace {

// Makes an empty column, lets the caller fill it and returns it as a child of the parent. The fill
// function is called before this returns and is not kept, so it may safely capture the caller's
// locals by reference.
QWidget *plainPage(QWidget *parent, const QString &objectName,
                   const std::function<void(QWidget *, QVBoxLayout *)> &fill)
{
    auto *page = new QWidget(parent);
    page->setObjectName(objectName);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);
    fill(page, layout);
    // Added after the sections, so the spare height collects below them and they stay packed at
    // the top.
    layout->addStretch();
    return page;
}

} // namespace

// Keys are compared exactly, including case. The returned page is owned by its parent, and each
// call builds a new one.
QWidget *buildSettingsCategoryPage(const QString &key, ProviderContainer &container,
                                   QWidget *parent)
{
    if (key == QLatin1String("invoices")) {
        auto *page = new SettingsProfilePage(container, {}, parent,
                                             QStringLiteral("invoicesPrintingSettingsPage"));
        // The sections are created inside the callback because their constructors need the row.
        // This lambda outlives the function call, which is why it relies on the container living
        // longer than the page.
        page->setBuild([&container, page](const CompanyProfileData &row, QVBoxLayout *sections) {
            // The widget that holds the layout becomes the parent of the sections, so they are
            // deleted together with it.
            QWidget *host = sections->parentWidget();
            sections->addWidget(new PageSizeSection(container, row, host));
            sections->addWidget(new InvoiceStyleSection(container, row, host));
            sections->addWidget(new PrintOptionsSection(container, row, host));
            sections->addWidget(new UpiSettingsSection(container, row, host));
        });
        return page;
    }
    if (key == QLatin1String("money"))
        return plainPage(parent, QStringLiteral("moneyStockSettingsPage"),
                         [&container](QWidget *page, QVBoxLayout *layout) {
                             layout->addWidget(new CashBankSettingsSection(container, page));
                             layout->addWidget(
                                 new StorageLocationsSettingsSection(container, page));
                         });
    if (key == QLatin1String("data"))
        return plainPage(parent, QStringLiteral("dataBackupSettingsPage"),
                         [&container](QWidget *page, QVBoxLayout *layout) {
                             layout->addWidget(new BackupRestoreSection(container, page));
                             layout->addWidget(new DriveBackupSection(container, page));
                             layout->addWidget(new RecycleBinSettingsSection(container, page));
                         });
    if (key == QLatin1String("security"))
        return plainPage(parent, QStringLiteral("securitySyncSettingsPage"),
                         [&container](QWidget *page, QVBoxLayout *layout) {
                             layout->addWidget(new PasscodeSettingsSection(container, page));
                             layout->addWidget(new SyncSettingsCard(container, page));
                         });
    if (key == QLatin1String("general"))
        return plainPage(parent, QStringLiteral("appAboutSettingsPage"),
                         [&container](QWidget *page, QVBoxLayout *layout) {
                             layout->addWidget(new AppearanceSection(container, page));
                             layout->addWidget(new KeyboardSearchSection(container, page));
                             layout->addWidget(new AboutSection(container, page));
                         });
    // Reached by every key not matched above, so an unknown key gives the business and tax page
    // and never a null pointer.
    auto *page =
        new SettingsProfilePage(container, {}, parent, QStringLiteral("businessTaxSettingsPage"));
    page->setBuild([&container](const CompanyProfileData &row, QVBoxLayout *sections) {
        QWidget *host = sections->parentWidget();
        sections->addWidget(new BusinessProfileSection(container, row, host));
        sections->addWidget(new InvoiceNumberingSection(container, row, host));
        // Takes no row, unlike its two neighbours; it stands here for its place on the page.
        sections->addWidget(new FinancialYearsSection(container, host));
    });
    return page;
}

} // namespace tarsin
