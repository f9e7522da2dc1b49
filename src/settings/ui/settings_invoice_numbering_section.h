#pragma once

#include "database/tables/party_tables.h"
#include "shared/ui/settings_section_card.h"

class QLabel;

namespace tarsin {

class ProviderContainer;

// "Invoice numbering": read-only; which number the next sales invoice gets on this device.
class InvoiceNumberingSection final : public SettingsSectionCard
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(InvoiceNumberingSection)

public:
    InvoiceNumberingSection(ProviderContainer &container, const CompanyProfileData &row,
                            QWidget *parent);

private:
    void sync();

    ProviderContainer &m_container;
    QString m_prefix;
    QString m_fyLabel;
    QString m_series;
    QLabel *m_issued;
    QLabel *m_paceWarning = nullptr;
    QLabel *m_next;
};

} // namespace tarsin
