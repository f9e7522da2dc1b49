/*
 * Lets the user edit the texts and switches that control what an invoice prints, and stores them
 * together. The constructor fills the fields from a profile row, and nothing is written until the
 * save button calls savePrintOptions(). That method locks the card through setSaving(), sends
 * every value in one repository call, and after the await unlocks the card and shows the result.
 * The row is read only in the constructor, so later changes to the profile do not reach the
 * fields.
 */
#include "settings/ui/settings_print_options_section.h"

#include "company/company_providers.h"
#include "settings/settings_profile_write.h"
#include "settings/ui/settings_business_profile_section.h"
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
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>

namespace tarsin {

namespace {

// Used both to create the button and in setSaving(), so the button gets the same text back after a
// save.
const QString kSaveTextSettingsPrintOptionsSection = QStringLiteral("Save print options");

// Appends to the card's body at once, so the order of the calls is the order on screen. An empty
// subtitle adds no note below the box.
QCheckBox *addSwitch(SettingsSectionCard *card, const QString &title, const QString &subtitle,
                     bool on, const QString &objectName)
{
    auto *box = new QCheckBox(title, card);
    box->setObjectName(objectName);
    box->setChecked(on);
    card->body()->addWidget(box);
    if (!subtitle.isEmpty()) {
        QLabel *note = makeMutedLabel(subtitle, TextSlot::BodySmall, card);
        note->setWordWrap(true);
        // The left margin of 24 sets the note in, so that it reads as belonging to the box above
        // it.
        note->setContentsMargins(24, 0, 0, 0);
        card->body()->addWidget(note);
    }
    return box;
}

} // namespace

PrintOptionsSection::PrintOptionsSection(ProviderContainer &container,
                                         const CompanyProfileData &row, QWidget *parent)
    : SettingsSectionCard(QStringLiteral("Invoice print options"),
                          QStringLiteral("Terms, footer note and what prints on the invoice. "
                                         "Copies (Original / Duplicate / Triplicate) are chosen "
                                         "when you print from the preview."),
                          parent, QStringLiteral("printOptionsSection"))
    , m_container(container)
    , m_showLogo(row.printShowLogo)
{
    // A missing text shows as an empty field. Saving then passes an empty string to the
    // repository, not a missing value.
    m_terms = new QPlainTextEdit(row.printTermsAndConditions.value_or(QString()), this);
    m_terms->setObjectName(QStringLiteral("printTerms"));
    m_terms->setPlaceholderText(QStringLiteral("Printed at the foot of full-page invoices."));
    // A plain text edit would otherwise take Tab as input and hold keyboard users inside the
    // field.
    m_terms->setTabChangesFocus(true);
    const int line = m_terms->fontMetrics().lineSpacing();
    // The height follows the font: with a line spacing of 16 the field may be between 2 * 16 + 16
    // = 48 and 5 * 16 + 16 = 96 pixels high. Longer text scrolls inside it.
    m_terms->setMinimumHeight(2 * line + 16);
    m_terms->setMaximumHeight(5 * line + 16);
    body()->addWidget(makeFormField(QStringLiteral("Terms & conditions"), m_terms, this));
    m_footer = new QLineEdit(row.printFooterNote.value_or(QString()), this);
    m_footer->setObjectName(QStringLiteral("printFooter"));
    m_footer->setPlaceholderText(QStringLiteral("e.g. Thank you, visit again"));
    keepToOneLine(m_footer, textLimits::oneLineNote);
    body()->addWidget(makeFormField(QStringLiteral("Footer note"), m_footer, this));

    m_receivedBalance =
        addSwitch(this, QStringLiteral("Show received / balance due"),
                  QStringLiteral("Shows amount received and balance when a "
                                 "payment is recorded."),
                  row.printShowReceivedBalance, QStringLiteral("printReceivedBalance"));
    m_signatory = addSwitch(this, QStringLiteral("Show signatory block"), QString(),
                            row.printShowSignatoryBlock, QStringLiteral("printSignatory"));
    m_amountInWords = addSwitch(this, QStringLiteral("Show amount in words"), QString(),
                                row.printShowAmountInWords, QStringLiteral("printAmountInWords"));
    m_shipping = addSwitch(this, QStringLiteral("Show shipping address"),
                           QStringLiteral("Prints the buyer's ship-to address when they have "
                                          "one."),
                           row.printShowShippingAddress, QStringLiteral("printShipping"));

    // m_spinner has no initial value and is passed by address to be filled here, so setSaving()
    // must not run before this call.
    m_saveButton = makeSettingsSaveButton(kSaveTextSettingsPrintOptionsSection, this,
                                          QStringLiteral("printOptionsSave"), &m_spinner);
    connect(m_saveButton, &QPushButton::clicked, this, [this] { savePrintOptions(); });
    auto *saveRow = new QHBoxLayout;
    saveRow->addStretch();
    saveRow->addWidget(m_saveButton);
    body()->addLayout(saveRow);
}

// Only the button and the four switches are handled here. The two text fields stay editable during
// a save.
void PrintOptionsSection::setSaving(bool saving)
{
    m_saving = saving;
    setSettingsSaveBusy(m_saveButton, m_spinner, kSaveTextSettingsPrintOptionsSection, saving);
    for (QCheckBox *box : {m_receivedBalance, m_signatory, m_amountInWords, m_shipping})
        box->setEnabled(!saving);
}

QCoro::Task<> PrintOptionsSection::savePrintOptions()
{
    // Stops a second call while a write is running, also for callers that do not come through the
    // button.
    if (m_saving)
        co_return;
    setSaving(true);
    QPointer<PrintOptionsSection> self(this);
    // The fields are read before the wait begins, so text typed during the save is not part of it.
    // The five flags are positional and of one type: a swapped pair would compile and store the
    // wrong options, so keep them in step with setPrintOptions().
    const std::optional<QString> failure = co_await awaitProfileWrite(
        m_container.read(companyRepositoryProvider)
            .setPrintOptions(m_terms->toPlainText(), m_footer->text(),
                             m_receivedBalance->isChecked(), m_signatory->isChecked(),
                             m_amountInWords->isChecked(), m_showLogo, m_shipping->isChecked()));
    // The card can be destroyed during the await, for instance with its page; from there on no
    // member may be used.
    if (!self)
        co_return;
    setSaving(false);
    // A failure text takes the place of the success message. The fields keep what was typed either
    // way, so the user can try again.
    showSnack(this, failure.value_or(QStringLiteral("Print options saved.")));
}

} // namespace tarsin
