#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;

namespace tarsin {

class AppDialog;
class BusyIndicator;
class PasscodeController;

// Asks for the passcode before a protected action; closes with true after a correct one. A
// miss counts towards the lock's lockout, so the prompt is no way round it.
class PasscodePromptDialog final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PasscodePromptDialog)

public:
    PasscodePromptDialog(PasscodeController &controller, AppDialog *dialog);

    static AppDialog *build(PasscodeController &controller, QWidget *window);

    QLineEdit *field() const { return m_pin; }
    QString errorText() const;
    void submit();

private:
    void setBusy(bool busy);

    PasscodeController &m_controller;
    AppDialog *m_dialog;
    bool m_busy = false;
    QLineEdit *m_pin;
    QLabel *m_error;
    QPushButton *m_cancelButton = nullptr;
    QPushButton *m_confirmButton = nullptr;
    BusyIndicator *m_spinner = nullptr;
};

} // namespace tarsin
