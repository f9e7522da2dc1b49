/*
 * Edits the shop's details in a form whose working copy is m_state. Each field writes its edits
 * straight into m_state, while syncRegistered and syncState carry changes the other way, from
 * m_state to the widgets that depend on the GST switch and the state code. Nothing is stored until
 * save runs: it checks m_state, sends all the values in one repository call and reports the
 * outcome in a snack bar. While that call is pending, m_saving keeps a second save from starting.
 */
#include "settings/ui/settings_business_profile_section.h"

#include "company/company_providers.h"
#include "settings/settings_profile_write.h"
#include "shared/numeric_text_style.h"
#include "shared/providers/provider_container.h"
#include "shared/single_line_text.h"
#include "shared/ui/app_theme.h"
#include "shared/ui/async_views.h"
#include "shared/ui/form_field.h"
#include "shared/ui/responsive.h"
#include "shared/ui/snack_bar.h"
#include "shared/ui/ui_helpers.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>

namespace tarsin {

namespace {

// Wraps the child in a row whose leading stretch takes the spare width, pushing the child to the
// right edge. The child is reparented to the row, so it is deleted with it; the caller still has
// to put the row in a layout.
QWidget *alignedRight(QWidget *parent, QWidget *child)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addStretch();
    child->setParent(row);
    layout->addWidget(child);
    return row;
}

// Used both when the button is built and on every busy change, so the two places agree on the
// button's text.
const QString kSaveTextSettingsBusinessProfileSection = QStringLiteral("Save changes");

} // namespace

