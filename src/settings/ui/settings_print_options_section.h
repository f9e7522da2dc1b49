#pragma once

#include "database/tables/party_tables.h"
#include "shared/ui/settings_section_card.h"

#include <QCoro/QCoroTask>

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace tarsin {

class BusyIndicator;
class ProviderContainer;

// "Invoice print options": terms, footer note and what prints, saved by its button. The logo
// flag has no switch here and is written back as it was read.
class PrintOptionsSection final : public SettingsSectionCard
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PrintOptionsSection)

public:
    PrintOptionsSection(ProviderContainer &container, const CompanyProfileData &row,
                        QWidget *parent);

    bool isSaving() const { return m_saving; }
    QCoro::Task<> savePrintOptions();

private:
    void setSaving(bool saving);

    ProviderContainer &m_container;
    bool m_showLogo;
    bool m_saving = false;
    QPlainTextEdit *m_terms;
    QLineEdit *m_footer;
    QCheckBox *m_receivedBalance;
    QCheckBox *m_signatory;
    QCheckBox *m_amountInWords;
    QCheckBox *m_shipping;
    QPushButton *m_saveButton;
    BusyIndicator *m_spinner;
};

} // namespace tarsin
