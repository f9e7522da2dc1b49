/*
 * Builds the dialog that sets, changes or removes the passcode, and runs the operation through the
 * controller. The constructor creates just the fields that the mode needs; build() wraps the form
 * in its dialog and then hands it the buttons, the spinner and the button text. submit() reads the
 * fields, refuses bad input itself, and holds the busy state around the one controller call.
 * Success finishes the dialog with true, while a refusal or an exception ends in the form's error
 * line. makePinField() also serves the passcode prompt.
 */
#include "passcode/ui/passcode_form_dialog.h"

#include "passcode/passcode_controller.h"
#include "passcode/passcode_service.h"
#include "shared/ui/app_dialog.h"
#include "shared/ui/async_views.h"
#include "shared/ui/dialog_actions.h"
#include "shared/ui/form_field.h"
#include "shared/ui/settings_section_card.h"
#include "shared/ui/ui_helpers.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <exception>

namespace tarsin {

// The digit hint steers on-screen keyboards only; a hardware keyboard can still enter other
// characters, so the length limit is the one rule the field itself enforces.
QLineEdit *makePinField(QWidget *parent, const QString &objectName, int maxLength)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(objectName);
    edit->setEchoMode(QLineEdit::Password);
    edit->setMaxLength(maxLength);
    edit->setInputMethodHints(Qt::ImhDigitsOnly | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
    return edit;
}

PasscodeFormDialog::PasscodeFormDialog(PasscodeFormMode mode, PasscodeController &controller,
                                       const PasscodeService &service, AppDialog *dialog)
    : QWidget(dialog)
    , m_mode(mode)
    , m_controller(controller)
    , m_service(service)
    , m_dialog(dialog)
{
    setObjectName(QStringLiteral("passcodeForm"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    // Set gets the new and confirm fields, Change gets all three and Remove gets the current one.
    // A field that is not made stays null, and submit() reads it as empty text.
    if (mode != PasscodeFormMode::Set) {
        m_current = makePinField(this, QStringLiteral("passcodeCurrent"), 6);
        layout->addWidget(makeFormField(QStringLiteral("Current passcode"), m_current, this));
    }
    if (mode != PasscodeFormMode::Remove) {
        m_new = makePinField(this, QStringLiteral("passcodeNew"), 6);
        layout->addWidget(makeFormField(QStringLiteral("New passcode"), m_new, this));
        m_confirm = makePinField(this, QStringLiteral("passcodeConfirm"), 6);
        layout->addWidget(makeFormField(QStringLiteral("Confirm passcode"), m_confirm, this));
        QLabel *hint = makeMutedLabel(QStringLiteral("Use 4\u20136 digits. Store it safely \u2014 "
                                                     "if you forget it, clearing app data is the "
                                                     "only recovery."),
                                      TextSlot::BodySmall, this, QStringLiteral("passcodeHint"));
        hint->setWordWrap(true);
        layout->addWidget(hint);
    }
    m_error = makeErrorLine(this, QStringLiteral("passcodeError"));
    layout->addWidget(m_error);
}

AppDialog *PasscodeFormDialog::build(PasscodeFormMode mode, PasscodeController &controller,
                                     const PasscodeService &service, QWidget *window)
{
    const QString title = mode == PasscodeFormMode::Set      ? QStringLiteral("Set passcode")
                          : mode == PasscodeFormMode::Change ? QStringLiteral("Change passcode")
                                                             : QStringLiteral("Remove passcode");
    const QString confirm = mode == PasscodeFormMode::Set      ? QStringLiteral("Set")
                            : mode == PasscodeFormMode::Change ? QStringLiteral("Change")
                                                               : QStringLiteral("Remove");
    auto *dialog = new AppDialog(title, window, 420);
    dialog->setObjectName(QStringLiteral("passcodeFormDialog"));
    // The form is a child of the dialog, so Qt deletes it together with the dialog.
    auto *form = new PasscodeFormDialog(mode, controller, service, dialog);
    dialog->setContent(form);
    // Kept because setBusy() passes the text to setSettingsSaveBusy() each time the busy state
    // changes.
    form->m_confirmText = confirm;
    const CancelConfirmActions actions = addCancelConfirmActions(
        dialog, QStringLiteral("passcodeCancel"), confirm, QStringLiteral("passcodeSubmit"));
    form->m_cancelButton = actions.cancel;
    form->m_confirmButton = actions.confirm;
    form->m_spinner = new BusyIndicator(16, form->m_confirmButton);
    form->m_spinner->hide();
    connect(form->m_confirmButton, &QPushButton::clicked, form, &PasscodeFormDialog::submit);
    return dialog;
}

QString PasscodeFormDialog::errorText() const
{
    // isVisibleTo() asks whether the line would show if the form did, so an error is reported even
    // while the dialog is not on screen; isVisible() would be false then.
    return m_error->isVisibleTo(this) ? m_error->text() : QString();
}

void PasscodeFormDialog::setError(const QString &text)
{
    m_error->setText(text);
    // Empty text hides the line, which is how submit() clears the error of the try before.
    m_error->setVisible(!text.isEmpty());
}

void PasscodeFormDialog::setBusy(bool busy)
{
    m_busy = busy;
    // The buttons are null until build() sets them, so a form constructed directly can still be
    // submitted.
    if (m_cancelButton)
        m_cancelButton->setEnabled(!busy);
    if (m_confirmButton)
        setSettingsSaveBusy(m_confirmButton, m_spinner, m_confirmText, busy);
}

void PasscodeFormDialog::submit()
{
    if (m_busy)
        return;
    setError(QString());
    // Outer spaces are dropped but count towards the field's six characters: " 1234 " just fits
    // and becomes "1234".
    const QString current = m_current ? m_current->text().trimmed() : QString();
    const QString next = m_new ? m_new->text().trimmed() : QString();
    const QString confirm = m_confirm ? m_confirm->text().trimmed() : QString();
    // An empty required field ends the try silently, with the earlier error already cleared. An
    // empty confirm field is not among these cases: "1234" with nothing to confirm it is reported
    // as a mismatch below.
    if (m_mode == PasscodeFormMode::Remove && current.isEmpty())
        return;
    if (m_mode == PasscodeFormMode::Change && (current.isEmpty() || next.isEmpty()))
        return;
    if (m_mode == PasscodeFormMode::Set && next.isEmpty())
        return;
    if (m_mode != PasscodeFormMode::Remove) {
        // The match is checked before the format, so "12" and "123" give the mismatch message,
        // while "12" typed twice goes on to the format check.
        if (next != confirm) {
            setError(QStringLiteral("Passcodes do not match"));
            return;
        }
        if (!m_service.isValidPin(next)) {
            setError(QStringLiteral("Use 4\u20136 digits"));
            return;
        }
    }
    setBusy(true);
    bool ok = false;
    QString failure;
    try {
        // Each case sets its refusal text after the call. The text is shown only when the call
        // returned false; if the call throws, the assignment is skipped and the handler supplies
        // the text instead.
        switch (m_mode) {
        case PasscodeFormMode::Remove:
            ok = m_controller.removePasscode(current);
            failure = QStringLiteral("Incorrect passcode");
            break;
        case PasscodeFormMode::Change:
            ok = m_controller.changePasscode(current, next);
            failure = QStringLiteral("Incorrect current passcode");
            break;
        case PasscodeFormMode::Set:
            ok = m_controller.setPasscode(next);
            failure = QStringLiteral("Could not set passcode");
            break;
        }
    } catch (const std::exception &e) {
        // The record could not be written or deleted: say so rather than pretend.
        ok = false;
        failure = QStringLiteral("Could not save the passcode: ") + QString::fromUtf8(e.what());
    }
    if (ok) {
        // The form stays busy on this path, so another submit() returns at once instead of
        // repeating the operation.
        m_dialog->finishWith(true);
        return;
    }
    // Buttons come back before the error appears, and the fields keep their text so that it can be
    // corrected.
    setBusy(false);
    setError(failure);
}

} // namespace tarsin