BusinessProfileSection::BusinessProfileSection(ProviderContainer &container,
                                               const CompanyProfileData &row, QWidget *parent)
    : SettingsSectionCard(QStringLiteral("Business profile"),
                          QStringLiteral("These details print on every invoice."), parent,
                          QStringLiteral("businessProfileSection"))
    , m_container(container)
    , m_state(row)
{
    m_name = new QLineEdit(m_state.name, this);
    m_name->setObjectName(QStringLiteral("businessName"));
    capitaliseWhileTyping(m_name, false);
    keepToOneLine(m_name, textLimits::name);
    connect(m_name, &QLineEdit::textChanged, this, [this](const QString &t) { m_state.name = t; });
    body()->addWidget(makeFormField(QStringLiteral("Business name *"), m_name, this));

    m_registered = new QCheckBox(QStringLiteral("Registered for GST"), this);
    m_registered->setObjectName(QStringLiteral("businessRegisteredSwitch"));
    m_registered->setChecked(m_state.registered);
    body()->addWidget(m_registered);
    m_registeredSubtitle = makeMutedLabel(QString(), TextSlot::BodySmall, this,
                                          QStringLiteral("businessRegisteredSubtitle"));
    body()->addWidget(m_registeredSubtitle);

    auto *idRow = new QWidget(this);
    m_idRow = new QBoxLayout(QBoxLayout::LeftToRight, idRow);
    m_idRow->setContentsMargins(0, 0, 0, 0);
    m_idRow->setSpacing(12);
    m_gstin = new QLineEdit(m_state.gstin, idRow);
    m_gstin->setObjectName(QStringLiteral("businessGstin"));
    m_gstin->setPlaceholderText(QStringLiteral("33ABCDE1234F1Z7"));
    m_gstin->setFont(numericTextStyle(m_gstin->font(), m_gstin->palette()).font);
    capitaliseWhileTyping(m_gstin, true);
    // The label starts empty and is handed back through m_gstinLabel, because syncRegistered words
    // it according to the GST switch. Stretch 1 gives this field the width left over by the fixed
    // 140 of the prefix.
    m_idRow->addWidget(makeFormField(QString(), m_gstin, idRow, &m_gstinLabel), 1);
    m_prefix = new QLineEdit(m_state.invoicePrefix, idRow);
    m_prefix->setObjectName(QStringLiteral("businessPrefix"));
    capitaliseWhileTyping(m_prefix, true);
    keepToOneLine(m_prefix, textLimits::documentPrefix);
    QWidget *prefixField = makeFormField(QStringLiteral("Invoice prefix"), m_prefix, idRow);
    prefixField->setFixedWidth(140);
    m_idRow->addWidget(prefixField);
    body()->addWidget(idRow);
    // syncState follows setGstin so that the box shows whatever state code m_state holds after the
    // new number.
    connect(m_gstin, &QLineEdit::textChanged, this, [this](const QString &t) {
        m_state.setGstin(t);
        syncState();
    });
    connect(m_prefix, &QLineEdit::textChanged, this,
            [this](const QString &t) { m_state.invoicePrefix = t; });

    m_stateBox = new QComboBox(this);
    m_stateBox->setObjectName(QStringLiteral("businessState"));
    // Sized by the field, not by the longest state name, so the page can narrow.
    m_stateBox->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_stateBox->setMinimumContentsLength(12);
    // An entry without a code carries an invalid QVariant, which the handler below turns back into
    // nullopt. That keeps "no state" distinct from any real code.
    for (const auto &entry : m_state.stateEntries())
        m_stateBox->addItem(entry.label, entry.code ? QVariant(*entry.code) : QVariant());
    // The activated signal fires only for a choice by the user, so setCurrentIndex in syncState
    // does not come back through here and write to m_state.
    connect(m_stateBox, &QComboBox::activated, this, [this](int index) {
        const QVariant code = m_stateBox->itemData(index);
        m_state.stateCode = code.isValid() ? std::optional<QString>(code.toString()) : std::nullopt;
    });
    body()->addWidget(makeFormField(QStringLiteral("State (place of supply)"), m_stateBox, this));
    m_stateNote = makeMutedLabel(QStringLiteral("Set automatically from your GSTIN."),
                                 TextSlot::BodySmall, this, QStringLiteral("businessStateNote"));
    body()->addWidget(m_stateNote);

    auto *contactRow = new QHBoxLayout;
    contactRow->setSpacing(12);
    m_phone = new QLineEdit(m_state.phone, this);
    m_phone->setObjectName(QStringLiteral("businessPhone"));
    m_phone->setMaxLength(10);
    // The pattern accepts zero to ten digits, so an empty or half-typed number is allowed while
    // typing and other characters are refused.
    m_phone->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9]{0,10}")), m_phone));
    m_phone->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    connect(m_phone, &QLineEdit::textChanged, this,
            [this](const QString &t) { m_state.phone = t; });
    contactRow->addWidget(makeFormField(QStringLiteral("Phone"), m_phone, this), 1);
    m_email = new QLineEdit(m_state.email, this);
    m_email->setObjectName(QStringLiteral("businessEmail"));
    m_email->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    keepToOneLine(m_email, textLimits::email);
    connect(m_email, &QLineEdit::textChanged, this,
            [this](const QString &t) { m_state.email = t; });
    contactRow->addWidget(makeFormField(QStringLiteral("Email"), m_email, this), 1);
    body()->addLayout(contactRow);

    m_address = new QPlainTextEdit(m_state.address, this);
    m_address->setObjectName(QStringLiteral("businessAddress"));
    // Tab moves on to the next field instead of putting a tab character in the address.
    m_address->setTabChangesFocus(true);
    // The box is between two and three text lines high, plus 16 for the frame and margins to
    // share: a line spacing of 20 gives 56 to 76.
    const int line = m_address->fontMetrics().lineSpacing();
    m_address->setMinimumHeight(2 * line + 16);
    m_address->setMaximumHeight(3 * line + 16);
    connect(m_address, &QPlainTextEdit::textChanged, this,
            [this] { m_state.address = m_address->toPlainText(); });
    body()->addWidget(makeFormField(QStringLiteral("Address"), m_address, this));

    m_saveButton = makeSettingsSaveButton(kSaveTextSettingsBusinessProfileSection, this,
                                          QStringLiteral("businessSave"), &m_spinner);
    connect(m_saveButton, &QPushButton::clicked, this, [this] { save(); });
    body()->addWidget(alignedRight(this, m_saveButton));

    // The flag is stored first, so setGstin runs on the kept number with registration already on.
    // Only then does syncRegistered bring the widgets into line with the result.
    connect(m_registered, &QCheckBox::toggled, this, [this](bool on) {
        m_state.registered = on;
        if (on)
            m_state.setGstin(m_state.gstin);
        syncRegistered();
    });
    // Has to come after all the widgets are made, since it touches the GSTIN label, the state note
    // and the state box. It also gives the subtitle and the GSTIN label their first text.
    syncRegistered();
}

