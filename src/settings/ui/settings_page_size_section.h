/*
 * Declares the page size card, which keeps the current format and a saving flag beside its combo
 * box.
 */
#pragma once

#include "database/tables/party_tables.h"
#include "settings/settings_print_choices.h"
#include "shared/ui/settings_section_card.h"

#include <QCoro/QCoroTask>

class QComboBox;

namespace tarsin {

class ProviderContainer;

// "Invoice printing": the default page size, saved the moment it is picked.
class PageSizeSection final : public SettingsSectionCard
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PageSizeSection)

public:
    PageSizeSection(ProviderContainer &container, const CompanyProfileData &row, QWidget *parent);

    InvoicePrintFormat format() const { return m_format; }
    bool isSaving() const { return m_saving; }
    // Does nothing when the pick is empty, equals format() or comes while isSaving() is true, so
    // callers need not test for these first.
    QCoro::Task<> savePageSize(std::optional<InvoicePrintFormat> pick);

private:
    void setSaving(bool saving);

    ProviderContainer &m_container;
    InvoicePrintFormat m_format;
    bool m_saving = false;
    QComboBox *m_box;
};

} // namespace tarsin
