/*
 * Builds the first-run form and saves it as the company profile. Each control's change handler
 * copies its value into m_form, and checking and saving read only that object, so a control
 * without a handler would be ignored. The GST switch decides whether the state list or the GSTIN
 * field shows, and both feed the same state code. Field messages first appear when save() runs;
 * after that, edits only update or clear the ones already showing. save() checks the form, locks
 * part of the screen, waits for the repository and unlocks it again only on failure.
 */
#include "app/ui/onboarding_screen.h"

#include "company/company_providers.h"
#include "shared/gst_states.h"
#include "shared/providers/provider_container.h"
#include "shared/single_line_text.h"
#include "shared/ui/app_theme.h"
#include "shared/ui/async_views.h"
#include "shared/ui/dialog_helpers.h"
#include "shared/ui/form_field.h"
#include "shared/ui/snack_bar.h"
#include "shared/ui/ui_helpers.h"
#include "shared/user_facing_error.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoro/QCoroFuture>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace tarsin {

namespace {

// The label starts hidden and a hidden widget takes no room in the layout, so fields without a
// message sit close together. Wrapping lets a long message grow downwards instead of widening the
// column.
QLabel *makeFieldError(QWidget *parent, const QString &objectName)
{
    QLabel *error = makeLabel(QString(), TextSlot::BodySmall, parent, objectName);
    error->setProperty("role", QStringLiteral("fieldError"));
    error->setWordWrap(true);
    error->hide();
    return error;
}

// An empty optional clears the message and hides the label. The "error" property does two jobs: it
// marks the field for styling, which is why the field is repolished after the change, and
// refreshShownErrors() reads it to know which messages are showing. Setting the label without the
// property would break that.
void setFieldError(QLabel *label, QWidget *field, const std::optional<QString> &error)
{
    label->setText(error.value_or(QString()));
    label->setVisible(error.has_value());
    field->setProperty("error", error.has_value());
    repolish(field);
}

} // namespace

