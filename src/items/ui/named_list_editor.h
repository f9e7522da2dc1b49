#pragma once

#include "items/ui/item_prompts.h"
#include "items/ui/items_ui_pieces.h"
#include "items/ui/provider_watch.h"

#include <QCoro/QCoroTask>
#include <QFuture>
#include <QWidget>

#include <exception>
#include <functional>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace tarsin {

class AppDialog;

// True for the refusals a flow shows as they are; anything else is shown after its
// "Could not ...: " prefix.
using ShownAsIs = std::function<bool(const std::exception &error)>;

template <class... Errors> ShownAsIs shownAsIs()
{
    return [](const std::exception &error) {
        return ((dynamic_cast<const Errors *>(&error) != nullptr) || ...);
    };
}

// The body of a manager of names the user keeps (item categories, storage locations): a
// "New ..." field with its error under it and a filled "Add", then the list while it loads,
// fails, is empty or holds rows. The owner says what adding does and gives each row its
// buttons.
class NamedListEditor final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NamedListEditor)

public:
    struct Texts
    {
        QString fieldLabel;      // "New category"
        QString fieldObjectName; // also names the error label and the button after it
        QString emptyText;
        QString emptyObjectName;
        QString addFailure; // "Could not add category: "
    };
    using AddAction = std::function<QFuture<void>(const QString &trimmedName)>;

    // Refusals that isFieldError accepts show under the field; the field keeps its text.
    // afterAdd runs once an add has succeeded, before the field is emptied.
    NamedListEditor(Texts texts, AddAction addAction, ShownAsIs isFieldError,
                    std::function<void()> afterAdd, QWidget *parent = nullptr);

    // "Add" and Enter in the field: one add at a time, an empty name refused under the field.
    QCoro::Task<> add();

    template <class Row> using Decorate = std::function<void(const Row &row, NamedRow &named)>;

    // Loading, "Error: ...", the empty text or one row per name.
    template <class Row>
    void show(const ProviderWatch<std::vector<Row>> &rows, const Decorate<Row> &decorate)
    {
        if (rows.isLoading())
            showLoading();
        else if (rows.hasError())
            showError(rows.errorText());
        else if (rows.value()->empty())
            showEmpty();
        else {
            NamedRows list(this);
            for (const Row &row : *rows.value()) {
                NamedRow named = list.add(row.name);
                decorate(row, named);
            }
            showList(list);
        }
    }

private:
    void showLoading();
    void showError(const QString &error);
    void showEmpty();
    void showList(const NamedRows &list);
    void setError(const QString &error);
    void setBusy(bool busy);

    Texts m_texts;
    AddAction m_addAction;
    ShownAsIs m_isFieldError;
    std::function<void()> m_afterAdd;
    QLineEdit *m_field;
    QLabel *m_error;
    QPushButton *m_add;
    QVBoxLayout *m_listLayout;
    bool m_busy = false;
};

// One change of a manager's list: the change, the refusals shown as they are in a snack bar
// (any other failure follows failurePrefix), and what to do once it has succeeded while the
// owner is still shown.
struct ListChange
{
    std::function<QFuture<void>()> change;
    QString failurePrefix;
    ShownAsIs refusals;
    std::function<void()> afterSuccess;
};
QCoro::Task<> runListChange(QWidget *owner, ListChange change);

// Rename: the one-field prompt; with a name, the change ("Could not rename: ").
QCoro::Task<> renameWithPrompt(QWidget *owner, NamePrompt prompt,
                               std::function<QFuture<void>(const QString &name)> rename,
                               ShownAsIs refusals, std::function<void()> afterSuccess = {});

// Delete: the question; on yes, the change ("Could not delete: ").
QCoro::Task<> deleteWithPrompt(QWidget *owner, DeletePrompt prompt,
                               std::function<QFuture<void>()> remove, ShownAsIs refusals = {},
                               std::function<void()> afterSuccess = {});

// A manager dialog: the title, the content (scrollable) and the one action "Done".
AppDialog *makeManagerDialog(const QString &title, QWidget *window,
                             const std::function<QWidget *(AppDialog *dialog)> &content);

} // namespace tarsin
