/*
 * Builds the UPI card and keeps its widgets in step with m_form. Edits go into the form through
 * signal handlers, and syncSwitch then writes the form's verdict back to the checkbox and its
 * note. Saving checks the form, awaits the repository write and reports the outcome in a snack
 * bar. m_saving spans that wait: it turns away a second save and feeds the checkbox's enabled
 * state.
 */
#include "settings/ui/settings_upi_section.h"

#include "company/company_providers.h"
#include "settings/settings_profile_write.h"
#include "settings/ui/settings_business_profile_section.h"
#include "shared/numeric_text_style.h"
#include "shared/providers/provider_container.h"
#include "shared/single_line_text.h"
#include "shared/ui/async_views.h"
#include "shared/ui/form_field.h"
#include "shared/ui/snack_bar.h"
#include "shared/ui/ui_helpers.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>

namespace tarsin {

namespace {
const QString kSaveTextSettingsUpiSection = QStringLiteral("Save UPI settings");
}

UpiSettingsSection::UpiSettingsSection(ProviderContainer &container, const CompanyProfileData &row,
                                       QWidget *parent)
    : SettingsSectionCard(QStringLiteral("UPI QR / payment"),
                          QStringLiteral("Print a scan-to-pay UPI QR on invoices. Customers scan "
                                         "it to pay the bill\u2019s balance due in one scan."),
                          parent, QStringLiteral("upiSettingsSection"))
    , m_container(container)
    , m_form(row.upiVpa, row.upiPayeeName, row.printShowUpiQr)
{
    m_upiId = new QLineEdit(m_form.upiId(), this);
    m_upiId->setObjectName(QStringLiteral("upiId"));
    m_upiId->setPlaceholderText(QStringLiteral("shopname@okaxis"));
    m_upiId->setFont(numericTextStyle(m_upiId->font(), m_upiId->palette()).font);
    keepToOneLine(m_upiId, textLimits::name);
    // Connected after the stored text is in place, because syncSwitch uses m_showQr, which is not
    // created until further down. A text change before then would reach an unset pointer.
    connect(m_upiId, &QLineEdit::textChanged, this, [this](const QString &t) {
        m_form.setUpiId(t);
        syncSwitch();
    });
    body()->addWidget(makeFormField(QStringLiteral("UPI ID (VPA)"), m_upiId, this));
    m_payee = new QLineEdit(m_form.payeeName, this);
    m_payee->setObjectName(QStringLiteral("upiPayee"));
    m_payee->setPlaceholderText(QStringLiteral("Defaults to your business name"));
    capitaliseWhileTyping(m_payee, false);
    keepToOneLine(m_payee, textLimits::name);
    connect(m_payee, &QLineEdit::textChanged, this,
            [this](const QString &t) { m_form.payeeName = t; });
    body()->addWidget(makeFormField(QStringLiteral("Payee display name"), m_payee, this));

    m_showQr = new QCheckBox(QStringLiteral("Show UPI QR on invoices"), this);
    m_showQr->setObjectName(QStringLiteral("upiShowQr"));
    // The raw choice is stored first, then syncSwitch sets the box to what the form says is shown,
    // so the form has the last word.
    connect(m_showQr, &QCheckBox::toggled, this, [this](bool on) {
        m_form.showUpiQr = on;
        syncSwitch();
    });
    body()->addWidget(m_showQr);
    m_showQrNote =
        makeMutedLabel(QString(), TextSlot::BodySmall, this, QStringLiteral("upiShowQrNote"));
    m_showQrNote->setWordWrap(true);
    m_showQrNote->setContentsMargins(24, 0, 0, 0);
    body()->addWidget(m_showQrNote);

    m_saveButton = makeSettingsSaveButton(kSaveTextSettingsUpiSection, this,
                                          QStringLiteral("upiSave"), &m_spinner);
    connect(m_saveButton, &QPushButton::clicked, this, [this] { saveUpiSettings(); });
    auto *saveRow = new QHBoxLayout;
    saveRow->addStretch();
    saveRow->addWidget(m_saveButton);
    body()->addLayout(saveRow);
    // Gives the new checkbox and the still empty note their first state from the stored row.
    syncSwitch();
}

void UpiSettingsSection::syncSwitch()
{
    // Without the blocker, setChecked could emit toggled, and that handler would overwrite
    // m_form.showUpiQr with the displayed state and call back into this method.
    const QSignalBlocker block(m_showQr);
    m_showQr->setChecked(m_form.isQrShown());
    m_showQr->setEnabled(m_form.canToggleQr(m_saving));
    m_showQrNote->setText(m_form.hasUpiId()
                              ? QStringLiteral("The QR prints on A4/A5 and thermal invoices "
                                               "(never on a credit note).")
                              : QStringLiteral("Add your UPI ID above to enable the QR."));
}

void UpiSettingsSection::setSaving(bool saving)
{
    // Set before syncSwitch runs, since canToggleQr is given this flag.
    m_saving = saving;
    setSettingsSaveBusy(m_saveButton, m_spinner, kSaveTextSettingsUpiSection, saving);
    syncSwitch();
}

QCoro::Task<> UpiSettingsSection::saveUpiSettings()
{
    // The flag is raised before the first suspension, so a second click during the write ends
    // here.
    if (m_saving)
        co_return;
    const auto checked = m_form.check();
    // The check yields either a message to show or the settings to write; a message ends the save
    // before anything is marked busy.
    if (const QString *problem = std::get_if<QString>(&checked)) {
        showSnack(this, *problem);
        co_return;
    }
    // Held in the coroutine's own frame, so edits made to the form during the write do not change
    // what is reported as saved.
    const UpiSettingsForm::Settings settings = std::get<UpiSettingsForm::Settings>(checked);
    setSaving(true);
    // The card can be destroyed while the write is awaited. The guarded pointer then turns null,
    // and the coroutine must leave without touching a member.
    QPointer<UpiSettingsSection> self(this);
    const std::optional<QString> failure = co_await awaitProfileWrite(
        m_container.read(companyRepositoryProvider)
            .setUpiSettings(settings.upiId, settings.payeeName, settings.showUpiQr));
    if (!self)
        co_return;
    // After a successful write the form takes the saved switch value, before setSaving refreshes
    // the checkbox from it. The two text fields are not copied back, so anything typed meanwhile
    // survives. On failure the form stays as it is.
    if (!failure)
        m_form.showUpiQr = settings.showUpiQr;
    setSaving(false);
    showSnack(this, failure.value_or(QStringLiteral("UPI settings saved.")));
}

} // namespace tarsin