OnboardingScreen::OnboardingScreen(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
{
    setObjectName(QStringLiteral("onboardingScreen"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    QHBoxLayout *barRow = nullptr;
    QWidget *bar = makeTopBar(this, 20, &barRow);
    barRow->addWidget(makeLabel(QStringLiteral("Set up your shop"), TextSlot::TitleLarge, bar,
                                QStringLiteral("onboardingTitle")));
    outer->addWidget(bar);
    outer->addWidget(makeDivider(Qt::Horizontal, this));

    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("onboardingScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll, 1);
    auto *holder = new QWidget(scroll);
    auto *centre = new QHBoxLayout(holder);
    centre->setContentsMargins(24, 24, 24, 24);
    auto *column = new QWidget(holder);
    // The column takes the spare width up to this limit and the two stretches share the rest,
    // which centres it. With 800 pixels the margins leave 752: the column gets 520 and each side
    // 116. In a narrower window the column simply shrinks.
    column->setMaximumWidth(520);
    centre->addStretch();
    centre->addWidget(column, 100);
    centre->addStretch();
    scroll->setWidget(holder);

    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);

    layout->addWidget(makeSvgLabel(QStringLiteral(":/assets/brand/tarsin-wordmark.svg"),
                                   QSize(180, 48), column, QStringLiteral("onboardingWordmark")));
    layout->addSpacing(8);
    layout->addWidget(makeLabel(QStringLiteral("Welcome to Tarsin"), TextSlot::HeadlineMedium,
                                column, QStringLiteral("onboardingHeading")));
    QLabel *intro = makeMutedLabel(
        QStringLiteral("A few details to get you billing. You can change all of these later in "
                       "Settings."),
        TextSlot::BodyMedium, column, QStringLiteral("onboardingIntro"));
    intro->setWordWrap(true);
    layout->addWidget(intro);
    layout->addSpacing(12);

    m_name = addField(column, layout, QStringLiteral("Business name *"),
                      QStringLiteral("onboardingName"), &m_nameError);
    capitaliseWhileTyping(m_name, false);
    keepToOneLine(m_name, textLimits::name);
    // The form is updated before the messages are refreshed, because refreshShownErrors()
    // validates m_form and not the line edit. The other checked fields keep the same order.
    connect(m_name, &QLineEdit::textChanged, this, [this](const QString &t) {
        m_form.name = t;
        refreshShownErrors();
    });

    // The GST card.
    auto *card = new QFrame(column);
    card->setObjectName(QStringLiteral("onboardingGstCard"));
    card->setProperty("card", true);
    auto *cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(16, 16, 16, 16);
    cardLayout->setSpacing(6);
    m_gstSwitch = new QCheckBox(QStringLiteral("Are you registered for GST?"), card);
    m_gstSwitch->setObjectName(QStringLiteral("onboardingGstSwitch"));
    m_gstSwitch->setFont(appFont(TextSlot::TitleSmall));
    cardLayout->addWidget(m_gstSwitch);
    m_gstSubtitle = makeMutedLabel(QString(), TextSlot::BodySmall, card,
                                   QStringLiteral("onboardingGstSubtitle"));
    m_gstSubtitle->setWordWrap(true);
    cardLayout->addWidget(m_gstSubtitle);

    // Both the state box and the GSTIN box are built once and stay in the card. syncRegistered()
    // shows one and hides the other, so text typed in the hidden one survives turning the switch
    // off and on.
    m_stateBox = new QWidget(card);
    auto *stateLayout = new QVBoxLayout(m_stateBox);
    stateLayout->setContentsMargins(0, 8, 0, 0);
    stateLayout->addWidget(
        makeLabel(QStringLiteral("Your state *"), TextSlot::LabelMedium, m_stateBox));
    m_state = new QComboBox(m_stateBox);
    m_state->setObjectName(QStringLiteral("onboardingState"));
    // The first entry carries an empty code, which the handler below turns into an unset state.
    // Index 0 therefore means that no state is chosen, and syncRegistered() relies on it.
    m_state->addItem(QStringLiteral("\u2014 select \u2014"), QString());
    for (const GstState &s : gstStates())
        m_state->addItem(s.name + QStringLiteral(" (") + s.code + QLatin1Char(')'), s.code);
    stateLayout->addWidget(m_state);
    stateLayout->addWidget(makeMutedLabel(QStringLiteral("Used as the default place of supply."),
                                          TextSlot::BodySmall, m_stateBox));
    cardLayout->addWidget(m_stateBox);
    connect(m_state, &QComboBox::currentIndexChanged, this, [this](int index) {
        const QString code = m_state->itemData(index).toString();
        m_form.stateCode = code.isEmpty() ? std::nullopt : std::optional<QString>(code);
    });

    m_gstinBox = new QWidget(card);
    auto *gstinLayout = new QVBoxLayout(m_gstinBox);
    gstinLayout->setContentsMargins(0, 8, 0, 0);
    m_gstin = addField(m_gstinBox, gstinLayout, QStringLiteral("GSTIN *"),
                       QStringLiteral("onboardingGstin"), &m_gstinError);
    m_gstin->setPlaceholderText(QStringLiteral("33ABCDE1234F1Z7"));
    capitaliseWhileTyping(m_gstin, true);
    m_gstinNote = makeMutedLabel(QString(), TextSlot::BodySmall, m_gstinBox,
                                 QStringLiteral("onboardingGstinNote"));
    gstinLayout->addWidget(m_gstinNote);
    cardLayout->addWidget(m_gstinBox);
    // setGstin() is used instead of a plain assignment because a GSTIN also decides the state. The
    // note is rewritten straight after, so it shows the state the form now holds.
    connect(m_gstin, &QLineEdit::textChanged, this, [this](const QString &t) {
        m_form.setGstin(t);
        syncStateNote();
        refreshShownErrors();
    });
    connect(m_gstSwitch, &QCheckBox::toggled, this, [this](bool on) {
        m_form.registered = on;
        syncRegistered();
        refreshShownErrors();
    });
    layout->addWidget(card);
    layout->addSpacing(12);

    layout->addWidget(
        makeLabel(QStringLiteral("How do you print bills?"), TextSlot::TitleMedium, column));
    m_paper = new QComboBox(column);
    m_paper->setObjectName(QStringLiteral("onboardingPaper"));
    for (const auto &choice : OnboardingForm::paperChoices())
        m_paper->addItem(choice.label, choice.code);
    // The entry is selected before the handler is connected, so showing the form's own default
    // does not count as an edit.
    m_paper->setCurrentIndex(m_paper->findData(m_form.printFormat));
    connect(m_paper, &QComboBox::currentIndexChanged, this,
            [this](int index) { m_form.printFormat = m_paper->itemData(index).toString(); });
    layout->addWidget(m_paper);
    QLabel *paperNote = makeMutedLabel(
        QStringLiteral("Most shops use a thermal receipt printer. You can change this or "
                       "override per bill later."),
        TextSlot::BodySmall, column);
    paperNote->setWordWrap(true);
    layout->addWidget(paperNote);
    layout->addSpacing(8);

    // More details: collapsed at first, but its fields still count when saving.
    m_moreToggle = new QToolButton(column);
    m_moreToggle->setObjectName(QStringLiteral("onboardingMoreToggle"));
    m_moreToggle->setText(QStringLiteral("More details (optional)"));
    m_moreToggle->setCheckable(true);
    m_moreToggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_moreToggle->setArrowType(Qt::RightArrow);
    layout->addWidget(m_moreToggle);
    m_more = new QWidget(column);
    m_more->setObjectName(QStringLiteral("onboardingMore"));
    auto *moreLayout = new QVBoxLayout(m_more);
    moreLayout->setContentsMargins(0, 0, 0, 0);
    m_phone = addField(m_more, moreLayout, QStringLiteral("Phone"),
                       QStringLiteral("onboardingPhone"), &m_phoneError);
    m_phone->setMaxLength(10);
    // The pattern also accepts an empty or partly typed number, otherwise the field could not be
    // cleared or filled digit by digit. Letters, spaces and a leading plus sign are refused as
    // they are typed or pasted. A number that is too short passes here, so its length is not
    // settled by this validator.
    m_phone->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9]{0,10}")), m_phone));
    m_phone->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    connect(m_phone, &QLineEdit::textChanged, this, [this](const QString &t) {
        m_form.phone = t;
        refreshShownErrors();
    });
    m_email = addField(m_more, moreLayout, QStringLiteral("Email"),
                       QStringLiteral("onboardingEmail"), &m_emailError);
    m_email->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    keepToOneLine(m_email, textLimits::email);
    connect(m_email, &QLineEdit::textChanged, this, [this](const QString &t) {
        m_form.email = t;
        refreshShownErrors();
    });
    moreLayout->addWidget(makeLabel(QStringLiteral("Address"), TextSlot::LabelMedium, m_more));
    m_address = new QPlainTextEdit(m_more);
    m_address->setObjectName(QStringLiteral("onboardingAddress"));
    m_address->setFixedHeight(72);
    // Tab moves on to the next field here; by default a plain text edit would insert a tab
    // character into the address.
    m_address->setTabChangesFocus(true);
    moreLayout->addWidget(m_address);
    // This signal carries no text, unlike that of a line edit, so the handler reads the whole
    // address back.
    connect(m_address, &QPlainTextEdit::textChanged, this,
            [this] { m_form.address = m_address->toPlainText(); });
    // The prefix has no message of its own in the form's errors. addField() still makes a label
    // for it, which stays hidden, and this pointer only satisfies the parameter.
    QLabel *unusedError = nullptr;
    m_prefix = addField(m_more, moreLayout, QStringLiteral("Invoice prefix"),
                        QStringLiteral("onboardingPrefix"), &unusedError);
    m_prefix->setText(m_form.invoicePrefix);
    capitaliseWhileTyping(m_prefix, true);
    keepToOneLine(m_prefix, textLimits::documentPrefix);
    connect(m_prefix, &QLineEdit::textChanged, this,
            [this](const QString &t) { m_form.invoicePrefix = t; });
    m_more->hide();
    // The arrow and the visibility hang on the toggled signal and not on a click, so showErrors()
    // can open the section by checking the button in code.
    connect(m_moreToggle, &QToolButton::toggled, this, [this](bool open) {
        m_more->setVisible(open);
        m_moreToggle->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
    });
    layout->addWidget(m_more);
    layout->addSpacing(16);

    auto *saveRow = new QHBoxLayout;
    m_saveButton = makeButton(QStringLiteral("Save and continue"), ButtonVariant::Filled, column,
                              QStringLiteral("onboardingSave"));
    // The spinner is a child of the button and in no layout, so setSaving() has to place it by
    // hand.
    m_spinner = new BusyIndicator(18, m_saveButton);
    m_spinner->hide();
    saveRow->addWidget(m_saveButton, 1);
    layout->addLayout(saveRow);
    layout->addStretch();
    // The returned task is dropped on purpose: the coroutine runs on by itself and reports a
    // failed save in a snack bar, so nobody has to wait for it.
    connect(m_saveButton, &QPushButton::clicked, this, [this] { save(); });
    featureUi::pressOnEnter(this, m_saveButton);

    // The switch sends no signal for its starting state, so the subtitle, the two boxes and the
    // note are set once here. It comes last because it touches widgets made above.
    syncRegistered();
}

// Adds the labelled field and, right under it, its hidden error label, which goes back through the
// error parameter. The label's object name is the field's with "Error" added: "onboardingName"
// gives "onboardingNameError". The error pointer must not be null, as it is written without a
// check.
QLineEdit *OnboardingScreen::addField(QWidget *parent, QVBoxLayout *layout, const QString &label,
                                      const QString &objectName, QLabel **error)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(objectName);
    layout->addWidget(makeFormField(label, edit, parent));
    *error = makeFieldError(parent, objectName + QStringLiteral("Error"));
    layout->addWidget(*error);
    return edit;
}

// Show events come again, for example when a minimised window is restored. The flag gives the name
// field the focus only the first time, so later ones leave the cursor where the user put it.
void OnboardingScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_focusedOnce) {
        m_focusedOnce = true;
        m_name->setFocus(Qt::OtherFocusReason);
    }
}

