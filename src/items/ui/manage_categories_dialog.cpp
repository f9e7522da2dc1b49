/*
 * Joins a live list of categories to a name editor and sends the user's changes to the category
 * repository. The watch on liveCategoriesProvider signals each new state, rebuildList() hands it
 * to the editor, and the editor's row actions call back into rename() and remove(). Adding,
 * renaming and deleting do not touch the shown list themselves; it is redrawn when the watch
 * signals. The two free functions at the end wrap the widget in a dialog and await it.
 */
#include "items/ui/manage_categories_dialog.h"

#include "items/item_errors.h"
#include "items/item_providers.h"
#include "items/ui/item_prompts.h"
#include "items/ui/items_ui_pieces.h"
#include "shared/providers/provider_container.h"
#include "shared/ui/app_dialog.h"
#include "shared/ui/list_changes.h"
#include "shared/ui/provider_watch.h"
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
    , m_editor(new NameListEditor(
          itemListSetup(QStringLiteral("New category"), QStringLiteral("newCategoryField"),
                        QStringLiteral("No categories yet. Add one above to group your items."),
                        QStringLiteral("noCategoriesYet")),
          {[&container](const QString &name) {
               // The repository is read from the container at each add instead of being kept. The
               // container is captured by reference, so it has to outlive the editor.
               return QFuture<void>(container.read(categoryRepositoryProvider).addCategory(name));
           },
           QStringLiteral("Could not add category: "),
           shownAsIs<DuplicateCategoryNameException>(),
           {}},
          this))
{
    setObjectName(QStringLiteral("manageCategoriesDialog"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_editor, 1);
    connect(m_categories, &ProviderWatchBase::changed, this, &ManageCategoriesDialog::rebuildList);
    // The list is passed as a callable so the editor can ask for the current value; decltype(auto)
    // hands on exactly what value() returns, reference or pointer, without copying the list.
    m_editor->onRowActions(
        this, [this]() -> decltype(auto) { return m_categories->value(); },
        [this](const auto &entry) { rename(entry); }, [this](const auto &entry) { remove(entry); });
    // A state that was there before the connect above reached no slot, so the first drawing is
    // made by hand.
    rebuildList();
}

QCoro::Task<> ManageCategoriesDialog::add()
{
    return m_editor->add();
}

QCoro::Task<> ManageCategoriesDialog::rename(ItemCategory category)
{
    // The category was taken by value, so its name and id stay valid in this coroutine even if the
    // list is rebuilt while the prompt is open.
    featureUi::TextPrompt prompt{QStringLiteral("Rename category"), QStringLiteral("Category name"),
                                 category.name, QStringLiteral("Save"), false};
    std::function<QFuture<void>(const QString &)> change = [this,
                                                            id = category.id](const QString &name) {
        return QFuture<void>(m_container.read(categoryRepositoryProvider).renameCategory(id, name));
    };
    ShownAsIs refusals = shownAsIs<DuplicateCategoryNameException, EmptyCategoryNameException>();
    co_await renameWithPrompt(this, std::move(prompt), std::move(change), std::move(refusals),
                              itemNamePromptNames());
}

QCoro::Task<> ManageCategoriesDialog::remove(ItemCategory category)
{
    // The widget can be destroyed while the count is awaited, so self is tested before this is
    // used again.
    QPointer<ManageCategoriesDialog> self(this);
    std::int64_t count = 0;
    try {
        // The count is part of the question, so it has to be known before asking. Counting goes by
        // uuid, while the delete below goes by id.
        count = co_await m_container.read(categoryRepositoryProvider)
                    .countItemsInCategory(category.uuid);
    } catch (const std::exception &error) {
        // A failed count ends the flow before the question, with nothing deleted.
        if (self)
            showSnack(this, QStringLiteral("Could not delete: ") + failureMessage(error));
        co_return;
    }
    if (!self)
        co_return;
    featureUi::ConfirmPrompt prompt =
        itemDeleteQuestion(categoryDeletePrompt(category.name, count));
    std::function<QFuture<void>()> change = [this, id = category.id] {
        return QFuture<void>(m_container.read(categoryRepositoryProvider).deleteAndUnassign(id));
    };
    // Left empty, so no kind of failure is picked out to be shown as it is.
    ShownAsIs refusals;
    co_await deleteWithPrompt(this, std::move(prompt), std::move(change), std::move(refusals),
                              itemDeletePromptNames());
}

void ManageCategoriesDialog::rebuildList()
{
    m_editor->showLive(*m_categories, [](const ItemCategory &category) {
        return NameListEditor::Row{category.id, category.name, QString()};
    });
}

AppDialog *makeManageCategoriesDialog(ProviderContainer &container, QWidget *window)
{
    // The dialog is the parent of the new widget, so Qt deletes both together.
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
