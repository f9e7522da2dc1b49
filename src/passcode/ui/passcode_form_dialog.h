#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;

namespace tarsin {

class AppDialog;
class BusyIndicator;
class PasscodeController;
class PasscodeService;

enum class PasscodeFormMode { Set, Change, Remove };

// Sets, changes or removes the passcode. The dialog closes with true after a successful
// operation and stays open, with what was typed, after every refusal.
class PasscodeFormDialog final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PasscodeFormDialog)

public:
    PasscodeFormDialog(PasscodeFormMode mode, PasscodeController &controller,
                       const PasscodeService &service, AppDialog *dialog);

    // The dialog around the form, for showResponsiveDialog.
    static AppDialog *build(PasscodeFormMode mode, PasscodeController &controller,
                            const PasscodeService &service, QWidget *window);

    QString errorText() const;
    bool isBusy() const { return m_busy; }
    void submit();

private:
    void setBusy(bool busy);
    void setError(const QString &text);

    PasscodeFormMode m_mode;
    PasscodeController &m_controller;
    const PasscodeService &m_service;
    AppDialog *m_dialog;
    bool m_busy = false;
    QLineEdit *m_current = nullptr;
    QLineEdit *m_new = nullptr;
    QLineEdit *m_confirm = nullptr;
    QLabel *m_error;
    QPushButton *m_cancelButton = nullptr;
    QPushButton *m_confirmButton = nullptr;
    BusyIndicator *m_spinner = nullptr;
    QString m_confirmText;
};

// A field that hides the typed digits behind "•", at most `maxLength` characters.
QLineEdit *makePinField(QWidget *parent, const QString &objectName, int maxLength);

} // namespace tarsin
