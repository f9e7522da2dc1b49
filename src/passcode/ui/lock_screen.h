#pragma once

#include <QStringList>
#include <QWidget>

class QLabel;
class QPushButton;
class QToolButton;
class QTimer;

namespace tarsin {

class PasscodeController;
class PinDots;

// The full-screen lock after start-up: the passcode is typed on its own keypad or with the
// keyboard's digits (Backspace takes one back, Enter is the OK key). A known
// length submits by itself; for a record without one (6 dots) six digits submit by themselves
// and four or five are confirmed with the OK key, so every try counts exactly once.
class LockScreen final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LockScreen)

public:
    explicit LockScreen(PasscodeController &controller, int lockoutMillis = 30000,
                        QWidget *parent = nullptr);

    void pressDigit(int digit);
    void pressBackspace();

    int typedCount() const { return int(m_digits.size()); }
    bool isBusy() const { return m_busy; }
    bool isLockedOut() const { return m_lockedOut; }
    QString errorText() const;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    int expectedLength() const;
    void submit();
    void refresh();

    PasscodeController &m_controller;
    int m_lockoutMillis;
    QStringList m_digits;
    bool m_busy = false;
    bool m_lockedOut = false;
    QString m_error;
    PinDots *m_dots;
    QLabel *m_errorLabel;
    QToolButton *m_backspace;
    QPushButton *m_confirm;
    QTimer *m_lockoutTimer;
};

} // namespace tarsin
