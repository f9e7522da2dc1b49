#pragma once

#include <QString>

class QPushButton;

namespace tarsin {

class AppDialog;

// The two actions of a dialog that asks for something: a plain "Cancel" that rejects it and a
// filled confirm button the caller connects, which is the dialog's default: Enter in a field
// presses it, Enter on a focused button presses that button.
struct CancelConfirmActions
{
    QPushButton *cancel = nullptr;
    QPushButton *confirm = nullptr;
};

CancelConfirmActions addCancelConfirmActions(AppDialog *dialog, const QString &cancelName,
                                             const QString &confirmText,
                                             const QString &confirmName);

} // namespace tarsin
