/*
 * Shows the catalogue as a filterable table and starts the dialogs that change it. The constructor
 * hands a setup of columns, row actions and a match test to the shared list, then watches
 * categories, expiry issues and item rows. Each watch refreshes its part of the filter state or
 * the search texts; the category and expiry refreshes also make the list test its rows again. Row
 * actions run as coroutines that take their item by value, since they outlive the call that
 * started them, and those that touch the screen after a wait first check that it still exists.
 */
#include "items/ui/items_screen.h"

#include "items/item_editor_state.h"
#include "items/item_image_store.h"
#include "items/item_providers.h"
#include "items/ui/custom_fields_screen.h"
#include "items/ui/item_editor.h"
#include "items/ui/manage_categories_dialog.h"
#include "items/ui/stock_adjustment_dialog.h"
#include "items/ui/stock_history_dialog.h"
#include "router/router_provider.h"
#include "shared/money_format.h"
#include "shared/providers/provider_container.h"
#include "shared/ui/app_icons.h"
#include "shared/ui/app_theme.h"
#include "shared/ui/dialog_helpers.h"
#include "shared/ui/list_screen.h"
#include "shared/ui/provider_watch.h"
#include "shared/ui/snack_bar.h"
#include "shared/user_facing_error.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QCoro/QCoroFuture>
#include <QPointer>
#include <QThreadPool>
#include <QVBoxLayout>

#include <array>
#include <memory>
#include <utility>

