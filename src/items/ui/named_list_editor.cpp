/*
 * Lets the user keep a list of names: a field that adds one, the rows or a text in their place,
 * and shared coroutines for renaming and deleting. add() checks the name, holds off a second add
 * and awaits the owner's action, then sends a failure to the field or to a snack bar. Renaming and
 * deleting first ask the user, then pack the answer into a ListChange that runListChange() awaits
 * and reports. The list area is drawn by replacing what m_listLayout holds, so loading, error,
 * empty text and rows exclude each other.
 */
#include "items/ui/named_list_editor.h"

#include "shared/ui/app_dialog.h"
#include "shared/ui/async_views.h"
#include "shared/ui/snack_bar.h"
#include "shared/user_facing_error.h"

#include <QCoro/QCoroFuture>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace tarsin {

// isFieldError and afterAdd may be empty functions, as add() tests both before calling them.
// addAction is called without a test and has to be set.
NamedListEditor::NamedListEditor(Texts texts, AddAction addAction, ShownAsIs isFieldError,
                                 std::function<void()> afterAdd, QWidget *parent)
    : QWidget(parent)
    , m_texts(std::move(texts))
    , m_addAction(std::move(addAction))
    , m_isFieldError(std::move(isFieldError))
    , m_afterAdd(std::move(afterAdd))
{
    setObjectName(QStringLiteral("namedListEditor"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    const NewNameRow row = makeNewNameRow(m_texts.fieldLabel, m_texts.fieldObjectName, this);
    m_field = row.field;
    m_error = row.error;
    m_add = row.add;
    layout->addWidget(row.widget);
    auto *list = new QWidget(this);
    m_listLayout = new QVBoxLayout(list);
    m_listLayout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(list);
    layout->addStretch();

    // The task is dropped here: a QCoro task starts at once and runs on without its handle. Nobody
    // awaits the result, so add() catches and shows failures itself.
    connect(m_add, &QPushButton::clicked, this, [this] { add(); });
    connect(m_field, &QLineEdit::returnPressed, this, [this] { add(); });
    // textEdited fires for the user's typing and not for clear(), so emptying the field after an
    // add does not pass through here.
    connect(m_field, &QLineEdit::textEdited, this, [this] { setError({}); });
    showLoading();
}

void NamedListEditor::setError(const QString &error)
{
    m_error->setText(error);
    m_error->setVisible(!error.isEmpty());
}

// Two locks are needed: the disabled button stops clicks, and m_busy stops Enter in the field,
// which stays enabled.
void NamedListEditor::setBusy(bool busy)
{
    m_busy = busy;
    m_add->setEnabled(!busy);
}

QCoro::Task<> NamedListEditor::add()
{
    // Trimming comes before the check: "  Tools " is added as "Tools", while a field of spaces
    // becomes empty and is refused.
    const QString name = m_field->text().trimmed();
    if (name.isEmpty() || m_busy) {
        // With a name but an add still running, this only clears the error and leaves the running
        // add alone.
        setError(name.isEmpty() ? QStringLiteral("Enter a name.") : QString());
        co_return;
    }
    QPointer<NamedListEditor> self(this);
    setBusy(true);
    setError({});
    try {
        co_await m_addAction(name);
        if (self) {
            // Still inside the try, so an exception from m_afterAdd is reported like a failed add
            // and the field keeps its text.
            if (m_afterAdd)
                m_afterAdd();
            m_field->clear();
        }
    } catch (const std::exception &error) {
        if (self) {
            if (m_isFieldError && m_isFieldError(error))
                setError(failureMessage(error));
            else
                showSnack(this, m_texts.addFailure + failureMessage(error));
        }
    }
    // Reached after a success and after a caught failure alike, so the button is enabled again in
    // both cases.
    if (self)
        setBusy(false);
}

void NamedListEditor::showLoading()
{
    clearLayout(m_listLayout);
    m_listLayout->addWidget(asyncLoadingView(this));
}

void NamedListEditor::showError(const QString &error)
{
    clearLayout(m_listLayout);
    m_listLayout->addWidget(asyncErrorView(error, this));
}

void NamedListEditor::showEmpty()
{
    clearLayout(m_listLayout);
    m_listLayout->addWidget(centredMutedText(m_texts.emptyText, this, m_texts.emptyObjectName));
}

void NamedListEditor::showList(const NamedRows &list)
{
    clearLayout(m_listLayout);
    m_listLayout->addWidget(list.widget());
}

QCoro::Task<> runListChange(QWidget *owner, ListChange change)
{
    QPointer<QWidget> self(owner);
    try {
        co_await change.change();
        // Skipped when the owner is gone, although the change itself has been made by then.
        if (self && change.afterSuccess)
            change.afterSuccess();
    } catch (const std::exception &error) {
        if (self) {
            const bool asIs = change.refusals && change.refusals(error);
            showSnack(owner, asIs ? failureMessage(error) : change.failurePrefix + failureMessage(error));
        }
    }
}

QCoro::Task<> renameWithPrompt(QWidget *owner, NamePrompt prompt,
                               std::function<QFuture<void>(const QString &name)> rename,
                               ShownAsIs refusals, std::function<void()> afterSuccess)
{
    QPointer<QWidget> self(owner);
    const std::optional<QString> name = co_await askForName(owner, std::move(prompt));
    // No name means nothing is changed; the owner may also have been destroyed while the prompt
    // was open.
    if (!self || !name)
        co_return;
    // The name is copied into the closure, which turns the rename into the call without arguments
    // that ListChange holds.
    ListChange change{[rename, text = *name] { return rename(text); },
                      QStringLiteral("Could not rename: "), std::move(refusals),
                      std::move(afterSuccess)};
    co_await runListChange(owner, std::move(change));
}

QCoro::Task<> deleteWithPrompt(QWidget *owner, DeletePrompt prompt,
                               std::function<QFuture<void>()> remove, ShownAsIs refusals,
                               std::function<void()> afterSuccess)
{
    QPointer<QWidget> self(owner);
    // The order matters: self is tested after the awaited answer, since the owner can vanish while
    // the question is open.
    if (!co_await confirmDelete(owner, std::move(prompt)) || !self)
        co_return;
    ListChange change{std::move(remove), QStringLiteral("Could not delete: "), std::move(refusals),
                      std::move(afterSuccess)};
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
    // Closing needs no accepted result, because each change was already sent when the user made
    // it.
    QObject::connect(done, &QPushButton::clicked, dialog, &QDialog::reject);
    return dialog;
}

} // namespace tarsin
