#pragma once

#include "shared/ui/dialog_helpers.h"
#include "shared/ui/name_list_editor.h"

#include <QCoro/QCoroTask>
#include <QFuture>
#include <QString>

#include <functional>

class QWidget;

namespace tarsin {

class AppDialog;

// One change of a manager's list: the change, and the refusals shown as they are in a snack
// bar (any other failure follows failurePrefix). The lists are live, so they follow by
// themselves.
struct ListChange
{
    std::function<QFuture<void>()> change;
    QString failurePrefix;
    ShownAsIs refusals;
};
QCoro::Task<> runListChange(QWidget *owner, ListChange change);

// Rename: the one-field prompt; with a name, the change ("Could not rename: ").
QCoro::Task<> renameWithPrompt(QWidget *owner, featureUi::TextPrompt prompt,
                               std::function<QFuture<void>(const QString &name)> rename,
                               ShownAsIs refusals,
                               const featureUi::PromptNames &names = featureUi::textPromptNames());

// Delete: the question; on yes, the change ("Could not delete: ").
QCoro::Task<>
deleteWithPrompt(QWidget *owner, featureUi::ConfirmPrompt prompt,
                 std::function<QFuture<void>()> remove, ShownAsIs refusals = {},
                 const featureUi::PromptNames &names = featureUi::confirmPromptNames());

// A manager dialog: the title, the content (scrollable) and the one action "Done".
AppDialog *makeManagerDialog(const QString &title, QWidget *window,
                             const std::function<QWidget *(AppDialog *dialog)> &content);

} // namespace tarsin