void OnboardingScreen::syncRegistered()
{
    const bool on = m_form.registered;
    m_gstSubtitle->setText(
        on ? QStringLiteral("Invoices will charge GST and print as \"TAX INVOICE\".")
           : QStringLiteral("Invoices will be plain bills with no tax. You can turn this on "
                            "later."));
    m_stateBox->setVisible(!on);
    m_gstinBox->setVisible(on);
    if (!on) {
        // The state the GSTIN chose shows in the drop-down.
        const int index = m_state->findData(m_form.stateCode.value_or(QString()));
        // An unknown code gives -1, which becomes 0, the "select" entry. When the index changes,
        // the handler of the drop-down runs and writes the selected entry's code back to the form;
        // for a code that was found this is the same value, so nothing is lost.
        m_state->setCurrentIndex(index < 0 ? 0 : index);
    }
    syncStateNote();
}

void OnboardingScreen::syncStateNote()
{
    // The label is empty both when no state is set and when the code has no known state, and the
    // note then falls back to the general hint.
    const auto label = m_form.stateCode ? gstStateLabel(*m_form.stateCode) : std::nullopt;
    m_gstinNote->setText(label ? QStringLiteral("State: ") + *label
                               : QStringLiteral("State is set from the GSTIN."));
}

// The caption is removed while saving so the spinner has the button to itself. Its position is
// worked out on each call because the button's width follows the window: with a button 520 wide
// and a spinner 18 wide it starts at 251.
void OnboardingScreen::setSaving(bool saving)
{
    m_saving = saving;
    m_saveButton->setEnabled(!saving);
    m_saveButton->setText(saving ? QString() : QStringLiteral("Save and continue"));
    m_spinner->move((m_saveButton->width() - m_spinner->width()) / 2,
                    (m_saveButton->height() - m_spinner->height()) / 2);
    m_spinner->setVisible(saving);
    m_gstSwitch->setEnabled(!saving);
    m_state->setEnabled(!saving);
    m_paper->setEnabled(!saving);
}

