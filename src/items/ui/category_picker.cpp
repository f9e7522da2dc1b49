/*
 * Lets the user pick a category, or none, from a combo box, and create a new one from its last
 * entry. The choice lives in m_chosen, and rebuild refills the box from it and the live
 * categories; it runs when the categories change, after setChosen and after a creation. The
 * callback is called for a pick or a creation by the user, not for setChosen. createCategory is a
 * coroutine, so the widget may be gone by the time it resumes.
 */
#include "items/ui/category_picker.h"

#include "items/item_errors.h"
#include "items/item_providers.h"
#include "items/ui/item_prompts.h"
#include "items/ui/items_ui_pieces.h"
#include "items/user_list_name.h"
#include "shared/providers/provider_container.h"
#include "shared/ui/snack_bar.h"
#include "shared/ui/ui_helpers.h"
#include "shared/user_facing_error.h"

#include <QComboBox>
#include <QCoro/QCoroFuture>
#include <QLabel>
#include <QPointer>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace tarsin {

CategoryPicker::CategoryPicker(ProviderContainer &container, std::optional<QString> chosen,
                               Callback onChange, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_categories(container.read(liveCategoriesProvider))
    , m_chosen(std::move(chosen))
    , m_onChange(std::move(onChange))
    , m_combo(new QComboBox(this))
{
    setObjectName(QStringLiteral("categoryPicker"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(
        makeLabel(QStringLiteral("Category (optional)"), TextSlot::LabelMedium, this));
    m_combo->setObjectName(QStringLiteral("categoryCombo"));
    m_combo->setAccessibleName(QStringLiteral("Category (optional)"));
    layout->addWidget(m_combo);
    // activated is sent for the user's choice only, not for setCurrentIndex, so rebuild cannot set
    // off this handler.
    connect(m_combo, &QComboBox::activated, this, [this](int index) {
        const QVariant value = m_combo->itemData(index);
        if (value.toString() == kNewCategoryMarker) {
            rebuild(); // the marker is never the shown value
            // The task is not awaited: it starts at once and carries on after the handler returns.
            createCategory();
            return;
        }
        // The null value belongs to the "none" entry and becomes nullopt.
        m_chosen = value.isNull() ? std::nullopt : std::optional<QString>(value.toString());
        if (m_onChange)
            m_onChange(m_chosen);
    });
    connect(&m_categories, &LiveValueBase::changed, this, &CategoryPicker::rebuild);
    rebuild();
}

void CategoryPicker::setChosen(const std::optional<QString> &categoryUuid)
{
    m_chosen = categoryUuid;
    rebuild();
}

void CategoryPicker::rebuild()
{
    // Clearing and refilling move the current index several times; listeners on comboBox() should
    // not see those steps.
    const QSignalBlocker blocker(m_combo);
    m_combo->clear();
    m_combo->addItem(QStringLiteral("\u2014 none \u2014"), QVariant());
    // Index 0 is "none". It is shown while the chosen category is not in the list, for example
    // during loading, but m_chosen is kept, so a later rebuild can still select it. With A, B and
    // C listed and B chosen, the count is 3 after B is added, so shown is 2.
    int shown = 0;
    if (m_categories.state() == LiveValueBase::State::Value && m_categories.value()) {
        for (const ItemCategory &category : *m_categories.value()) {
            m_combo->addItem(category.name, category.uuid);
            if (m_chosen && category.uuid == *m_chosen)
                shown = m_combo->count() - 1;
        }
    }
    m_combo->addItem(QStringLiteral("+ New category\u2026"), kNewCategoryMarker);
    m_combo->setCurrentIndex(shown);
}

QCoro::Task<> CategoryPicker::createCategory()
{
    // Turns null when the widget is destroyed, so it is tested after each co_await before a member
    // is touched.
    QPointer<CategoryPicker> self(this);
    const featureUi::TextPrompt prompt{QStringLiteral("New category"),
                                       QStringLiteral("Category name"), QString(),
                                       QStringLiteral("Create"), false};
    const auto name = co_await featureUi::textPrompt(this, prompt, itemNamePromptNames());
    if (!self || !name || name->trimmed().isEmpty())
        co_return;
    try {
        const ItemCategory created =
            co_await m_container.read(categoryRepositoryProvider).addCategory(*name);
        if (!self)
            co_return;
        // Set before rebuild, so that the new category is selected as soon as the live list
        // contains it, now or at its next change.
        m_chosen = created.uuid;
        rebuild();
        if (m_onChange)
            m_onChange(m_chosen);
    } catch (const DuplicateCategoryNameException &error) {
        if (!self)
            co_return;
        // The name is taken already, so the existing category is chosen instead. The match uses
        // sameUserListName rather than plain equality, as the two spellings may differ. The error
        // is shown only when the list is not loaded or has no match.
        std::optional<QString> existing;
        if (m_categories.value()) {
            for (const ItemCategory &category : *m_categories.value()) {
                if (sameUserListName(category.name, *name)) {
                    existing = category.uuid;
                    break;
                }
            }
        }
        if (existing) {
            m_chosen = existing;
            rebuild();
            if (m_onChange)
                m_onChange(m_chosen);
        } else {
            showSnack(this, error.message());
        }
    } catch (const std::exception &error) {
        // With the widget gone there is nowhere to show the failure, so it is dropped.
        if (self)
            showSnack(this, QStringLiteral("Could not add category: ") + failureMessage(error));
    }
}

} // namespace tarsin
