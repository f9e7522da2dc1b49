/*
 * Lets the user manage the expense categories of one kind. A shared name list editor draws the
 * rows and takes new names, while renaming and deleting run as coroutines here. Each write goes to
 * the repository that belongs to the kind, and the list is redrawn when the watched categories
 * change, not by the code that wrote. Failures are reported in a snack bar.
 */
#include "money/ui/expense_categories_dialog.h"

#include "money/duplicate_expense_category_exception.h"
#include "money/expense_category_prompts.h"
#include "money/money_providers.h"
#include "shared/ui/dialog_helpers.h"
#include "shared/ui/name_list_editor.h"
#include "shared/ui/provider_watch.h"
#include "shared/ui/snack_bar.h"

#include <QCoro/QCoroFuture>
#include <QPointer>
#include <QVBoxLayout>

namespace tarsin {

using namespace featureUi;

ExpenseCategoriesDialog::ExpenseCategoriesDialog(ProviderContainer &container, QString kind,
                                                 QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_kind(std::move(kind))
{
    setObjectName(QStringLiteral("expenseCategoriesDialog"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    NameListEditor::Setup setup;
    setup.nameLabel = QStringLiteral("New category");
    setup.emptyText = QStringLiteral("No categories yet \u2014 add one above.");
    setup.nameBox = QStringLiteral("categoryName");
    setup.nameError = QStringLiteral("categoryNameError");
    setup.addButton = QStringLiteral("categoryAdd");
    setup.emptyLabel = QStringLiteral("categoriesEmpty");
    setup.rowName = QStringLiteral("category_");
    setup.renameButton = QStringLiteral("renameCategory");
    setup.deleteButton = QStringLiteral("deleteCategory");
    setup.asksForName = false;
    setup.addAsIcon = true;
    // Adding is left to the editor: it receives a function that starts the write, the lead for its
    // failure message and the handling of a duplicate name.
    m_editor = new NameListEditor(
        std::move(setup),
        {[this](const QString &name) { return QFuture<void>(repository().addCategory(name)); },
         QStringLiteral("Could not add category: "),
         {},
         shownAsIs<DuplicateExpenseCategoryException>()},
        this);
    layout->addWidget(m_editor);
    // m_categories is still null here. The lambda reads it when it is called, so it must not run
    // before the watch is created below. decltype(auto) keeps value()'s own return type, so a
    // reference is not turned into a copy.
    m_editor->onRowActions(
        this, [this]() -> decltype(auto) { return m_categories->value(); },
        [this](const auto &entry) { rename(entry); }, [this](const auto &entry) { remove(entry); });
    m_categories = new ProviderWatch<std::vector<ExpenseCategory>>(
        m_container, categoriesByKindProvider(m_kind), this);
    connect(m_categories, &ProviderWatchBase::changed, this, [this] { render(); });
    // The first drawing is done by hand; the connection above covers later changes only.
    render();
}

ExpenseCategoriesDialog::~ExpenseCategoriesDialog() = default;

// Reports the editor's own busy state. The rename and remove coroutines set no flag of their own
// in this class.
bool ExpenseCategoriesDialog::isSaving() const
{
    return m_editor->isBusy();
}

// Looked up on each call from the kind. Every kind other than otherIncomeKind falls to the expense
// repository.
ExpenseRepository &ExpenseCategoriesDialog::repository() const
{
    return m_container.read(m_kind == ExpenseRepository::otherIncomeKind
                                ? otherIncomeRepositoryProvider
                                : expenseRepositoryProvider);
}

void ExpenseCategoriesDialog::render()
{
    m_editor->showLive(*m_categories, [](const ExpenseCategory &category) {
        return NameListEditor::Row{category.id, category.name, QString()};
    });
}

// The category is taken by value, since the row it came from may be replaced while the prompt is
// open.
QCoro::Task<> ExpenseCategoriesDialog::rename(ExpenseCategory category)
{
    QPointer<ExpenseCategoriesDialog> self(this);
    const TextPrompt asked{QStringLiteral("Rename category"), QStringLiteral("Name"), category.name,
                           QStringLiteral("Save"), false};
    const auto typed = co_await textPrompt(this, asked);
    if (!self || !typed)
        co_return;
    // Trimmed before the comparison: " Rent " typed for "Rent" counts as unchanged and writes
    // nothing. The comparison is case-sensitive, so "rent" to "Rent" does go to the repository.
    const QString name = typed->trimmed();
    if (name.isEmpty() || name == category.name)
        co_return;
    const auto renamed = co_await outcomeOf(repository().renameCategory(category.id, name));
    if (!self)
        co_return;
    try {
        // Success shows no message, as the live list brings the new name. A duplicate name has its
        // own handler ahead of the catch-all, so its message appears without the failure lead.
        renamed.get();
    } catch (const DuplicateExpenseCategoryException &e) {
        showSnack(this, e.message());
    } catch (...) {
        showFailureSnack(this, QStringLiteral("Could not rename category: "));
    }
}

// Checks usage first, then asks, then deletes. The order spares the user a question about a
// category that cannot go.
QCoro::Task<> ExpenseCategoriesDialog::remove(ExpenseCategory category)
{
    QPointer<ExpenseCategoriesDialog> self(this);
    const QString failedLead = QStringLiteral("Could not delete category: ");
    const auto counted = co_await outcomeOf(repository().countCategoryUsage(category.id));
    if (!self)
        co_return;
    std::int64_t count = 0;
    try {
        count = counted.get();
    } catch (...) {
        showFailureSnack(this, failedLead);
        co_return;
    }
    // A category in use ends here with the count in the message. The count can be out of date by
    // the time the user answers, which is why the delete's own outcome is examined as well.
    if (count > 0) {
        showSnack(this, expenseCategoryPrompts::inUseText(category.name, count, m_kind));
        co_return;
    }
    const ConfirmPrompt question{QStringLiteral("Delete \u201c") + category.name +
                                     QStringLiteral("\u201d?"),
                                 QStringLiteral("It will be removed from your categories."),
                                 QStringLiteral("Keep"), QStringLiteral("Delete")};
    const bool confirmed = co_await confirmPrompt(this, question);
    if (!self || !confirmed)
        co_return;
    const auto deleted = co_await outcomeOf(repository().deleteCategory(category.id));
    if (!self)
        co_return;
    try {
        // A category that is already gone is what the user asked for; only one found in use
        // after all is reported.
        if (deleted.get() == CategoryDeleteOutcome::inUse)
            showSnack(this, expenseCategoryPrompts::stillInUseText(category.name, m_kind));
    } catch (...) {
        showFailureSnack(this, failedLead);
    }
}

QCoro::Task<> showExpenseCategoriesDialog(QWidget *parent, ProviderContainer &container,
                                          QString kind)
{
    // The lambda captures by reference, which holds because this coroutine's frame stays alive
    // while the dialog is awaited. The container itself is only a reference and has to outlive the
    // dialog.
    co_await showDoneDialog(
        parent, QStringLiteral("Manage categories"), QStringLiteral("categoriesDone"),
        [&](QWidget *dialog) { return new ExpenseCategoriesDialog(container, kind, dialog); });
}

} // namespace tarsin