void OnboardingScreen::showErrors(const OnboardingForm::Errors &errors)
{
    setFieldError(m_nameError, m_name, errors.name);
    setFieldError(m_gstinError, m_gstin, errors.gstin);
    setFieldError(m_phoneError, m_phone, errors.phone);
    setFieldError(m_emailError, m_email, errors.email);
    // A message inside the collapsed section would be invisible and saving would seem to do
    // nothing, so a phone or email error opens it. The section is never closed from here.
    if ((errors.phone || errors.email) && !m_moreToggle->isChecked())
        m_moreToggle->setChecked(true);
}

void OnboardingScreen::refreshShownErrors()
{
    // Fields are checked when saving; after that a message that shows follows its field, so
    // a fixed field loses it at once. A field without one gets none before the next save.
    const OnboardingForm::Errors errors = m_form.validate();
    // A field that never had an error has no such property, which reads as false, so it is
    // skipped. Passing an empty error to a marked field clears both its message and its mark.
    const auto follow = [](QLabel *label, QWidget *field, const std::optional<QString> &error) {
        if (field->property("error").toBool())
            setFieldError(label, field, error);
    };
    follow(m_nameError, m_name, errors.name);
    follow(m_gstinError, m_gstin, errors.gstin);
    follow(m_phoneError, m_phone, errors.phone);
    follow(m_emailError, m_email, errors.email);
}

