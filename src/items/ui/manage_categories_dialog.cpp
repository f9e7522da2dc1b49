#include "items/ui/manage_categories_dialog.h"

#include "shared/providers/provider_container.h"
#include "items/item_errors.h"
#include "items/item_providers.h"
#include "items/ui/named_list_editor.h"
#include "shared/ui/app_dialog.h"
#include "shared/ui/snack_bar.h"
#include "shared/user_facing_error.h"

#include <QCoro/QCoroFuture>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

namespace tarsin {

ManageCategoriesDialog::ManageCategoriesDialog(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_categories(
          new ProviderWatch<std::vector<ItemCategory>>(container, liveCategoriesProvider, this))
    , m_editor(new NamedListEditor(
          {QStringLiteral("New category"), QStringLiteral("newCategoryField"),
           QStringLiteral("No categories yet. Add one above to group your items."),
           QStringLiteral("noCategoriesYet"), QStringLiteral("Could not add category: ")},
          [&container](const QString &name) {
              return QFuture<void>(container.read(categoryRepositoryProvider).addCategory(name));
          },
          shownAsIs<DuplicateCategoryNameException>(), {}, this))
{
    setObjectName(QStringLiteral("manageCategoriesDialog"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_editor, 1);
    connect(m_categories, &ProviderWatchBase::changed, this, &ManageCategoriesDialog::rebuildList);
    rebuildList();
}

QCoro::Task<> ManageCategoriesDialog::add()
{
    return m_editor->add();
}

QCoro::Task<> ManageCategoriesDialog::rename(ItemCategory category)
{
    NamePrompt prompt{QStringLiteral("Rename category"), QStringLiteral("Category name"),
                      category.name, QStringLiteral("Save")};
    std::function<QFuture<void>(const QString &)> change = [this,
                                                            id = category.id](const QString &name) {
        return QFuture<void>(m_container.read(categoryRepositoryProvider).renameCategory(id, name));
    };
    ShownAsIs refusals = shownAsIs<DuplicateCategoryNameException, EmptyCategoryNameException>();
    co_await renameWithPrompt(this, std::move(prompt), std::move(change), std::move(refusals));
}

QCoro::Task<> ManageCategoriesDialog::remove(ItemCategory category)
{
    QPointer<ManageCategoriesDialog> self(this);
    std::int64_t count = 0;
    try {
        count = co_await m_container.read(categoryRepositoryProvider)
                    .countItemsInCategory(category.uuid);
    } catch (const std::exception &error) {
        if (self)
            showSnack(this, QStringLiteral("Could not delete: ") + failureMessage(error));
        co_return;
    }
    if (!self)
        co_return;
    DeletePrompt prompt = categoryDeletePrompt(category.name, count);
    std::function<QFuture<void>()> change = [this, id = category.id] {
        return QFuture<void>(m_container.read(categoryRepositoryProvider).deleteAndUnassign(id));
    };
    co_await deleteWithPrompt(this, std::move(prompt), std::move(change));
}

void ManageCategoriesDialog::rebuildList()
{
    m_editor->show<ItemCategory>(*m_categories, [this](const ItemCategory &category,
                                                       NamedRow &row) {
        connect(row.rename, &QToolButton::clicked, this, [this, category] { rename(category); });
        connect(row.remove, &QToolButton::clicked, this, [this, category] { remove(category); });
    });
}

AppDialog *makeManageCategoriesDialog(ProviderContainer &container, QWidget *window)
{
    return makeManagerDialog(
        QStringLiteral("Manage categories"), window,
        [&container](AppDialog *dialog) { return new ManageCategoriesDialog(container, dialog); });
}

QCoro::Task<> showManageCategoriesDialog(QWidget *parent, ProviderContainer &container)
{
    DialogBuilder build = [&container](QWidget *window) {
        return makeManageCategoriesDialog(container, window);
    };
    co_await showResponsiveDialog(parent, std::move(build));
}

} // namespace tarsin
