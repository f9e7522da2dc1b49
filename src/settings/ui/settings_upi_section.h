/*
 * Declares a settings card that pairs a form object, which holds the values, with the widgets that
 * edit them, and saves through a coroutine.
 */
#pragma once

#include "database/tables/party_tables.h"
#include "settings/settings_upi_form.h"
#include "shared/ui/settings_section_card.h"

#include <QCoro/QCoroTask>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tarsin {

class BusyIndicator;
class ProviderContainer;

// "UPI QR / payment": the payee whose scan-to-pay QR prints on invoices.
class UpiSettingsSection final : public SettingsSectionCard
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(UpiSettingsSection)

public:
    UpiSettingsSection(ProviderContainer &container, const CompanyProfileData &row,
                       QWidget *parent);

    const UpiSettingsForm &form() const { return m_form; }
    bool isSaving() const { return m_saving; }
    // Does nothing while a save is running; if the card is destroyed during the write, it finishes
    // without a message.
    QCoro::Task<> saveUpiSettings();

private:
    void syncSwitch();
    void setSaving(bool saving);

    // Held by reference, so the container must outlive the card.
    ProviderContainer &m_container;
    UpiSettingsForm m_form;
    bool m_saving = false;
    // These pointers have no initialisers; the constructor fills them, m_spinner through an out
    // parameter.
    QLineEdit *m_upiId;
    QLineEdit *m_payee;
    QCheckBox *m_showQr;
    QLabel *m_showQrNote;
    QPushButton *m_saveButton;
    BusyIndicator *m_spinner;
};

} // namespace tarsin
