/*
 * Shows a combo box of page sizes and writes the pick to the company profile at once, without a
 * save button. A user's pick goes from the box to savePageSize(), which updates the card, locks
 * the box, awaits the write and then reports the outcome in a snack bar.
 */
#include "settings/ui/settings_page_size_section.h"

#include "company/company_providers.h"
#include "settings/settings_profile_write.h"
#include "shared/providers/provider_container.h"
#include "shared/ui/snack_bar.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QPointer>

namespace tarsin {

PageSizeSection::PageSizeSection(ProviderContainer &container, const CompanyProfileData &row,
                                 QWidget *parent)
    : SettingsSectionCard(QStringLiteral("Invoice printing"),
                          QStringLiteral("Default page size for printing & PDF. Thermal widths "
                                         "print a narrow receipt; A4/A5 print a full page. "
                                         "Override per invoice in the preview."),
                          parent, QStringLiteral("pageSizeSection"))
    , m_container(container)
    , m_format(invoicePrintFormatFromCode(row.invoicePrintFormat))
{
    m_box = new QComboBox(this);
    m_box->setObjectName(QStringLiteral("pageSizeBox"));
    // Each entry carries its format as an int, so lookups go by format and do not depend on the
    // order of the choices.
    for (const InvoicePrintFormatChoice &c : invoicePrintFormatChoices())
        m_box->addItem(c.label, int(c.format));
    m_box->setCurrentIndex(m_box->findData(int(m_format)));
    // activated fires for user picks only, so the setCurrentIndex() calls in this class never
    // start a save.
    connect(m_box, &QComboBox::activated, this, [this](int index) {
        savePageSize(InvoicePrintFormat(m_box->itemData(index).toInt()));
    });
    auto *line = new QHBoxLayout;
    line->addWidget(m_box);
    line->addStretch();
    body()->addLayout(line);
}

void PageSizeSection::setSaving(bool saving)
{
    m_saving = saving;
    m_box->setEnabled(!saving);
}

QCoro::Task<> PageSizeSection::savePageSize(std::optional<InvoicePrintFormat> pick)
{
    // No pick, a save still running or the format already set all end here without a write.
    if (!pick || m_saving || *pick == m_format)
        co_return;
    m_format = *pick;
    m_box->setCurrentIndex(m_box->findData(int(m_format)));
    setSaving(true);
    const InvoicePrintFormatChoice &choice = invoicePrintFormatChoice(*pick);
    // The card may be destroyed while the write is awaited; the pointer then turns null and no
    // member is touched.
    QPointer<PageSizeSection> self(this);
    const std::optional<QString> failure = co_await awaitProfileWrite(
        m_container.read(companyRepositoryProvider).setDefaultPrintFormat(choice.code));
    if (!self)
        co_return;
    setSaving(false);
    showSnack(this, failure.value_or(QStringLiteral("Default set to ") + choice.label +
                                     QLatin1Char('.')));
}

} // namespace tarsin
