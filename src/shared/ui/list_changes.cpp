/*
 * Runs a list's changes as coroutines and reports their failures in a snack bar. Renaming and
 * deleting first wait for a prompt, then pack the caller's function into a ListChange and hand it
 * to runListChange. The owner widget may be destroyed during a wait, so a QPointer to it is tested
 * before it is used again.
 */
#include "shared/ui/list_changes.h"

#include "shared/ui/app_dialog.h"
#include "shared/ui/snack_bar.h"
#include "shared/user_facing_error.h"

#include <QCoro/QCoroFuture>
#include <QPointer>
#include <QPushButton>

namespace tarsin {

QCoro::Task<> runListChange(QWidget *owner, ListChange change)
{
    QPointer<QWidget> self(owner);
    try {
        // change is taken by value, so its function stays alive in the coroutine while the future
        // is awaited.
        co_await change.change();
    } catch (const std::exception &error) {
        if (self) {
            // Without a refusals test every failure gets the prefix.
            const bool asIs = change.refusals && change.refusals(error);
            showSnack(owner,
                      asIs ? failureMessage(error) : change.failurePrefix + failureMessage(error));
        }
    }
}

QCoro::Task<> renameWithPrompt(QWidget *owner, featureUi::TextPrompt prompt,
                               std::function<QFuture<void>(const QString &name)> rename,
                               ShownAsIs refusals, const featureUi::PromptNames &names)
{
    QPointer<QWidget> self(owner);
    const std::optional<QString> name = co_await featureUi::textPrompt(owner, prompt, names);
    if (!self || !name)
        co_return;
    // The name is copied into the function, which runs only later, inside runListChange.
    ListChange change{[rename, text = *name] { return rename(text); },
                      QStringLiteral("Could not rename: "), std::move(refusals)};
    co_await runListChange(owner, std::move(change));
}

QCoro::Task<> deleteWithPrompt(QWidget *owner, featureUi::ConfirmPrompt prompt,
                               std::function<QFuture<void>()> remove, ShownAsIs refusals,
                               const featureUi::PromptNames &names)
{
    QPointer<QWidget> self(owner);
    // The await comes first in the condition, so self is tested after the answer, not before it.
    if (!co_await featureUi::confirmPrompt(owner, prompt, names) || !self)
        co_return;
    ListChange change{std::move(remove), QStringLiteral("Could not delete: "), std::move(refusals)};
    co_await runListChange(owner, std::move(change));
}

AppDialog *makeManagerDialog(const QString &title, QWidget *window,
                             const std::function<QWidget *(AppDialog *dialog)> &content)
{
    auto *dialog = new AppDialog(title, window);
    dialog->setContent(content(dialog), true);
    QPushButton *done =
        dialog->addAction(QStringLiteral("Done"), ButtonVariant::Plain, QStringLiteral("done"));
    done->setAutoDefault(false); // Enter belongs to the name field
    // Done closes by reject, as Escape does in a QDialog.
    QObject::connect(done, &QPushButton::clicked, dialog, &QDialog::reject);
    return dialog;
}

} // namespace tarsin
