#pragma once

#include "database/tables/item_tables.h"
#include "items/items_list.h"

#include <QCoro/QCoroTask>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QComboBox;

namespace tarsin {

class ListScreen;
class ProviderContainer;
template <class T> class ProviderWatch;

// "/items": every live item in a sortable table, searched by name or HSN, narrowed by a chip
// and a category, with each row's stock, label, edit and delete actions.
class ItemsScreen final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ItemsScreen)

public:
    ItemsScreen(ProviderContainer &container, const QString &initialFilter = {},
                QWidget *parent = nullptr);

    ListScreen *list() const { return m_list; }
    const ItemListFilters &filters() const { return m_filters; }

    QCoro::Task<> newItem();
    QCoro::Task<> editItem(Item item);
    QCoro::Task<> deleteItem(Item item);
    QCoro::Task<> adjustStock(Item item);
    QCoro::Task<> stockHistory(Item item);
    QCoro::Task<> printLabels(Item item);

    // Label sheets are printed by a folder above this one; its page builder supplies them.
    using LabelPrinter = std::function<QCoro::Task<>(QWidget *screen, Item item)>;
    void setLabelPrinter(LabelPrinter printer);

private:
    void refreshCategories();
    void refreshExpirySet();
    void refreshSearchTexts();

    ProviderContainer &m_container;
    ListScreen *m_list;
    ItemListFilters m_filters;
    ProviderWatch<std::vector<ItemCategory>> *m_categories;
    ProviderWatch<QSet<std::int64_t>> *m_expiry;
    ProviderWatch<ListRows<Item>> *m_rows;
    std::shared_ptr<const ItemSearchTexts> m_searchTexts; // of the newest items, once made
    QComboBox *m_category;
    LabelPrinter m_labelPrinter;
};

} // namespace tarsin