// Decides which input governs the state. With registration on, the GSTIN is editable and the state
// box is locked; with it off, the box is open and the GSTIN is locked but keeps its text, so
// switching back on needs no retyping.
void BusinessProfileSection::syncRegistered()
{
    const bool on = m_state.registered;
    m_registeredSubtitle->setText(
        on ? QStringLiteral("Invoices charge GST and print as \"TAX INVOICE\".")
           : QStringLiteral("Invoices will be plain Invoices without tax."));
    m_gstinLabel->setText(on ? QStringLiteral("GSTIN *") : QStringLiteral("GSTIN (kept on file)"));
    m_gstin->setReadOnly(!on);
    m_gstin->setEnabled(on);
    m_stateNote->setVisible(on);
    m_stateBox->setEnabled(!on);
    syncState();
}

void BusinessProfileSection::syncState()
{
    // A code that is not in the list makes findData return -1, and the first entry is shown
    // instead. Only the box changes; m_state keeps its code.
    const int index =
        m_stateBox->findData(m_state.stateCode ? QVariant(*m_state.stateCode) : QVariant());
    m_stateBox->setCurrentIndex(index < 0 ? 0 : index);
}

// Sets the flag that save tests on entry and locks the GST switch for the duration of the write.
// Each setSaving(true) needs a matching setSaving(false), or later saves return at once.
void BusinessProfileSection::setSaving(bool saving)
{
    m_saving = saving;
    setSettingsSaveBusy(m_saveButton, m_spinner, kSaveTextSettingsBusinessProfileSection, saving);
    m_registered->setEnabled(!saving);
}

void BusinessProfileSection::resizeEvent(QResizeEvent *event)
{
    SettingsSectionCard::resizeEvent(event);
    // In a compact window the invoice prefix drops below the GSTIN; otherwise the two share a
    // line. The direction is chosen again on every resize.
    m_idRow->setDirection(isCompactWindow(this) ? QBoxLayout::TopToBottom
                                                : QBoxLayout::LeftToRight);
}

// A coroutine that returns to the event loop while the write is pending, so the window stays
// responsive. The code after co_await runs later, when the card may already be gone.
QCoro::Task<> BusinessProfileSection::save()
{
    if (m_saving)
        co_return;
    // The check yields either a message for the user or a complete profile. On a message nothing
    // is written and m_saving is still false, so the user can correct the field and try again.
    const auto checked = m_state.check();
    if (const QString *problem = std::get_if<QString>(&checked)) {
        showSnack(this, *problem);
        co_return;
    }
    // Refers into checked, which lives in the coroutine's frame and so must stay a local of this
    // function.
    const auto &p = std::get<BusinessProfileSectionState::Profile>(checked);
    setSaving(true);
    // Taken before the suspension, because the page can be closed during the write. A null pointer
    // afterwards means that no member may be touched, not even to clear m_saving.
    QPointer<BusinessProfileSection> self(this);
    const std::optional<QString> failure = co_await awaitProfileWrite(
        m_container.read(companyRepositoryProvider)
            .updateBusinessProfile(p.name, p.gstin, p.gstEnabled, p.stateCode, p.address, p.phone,
                                   p.email, p.invoicePrefix));
    if (!self)
        co_return;
    setSaving(false);
    // An empty result means success; otherwise it holds the text to show.
    showSnack(this, failure.value_or(QStringLiteral("Profile saved.")));
}

} // namespace tarsin
