/*
 * Asks for the passcode in a small dialog and reports a correct one to whoever opened it. build()
 * creates the dialog, places the prompt inside and connects the Confirm button to submit(). That
 * method passes the typed text to the controller's verifyPasscode() and finishes the dialog with
 * true on a match; otherwise the dialog stays open with an error.
 */
#include "passcode/ui/passcode_prompt_dialog.h"

#include "passcode/passcode_controller.h"
#include "passcode/ui/passcode_form_dialog.h"
#include "shared/ui/app_dialog.h"
#include "shared/ui/async_views.h"
#include "shared/ui/dialog_actions.h"
#include "shared/ui/form_field.h"
#include "shared/ui/settings_section_card.h"
#include "shared/ui/ui_helpers.h"
#include "shared/user_facing_error.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <exception>

namespace tarsin {

PasscodePromptDialog::PasscodePromptDialog(PasscodeController &controller, AppDialog *dialog)
    : QWidget(dialog)
    , m_controller(controller)
    , m_dialog(dialog)
{
    setObjectName(QStringLiteral("passcodePrompt"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(makeLabel(QStringLiteral("This action requires your passcode."),
                                TextSlot::BodyMedium, this));
    layout->addSpacing(12);
    m_pin = makePinField(this, QStringLiteral("passcodePromptField"),
                         controller.current().pinLength.value_or(6));
    layout->addWidget(makeFormField(QStringLiteral("Passcode"), m_pin, this));
    m_error =
        makeLabel(QString(), TextSlot::BodySmall, this, QStringLiteral("passcodePromptError"));
    m_error->setProperty("role", QStringLiteral("fieldError"));
    m_error->hide();
    layout->addSpacing(4);
    layout->addWidget(m_error);
}

AppDialog *PasscodePromptDialog::build(PasscodeController &controller, QWidget *window)
{
    auto *dialog = new AppDialog(QStringLiteral("Enter passcode"), window, 400);
    dialog->setObjectName(QStringLiteral("passcodePromptDialog"));
    auto *prompt = new PasscodePromptDialog(controller, dialog);
    dialog->setContent(prompt);
    const CancelConfirmActions actions =
        addCancelConfirmActions(dialog, QStringLiteral("passcodePromptCancel"),
                                QStringLiteral("Confirm"), QStringLiteral("passcodePromptConfirm"));
    prompt->m_cancelButton = actions.cancel;
    prompt->m_confirmButton = actions.confirm;
    prompt->m_spinner = new BusyIndicator(16, prompt->m_confirmButton);
    prompt->m_spinner->hide();
    connect(prompt->m_confirmButton, &QPushButton::clicked, prompt, &PasscodePromptDialog::submit);
    return dialog;
}

QString PasscodePromptDialog::errorText() const
{
    // Works before the dialog is on screen too, since isVisibleTo() ignores whether the prompt's
    // own parents are shown.
    return m_error->isVisibleTo(this) ? m_error->text() : QString();
}

// Needs the buttons and spinner that build() assigns, so a prompt must come from build() before it
// is submitted.
void PasscodePromptDialog::setBusy(bool busy)
{
    m_busy = busy;
    m_cancelButton->setEnabled(!busy);
    setSettingsSaveBusy(m_confirmButton, m_spinner, QStringLiteral("Confirm"), busy);
}

void PasscodePromptDialog::submit()
{
    const QString pin = m_pin->text().trimmed();
    // Empty input never reaches the controller, so it cannot count as a wrong try.
    if (m_busy || pin.isEmpty())
        return;
    setBusy(true);
    bool ok = false;
    // This text stands for a plain mismatch; an exception replaces it with its own message.
    QString failure = QStringLiteral("Incorrect passcode");
    try {
        ok = m_controller.verifyPasscode(pin);
    } catch (const std::exception &error) {
        ok = false; // a passcode that cannot be checked lets nobody through
        failure = failureMessage(error);
    }
    if (ok) {
        // The prompt stays busy here, so a further click cannot start a second check.
        m_dialog->finishWith(true);
        return;
    }
    // The typed text is kept for another try, and a new failure overwrites the message of the last
    // one.
    setBusy(false);
    m_error->setText(failure);
    m_error->show();
}

} // namespace tarsin
