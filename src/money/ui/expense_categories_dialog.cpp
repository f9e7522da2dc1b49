#include "money/ui/expense_categories_dialog.h"

#include "money/duplicate_expense_category_exception.h"
#include "money/expense_category_prompts.h"
#include "money/money_providers.h"
#include "shared/ui/dialog_helpers.h"
#include "shared/ui/live_binding.h"
#include "shared/ui/app_dialog.h"
#include "shared/ui/app_icons.h"
#include "shared/ui/async_views.h"
#include "shared/ui/snack_bar.h"
#include "shared/ui/ui_helpers.h"

#include <QCoro/QCoroFuture>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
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
    auto *row = new QHBoxLayout;
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("categoryName"));
    m_name->setPlaceholderText(QStringLiteral("New category"));
    m_name->setAccessibleName(QStringLiteral("New category"));
    capitaliseWhileTyping(m_name, false);
    row->addWidget(m_name, 1);
    m_add = makeButton(QString(), ButtonVariant::Filled, this, QStringLiteral("categoryAdd"));
    m_add->setIcon(appIcon(QStringLiteral("plus"), palette().color(QPalette::ButtonText)));
    m_add->setToolTip(QStringLiteral("Add"));
    m_add->setAccessibleName(QStringLiteral("Add"));
    row->addWidget(m_add);
    layout->addLayout(row);
    layout->addWidget(makeDivider(Qt::Horizontal, this));

    auto *listHolder = new QWidget(this);
    m_list = new QVBoxLayout(listHolder);
    m_list->setContentsMargins(0, 0, 0, 0);
    m_list->setSpacing(0);
    layout->addWidget(listHolder);
    layout->addStretch();

    connect(m_name, &QLineEdit::returnPressed, this, [this] { add(); });
    connect(m_add, &QPushButton::clicked, this, [this] { add(); });
    m_categories = std::make_unique<LiveBinding<std::vector<ExpenseCategory>>>(
        m_container, categoriesByKindProvider(m_kind), this, [this] { render(); });
    render();
}

ExpenseCategoriesDialog::~ExpenseCategoriesDialog() = default;

ExpenseRepository &ExpenseCategoriesDialog::repository() const
{
    return m_container.read(m_kind == ExpenseRepository::otherIncomeKind
                                ? otherIncomeRepositoryProvider
                                : expenseRepositoryProvider);
}

void ExpenseCategoriesDialog::render()
{
    clearLayout(m_list);
    QWidget *holder = m_list->parentWidget();
    const auto &live = m_categories->live();
    if (live.hasError()) {
        m_list->addWidget(asyncErrorView(live.errorText(), holder));
        return;
    }
    if (!live.value()) {
        m_list->addWidget(asyncLoadingView(holder));
        return;
    }
    if (live.value()->empty()) {
        QLabel *empty =
            makeMutedLabel(QStringLiteral("No categories yet \u2014 add one above."),
                           TextSlot::BodyMedium, holder, QStringLiteral("categoriesEmpty"));
        empty->setContentsMargins(0, 16, 0, 16);
        m_list->addWidget(empty);
        return;
    }
    for (const ExpenseCategory &category : *live.value()) {
        auto *row = new QWidget(holder);
        row->setObjectName(QStringLiteral("category_%1").arg(category.id));
        auto *rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 2, 0, 2);
        rowLayout->addWidget(makeLabel(category.name, TextSlot::BodyMedium, row), 1);
        QToolButton *rename = makeRowIconButton(QStringLiteral("edit"), QStringLiteral("Rename"),
                                                row, QStringLiteral("renameCategory"));
        QToolButton *remove = makeRowIconButton(QStringLiteral("delete"), QStringLiteral("Delete"),
                                                row, QStringLiteral("deleteCategory"));
        rowLayout->addWidget(rename);
        rowLayout->addWidget(remove);
        connect(rename, &QToolButton::clicked, this, [this, category] { this->rename(category); });
        connect(remove, &QToolButton::clicked, this, [this, category] { this->remove(category); });
        m_list->addWidget(row);
    }
}

QCoro::Task<> ExpenseCategoriesDialog::add()
{
    const QString name = m_name->text().trimmed();
    if (name.isEmpty() || m_saving)
        co_return;
    m_saving = true;
    m_add->setEnabled(false);
    QPointer<ExpenseCategoriesDialog> self(this);
    const auto added = co_await outcomeOf(repository().addCategory(name));
    if (!self)
        co_return;
    try {
        added.get();
        m_name->clear();
    } catch (const DuplicateExpenseCategoryException &e) {
        showSnack(this, e.message());
    } catch (...) {
        showFailureSnack(this, QStringLiteral("Could not add category: "));
    }
    m_saving = false;
    m_add->setEnabled(true);
}

QCoro::Task<> ExpenseCategoriesDialog::rename(ExpenseCategory category)
{
    QPointer<ExpenseCategoriesDialog> self(this);
    const TextPrompt asked{QStringLiteral("Rename category"), QStringLiteral("Name"), category.name,
                           QStringLiteral("Save"), false};
    const auto typed = co_await textPrompt(this, asked);
    if (!self || !typed)
        co_return;
    const QString name = typed->trimmed();
    if (name.isEmpty() || name == category.name)
        co_return;
    const auto renamed = co_await outcomeOf(repository().renameCategory(category.id, name));
    if (!self)
        co_return;
    try {
        renamed.get();
    } catch (const DuplicateExpenseCategoryException &e) {
        showSnack(this, e.message());
    } catch (...) {
        showFailureSnack(this, QStringLiteral("Could not rename category: "));
    }
}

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
    co_await showDoneDialog(
        parent, QStringLiteral("Manage categories"), QStringLiteral("categoriesDone"),
        [&](QWidget *dialog) { return new ExpenseCategoriesDialog(container, kind, dialog); });
}

} // namespace tarsin