namespace tarsin {

namespace {

using ColumnItemsScreen = TableColumnSpec<Item>;

// Only the label and the cell text are required of a caller. An empty width or sort key is passed
// on as it is, and a numeric column gets the figures style as well.
ColumnItemsScreen columnItemsScreen(const char *label, std::optional<int> width,
                                    std::function<QString(const Item &)> cell,
                                    std::function<SortKey(const Item &)> key = {},
                                    bool numeric = false)
{
    ColumnItemsScreen c;
    c.label = QString::fromUtf8(label);
    c.width = width;
    c.cell = std::move(cell);
    c.sortKey = std::move(key);
    c.numeric = numeric;
    c.figures = numeric;
    return c;
}

// The name column keeps a pointer to the photo store, not a copy, so the store must outlive the
// table that uses these columns.
QList<ColumnItemsScreen> itemColumns(const QColor &muted, const QColor &warning,
                                     const ItemImageStore &photos)
{
    QList<ColumnItemsScreen> columns;
    // Sorting on the lower-cased name puts "bolt" and "Bolt" together, while the cell still shows
    // the name as typed.
    ColumnItemsScreen name = columnItemsScreen(
        "Name", std::nullopt, [](const Item &i) { return i.name; },
        [](const Item &i) { return SortKey(i.name.toLower()); });
    // An item without an image path never reaches the store, and a path the store finds no file
    // for gives the same empty string.
    name.thumbnail = [store = &photos](const Item &i) {
        return i.imagePath ? store->fileFor(i.uuid, i.imagePath).value_or(QString()) : QString();
    };
    columns.append(name);
    ColumnItemsScreen hsn = columnItemsScreen("HSN / SAC", 104, [](const Item &i) {
        return i.hsnCode && !i.hsnCode->isEmpty() ? *i.hsnCode : QStringLiteral("—");
    });
    // Set by hand because the column is not numeric: the code gets the figures style but is text
    // and has no sort key.
    hsn.figures = true;
    columns.append(hsn);
    columns.append(columnItemsScreen("Unit", 68, [](const Item &i) { return i.unit; }));
    // The key is the raw rate in basis points, so 500 (5%) sorts before 1800 (18%); as text, "18"
    // would come before "5".
    columns.append(columnItemsScreen(
        "GST", 76, [](const Item &i) { return formatBpsAsPercent(i.taxRateBps); },
        [](const Item &i) { return SortKey(i.taxRateBps); }, true));
    columns.append(columnItemsScreen(
        "Sale ₹", 104, [](const Item &i) { return formatMoney(i.salePricePaise); },
        [](const Item &i) { return SortKey(i.salePricePaise); }, true));
    columns.append(columnItemsScreen(
        "Purchase ₹", 104, [](const Item &i) { return formatMoney(i.purchasePricePaise); },
        [](const Item &i) { return SortKey(i.purchasePricePaise); }, true));
    // A service shows a dash here but still sorts by its stored stock number, so services fall
    // among the goods and are not grouped apart.
    ColumnItemsScreen stock = columnItemsScreen(
        "Stock", 92,
        [](const Item &i) {
            return i.isService ? QStringLiteral("—") : formatQuantity(i.currentStockMilli);
        },
        [](const Item &i) { return SortKey(i.currentStockMilli); }, true);
    stock.colour = [muted, warning](const Item &i) -> std::optional<QColor> {
        // Tested before the stock level, so a service is muted and never gets the warning colour,
        // whatever its stock number.
        if (i.isService)
            return muted;
        if (isLowOrOutOfStock(i))
            return warning;
        return std::nullopt;
    };
    columns.append(stock);
    ColumnItemsScreen kind = columnItemsScreen(
        "Type", 84,
        [](const Item &i) {
            // Ascending order puts goods (key 0) before services (key 1).
            return i.isService ? QStringLiteral("Service") : QStringLiteral("Goods");
        },
        [](const Item &i) { return SortKey(i.isService ? 1 : 0); });
    kind.tone = [](const Item &i) { return i.isService ? CellTone::Info : CellTone::Neutral; };
    columns.append(kind);
    return columns;
}

} // namespace

// The order matters: the list is configured before the refreshes call into it, and the signals are
// connected before the first refresh so that no later change is missed.
ItemsScreen::ItemsScreen(ProviderContainer &container, const QString &initialFilter,
                         QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_list(new ListScreen(this))
    , m_categories(
          new ProviderWatch<std::vector<ItemCategory>>(container, liveCategoriesProvider, this))
    , m_expiry(
          new ProviderWatch<QSet<std::int64_t>>(container, itemIdsWithExpiryIssuesProvider, this))
    , m_rows(new ProviderWatch<ListRows<Item>>(container, liveItemRowsProvider, this))
    , m_category(new QComboBox(this))
{
    setObjectName(QStringLiteral("itemsScreen"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_list);
    // "expiring" is the only starting filter recognised; other text leaves the default one in
    // place.
    if (initialFilter == QLatin1String("expiring"))
        m_filters.filter = ItemFilter::expiring;

    const ColorScheme &scheme = appThemeOf(palette()).scheme;
    ListScreenSetup<Item> setup;
    setup.title = QStringLiteral("Items");
    setup.searchHint = QStringLiteral("Search name or HSN…");
    setup.filters = itemFilterLabels();
    setup.buttons = {
        {QStringLiteral("Categories"), QStringLiteral("assignment"), false,
         QStringLiteral("manageCategories"),
         [this] { showManageCategoriesDialog(this, m_container); }},
        {QStringLiteral("Fields"), QStringLiteral("document"), false,
         QStringLiteral("customFields"), [this] { showCustomFieldsDialog(this, m_container); }},
        {QStringLiteral("Import"), QStringLiteral("openInNew"), false,
         QStringLiteral("importItems"),
         [this] { m_container.read(routerProvider).push(QStringLiteral("/import/items")); }},
        {QStringLiteral("New item  (Ctrl+N)"), QStringLiteral("plus"), true,
         QStringLiteral("newItem"), [this] { newItem(); }},
    };
    setup.table.columns = itemColumns(scheme.onSurfaceVariant, appStatusColorsOf(palette()).warning,
                                      m_container.read(itemImageStoreProvider));
    setup.table.onRowOpen = [this](const Item &item) { editItem(item); };
    const QColor ink = scheme.onSurface;
    // The five icons are made once and kept in the closure, because this runs for single items and
    // drawing them each time would be wasteful. The indexes below follow the order of this array.
    setup.table.rowActions =
        [this, icons = std::array<QIcon, 5>{
                   appIcon(QStringLiteral("tune"), ink), appIcon(QStringLiteral("repeat"), ink),
                   appIcon(QStringLiteral("print"), ink), appIcon(QStringLiteral("edit"), ink),
                   appIcon(QStringLiteral("delete"), ink)}](const Item &item) {
            QList<RowAction> actions;
            // Services carry no stock, so they get only Edit and Delete. Each action holds its own
            // copy of the item and does not depend on the row still being there when it is
            // clicked.
            if (!item.isService) {
                actions.append({icons[0], QStringLiteral("Adjust stock"),
                                [this, item] { adjustStock(item); }});
                actions.append({icons[1], QStringLiteral("Stock history"),
                                [this, item] { stockHistory(item); }});
                // The printer is looked up each time the actions are built, so one set after
                // construction is still picked up.
                if (m_labelPrinter && item.barcode && !item.barcode->isEmpty())
                    actions.append({icons[2], QStringLiteral("Print label"),
                                    [this, item] { printLabels(item); }});
            }
            actions.append({icons[3], QStringLiteral("Edit"), [this, item] { editItem(item); }});
            actions.append(
                {icons[4], QStringLiteral("Delete"), [this, item] { deleteItem(item); }, true});
            return actions;
        };
    // The longest case: goods with a barcode while a label printer is set have adjust, history,
    // print, edit and delete.
    setup.table.maxActions = 5;
    setup.table.initialSortColumn = 0;
    // Returns a test that owns copies of the filters and a share of the search texts. It can
    // therefore run on another thread while the screen changes its own, and a newer set of texts
    // does not free the one in use.
    setup.matchesNow = [this]() -> ListScreenSetup<Item>::Matches {
        return [filters = m_filters, texts = m_searchTexts](const Item &item, int filter,
                                                            const QString &query) {
            // The chip comes from the list as an argument and replaces the copied one; the
            // category, live categories and expiry set come from the copy.
            ItemListFilters chosen = filters;
            chosen.filter = ItemFilter(filter);
            return itemMatchesFilters(item, query, chosen, texts.get());
        };
    };
    // A chosen category that is no longer live does not count as narrowing, which agrees with the
    // dropdown falling back to "All categories".
    setup.ownFiltersNarrow = [this] {
        return m_filters.categoryUuid && m_filters.liveCategories.contains(*m_filters.categoryUuid);
    };
    setup.empty = {QStringLiteral("No items match your search or filter."),
                   QStringLiteral("inventory"),
                   QStringLiteral("Add your first item"),
                   QStringLiteral("Build your catalogue so billing is just a few keystrokes."),
                   QStringLiteral("New item"),
                   [this] { newItem(); }};
    setup.onNew = [this] { newItem(); };
    // A catalogue of tens of thousands of items tests and sorts them away from the UI thread.
    setup.testAwayAbove = 10'000;
    m_list->configure(container, liveItemRowsProvider, std::move(setup));

    m_category->setObjectName(QStringLiteral("itemCategoryFilter"));
    m_category->setAccessibleName(QStringLiteral("Category"));
    m_category->setMinimumWidth(160);
    m_category->setMaximumWidth(220);
    // Qt emits this signal only for the user's own choice, so refilling the dropdown in
    // refreshCategories() does not come back here. "All categories" carries an invalid QVariant,
    // which clears the chosen category.
    connect(m_category, &QComboBox::activated, this, [this](int index) {
        const QVariant chosen = m_category->itemData(index);
        m_filters.categoryUuid =
            chosen.isValid() ? std::optional(chosen.toString()) : std::optional<QString>();
        m_list->refilter();
    });
    m_list->addFilterWidget(m_category);
    connect(m_categories, &ProviderWatchBase::changed, this, [this] { refreshCategories(); });
    connect(m_expiry, &ProviderWatchBase::changed, this, [this] { refreshExpirySet(); });
    connect(m_rows, &ProviderWatchBase::changed, this, [this] { refreshSearchTexts(); });
    // The watches may already hold values, for which no change signal would follow, so each
    // refresh runs once by hand.
    refreshSearchTexts();
    refreshCategories();
    refreshExpirySet();
    // Comes after configure(), which gives the list its chips, and after the expiry refresh, which
    // decides whether the expiring chip shows.
    m_list->setFilter(int(m_filters.filter));
}

// Rebuilds both the dropdown and the set of live category ids from the watched value. A null
// value, when none is available, is treated as no categories and hides the dropdown.
void ItemsScreen::refreshCategories()
{
    const std::vector<ItemCategory> *categories = m_categories->value();
    m_filters.liveCategories.clear();
    // Clearing and refilling moves the current index; the blocker keeps those steps from reaching
    // listeners.
    const QSignalBlocker blocker(m_category);
    m_category->clear();
    m_category->addItem(QStringLiteral("All categories"), QVariant());
    if (categories) {
        for (const ItemCategory &category : *categories) {
            m_filters.liveCategories.insert(category.uuid);
            m_category->addItem(category.name, category.uuid);
        }
    }
    // findData() gives -1 for a category that has gone, and the next line turns that into entry 0,
    // "All categories". The chosen id itself is kept, so the category is selected again if it
    // comes back.
    const int shown = m_filters.categoryUuid ? m_category->findData(*m_filters.categoryUuid) : 0;
    m_category->setCurrentIndex(shown < 0 ? 0 : shown);
    m_category->setVisible(categories && !categories->empty());
    m_list->refilter();
}

// Without a value the set is empty rather than stale. The expiring chip shows only while at least
// one item has an expiry issue.
void ItemsScreen::refreshExpirySet()
{
    const QSet<std::int64_t> *set = m_expiry->value();
    m_filters.expirySet = set ? *set : QSet<std::int64_t>();
    m_list->setFilterChipVisible(int(ItemFilter::expiring), !m_filters.expirySet.isEmpty());
    m_list->refilter();
}

// Makes the search texts on a pool thread and swaps them in on the UI thread. Until then, or when
// there are no rows, the previous texts stay in use.
void ItemsScreen::refreshSearchTexts()
{
    const ListRows<Item> *rows = m_rows->value();
    if (!rows || !*rows)
        return;
    // Lower-casing every name costs milliseconds on a big catalogue: away from the window.
    QThreadPool::globalInstance()->start([self = QPointer<ItemsScreen>(this), items = *rows] {
        auto texts = std::make_shared<const ItemSearchTexts>(items);
        // The application object lives on the main thread, so the queued call runs there. Only
        // there is the screen pointer tested and used, as the screen may be destroyed while the
        // worker runs.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, texts = std::move(texts)]() mutable {
                if (!self)
                    return;
                // The old texts hold their items: freed away from the window too.
                auto old = std::exchange(self->m_searchTexts, std::move(texts));
                QThreadPool::globalInstance()->start(
                    [old = std::move(old)]() mutable { old.reset(); });
            },
            Qt::QueuedConnection);
    });
}

QCoro::Task<> ItemsScreen::newItem()
{
    // Nothing of the screen is touched after the wait, so no check that it still exists is needed.
    co_await showQuickAddItemDialog(this, m_container);
}

QCoro::Task<> ItemsScreen::editItem(Item item)
{
    co_await showItemEditorDialog(this, m_container, std::move(item));
}

// Counts the item's uses first, words the question by that count, and hides the item once the user
// agrees. Each wait may outlast the screen, so the guarded pointer is checked before the screen is
// used again.
QCoro::Task<> ItemsScreen::deleteItem(Item item)
{
    QPointer<ItemsScreen> self(this);
    ItemRepository &items = m_container.read(itemRepositoryProvider);
    const auto usage = co_await featureUi::outcomeOf(items.usageCount(item.id));
    if (!self)
        co_return;
    if (usage.error) {
        showSnack(this, QStringLiteral("Could not delete: ") + failureMessage(usage.error));
        co_return;
    }
    // The value is read only once an error has been ruled out above.
    const std::int64_t n = *usage.value;
    featureUi::ConfirmPrompt prompt;
    // An unused item gets a plain delete question. With n = 1 the other text reads "used on 1
    // invoice", with n = 3 "used on 3 invoices", and its confirm button offers hiding instead.
    if (n == 0) {
        prompt = {QStringLiteral("Delete \u201c") + item.name + QStringLiteral("\u201d?"),
                  QStringLiteral("It will be removed from your catalogue."), QStringLiteral("Keep"),
                  QStringLiteral("Delete")};
    } else {
        prompt = {QStringLiteral("Can\u2019t delete \u201c") + item.name + QStringLiteral("\u201d"),
                  QStringLiteral("It\u2019s used on ") + QString::number(n) +
                      (n == 1 ? QStringLiteral(" invoice") : QStringLiteral(" invoices")) +
                      QStringLiteral(", so deleting it would break those records. You can hide "
                                     "it from the catalogue instead \u2014 past invoices keep "
                                     "their line as-is."),
                  QStringLiteral("OK"), QStringLiteral("Hide from catalogue")};
    }
    const bool yes = co_await featureUi::confirmPrompt(this, prompt);
    if (!self || !yes)
        co_return;
    // Both questions lead to this same call; the use count changes only what the user is told.
    const auto hidden = co_await featureUi::outcomeOf(items.hideItem(item.id));
    if (self && hidden.error)
        showSnack(this, QStringLiteral("Could not delete: ") + failureMessage(hidden.error));
}

QCoro::Task<> ItemsScreen::adjustStock(Item item)
{
    QPointer<ItemsScreen> self(this);
    // Copied before the item is moved into the dialog, because the message afterwards still needs
    // it.
    const QString name = item.name;
    const bool saved = co_await showStockAdjustmentDialog(this, m_container, std::move(item));
    // A cancelled dialog shows no message.
    if (self && saved)
        showSnack(this,
                  QStringLiteral("Stock adjusted for \u201c") + name + QStringLiteral("\u201d."));
}

QCoro::Task<> ItemsScreen::stockHistory(Item item)
{
    co_await showStockHistoryDialog(this, m_container, std::move(item));
}

// Checks the barcode itself, although the row action is offered only for items that have one,
// because this method is public. Without a printer it ends quietly.
QCoro::Task<> ItemsScreen::printLabels(Item item)
{
    if (!item.barcode || item.barcode->isEmpty()) {
        showSnack(this, QStringLiteral("Add a barcode first"));
        co_return;
    }
    if (m_labelPrinter)
        co_await m_labelPrinter(this, std::move(item));
}

// An empty function takes the "Print label" action away from actions built afterwards.
void ItemsScreen::setLabelPrinter(LabelPrinter printer)
{
    m_labelPrinter = std::move(printer);
}

} // namespace tarsin