// Runs on the calling thread up to the first co_await, so the checks, the messages and the locking
// are done before the caller gets control back. A second call during the wait ends at the m_saving
// check.
QCoro::Task<> OnboardingScreen::save()
{
    if (m_saving)
        co_return;
    const OnboardingForm::Errors errors = m_form.validate();
    showErrors(errors);
    if (errors.any())
        co_return;
    // The state list has no error label, so this problem goes to a snack bar. It is asked for only
    // when all fields pass, which keeps the two kinds of message from appearing together.
    if (const auto problem = m_form.stateProblem()) {
        showSnack(this, *problem);
        co_return;
    }
    setSaving(true);
    // The profile is a copy held by the coroutine, so edits made during the wait do not alter what
    // is being saved.
    const OnboardingForm::Profile p = m_form.toProfile();
    // The screen can be deleted while the save is under way. Members may be used after the wait
    // only once this pointer has been checked.
    QPointer<OnboardingScreen> self(this);
    QFuture<std::int64_t> created =
        m_container.read(companyRepositoryProvider)
            .createCompanyProfile(p.name, p.gstin, p.gstEnabled, p.stateCode, p.address, p.phone,
                                  p.email, p.invoicePrefix, p.invoicePrintFormat);
    std::exception_ptr failure;
    try {
        co_await created;
        // Asking for the result rethrows an exception stored in the future, so a failed save
        // reaches the handler below. The new id itself is not needed.
        created.result();
    } catch (...) {
        failure = std::current_exception();
    }
    // On success the saving state is left on, so the button stays disabled and the same profile
    // cannot be submitted twice before the screen is replaced.
    if (!self || !failure)
        co_return; // the router moves on to the dashboard
    setSaving(false);
    showSnack(this, QStringLiteral("Could not save: ") + failureMessage(failure));
}

} // namespace tarsin
