/*
 * Adds a Cancel button that rejects the dialog, then a confirm button, and returns both.
 */
#include "shared/ui/dialog_actions.h"

#include "shared/ui/app_dialog.h"

#include <QPushButton>

namespace tarsin {

CancelConfirmActions addCancelConfirmActions(AppDialog *dialog, const QString &cancelName,
                                             const QString &confirmText, const QString &confirmName)
{
    CancelConfirmActions actions;
    actions.cancel = dialog->addAction(QStringLiteral("Cancel"), ButtonVariant::Plain, cancelName);
    actions.confirm = dialog->addAction(confirmText, ButtonVariant::Filled, confirmName);
    // Only Cancel is connected here; what confirming does, including closing the dialog, is left
    // to the caller.
    QObject::connect(actions.cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    return actions;
}

} // namespace tarsin
