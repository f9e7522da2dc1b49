/*
 * Shows one item's stock header, optional batch and serial sections, stock per location and a
 * table of movements that follows live data. The constructor builds every widget once; after that
 * only rebuild runs, each time the movements watch changes, and it switches between three stacked
 * pages for loading, message and table. The item is copied at construction, and that copy feeds
 * both the filtering of movements and the adjustment dialog. The free functions at the end wrap
 * the widget in a dialog and await its closing.
 */
#include "items/ui/stock_history_dialog.h"

#include "items/item_providers.h"
#include "items/stock_history.h"
#include "items/ui/item_batches_card.h"
#include "items/ui/location_widgets.h"
#include "items/ui/serials_screen.h"
#include "items/ui/stock_adjustment_dialog.h"
#include "shared/money_format.h"
#include "shared/providers/provider_container.h"
#include "shared/ui/app_dialog.h"
#include "shared/ui/app_icons.h"
#include "shared/ui/app_theme.h"
#include "shared/ui/async_views.h"
#include "shared/ui/data_table_view.h"
#include "shared/ui/provider_watch.h"
#include "shared/ui/ui_helpers.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace tarsin {

namespace {

// The movement's line, read for each painted cell: only the rows in sight are ever formatted.
TableColumnSpec<StockMovement> movementColumn(const QString &label, const QString &unit,
                                              QString StockMovementLine::*part)
{
    // The pointer to member picks which field of the formatted line a column shows, so one helper
    // serves all three columns. The unit is captured by value because the callback outlives this
    // call.
    TableColumnSpec<StockMovement> column;
    column.label = label;
    column.cell = [unit, part](const StockMovement &m) { return stockMovementLine(m, unit).*part; };
    return column;
}

} // namespace

StockHistoryDialog::StockHistoryDialog(ProviderContainer &container, const Item &item,
                                       AppDialog *dialog, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_item(item)
    , m_movements(new ProviderWatch<std::vector<StockMovement>>(
          container, itemMovementsProvider(item.uuid), this))
    , m_pages(new QStackedLayout)
    , m_message(
          makeMutedLabel(QString(), TextSlot::BodyMedium, this, QStringLiteral("movementsMessage")))
    , m_table(new DataTableView(this))
{
    setObjectName(QStringLiteral("stockHistoryDialog"));
    setFixedHeight(420);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(
        makeLabel(item.name, TextSlot::TitleMedium, this, QStringLiteral("itemName")));
    layout->addWidget(makeMutedLabel(QStringLiteral("Current stock: ") +
                                         formatQuantity(item.currentStockMilli) + QLatin1Char(' ') +
                                         item.unit,
                                     TextSlot::BodyMedium, this, QStringLiteral("currentStock")));
    if (item.trackBatches)
        layout->addWidget(new ItemBatchesCard(container, item, this));
    if (item.trackSerials)
        layout->addWidget(new SerialsScreen(container, item.id, this));
    // Added for every item, whereas the two sections above depend on the item's tracking flags.
    layout->addWidget(new LocationStockPanel(container, item, this));

    // The order in which pages are added fixes their indexes, which rebuild uses as plain numbers:
    // 0 is loading, 1 the message and 2 the table. A page inserted between them would shift those
    // numbers.
    auto *loading = new QWidget(this);
    auto *loadingLayout = new QVBoxLayout(loading);
    auto *ring = new QProgressBar(loading);
    // A range of 0 to 0 makes Qt show a busy indicator instead of a percentage.
    ring->setRange(0, 0);
    ring->setObjectName(QStringLiteral("movementsLoading"));
    loadingLayout->addWidget(ring, 0, Qt::AlignCenter);
    m_pages->addWidget(loading);
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setWordWrap(true);
    m_pages->addWidget(m_message);
    m_table->setObjectName(QStringLiteral("movementsList"));
    const AppTheme &theme = appThemeOf(palette());
    DataTableConfig<StockMovement> table;
    TableColumnSpec<StockMovement> kind =
        movementColumn(QStringLiteral("Movement"), item.unit, &StockMovementLine::kind);
    kind.weight = 500;
    TableColumnSpec<StockMovement> detail =
        movementColumn(QStringLiteral("Details"), item.unit, &StockMovementLine::subtitle);
    detail.flex = 2;
    detail.colour = [muted = theme.scheme.onSurfaceVariant](const StockMovement &) {
        return std::optional<QColor>(muted);
    };
    TableColumnSpec<StockMovement> quantity =
        movementColumn(QStringLiteral("Quantity"), item.unit, &StockMovementLine::quantity);
    quantity.numeric = true;
    quantity.figures = true;
    quantity.weight = 600;
    quantity.width = 120;
    // The unit and both colours are copied into the callback, which the table keeps after the
    // constructor has returned. The sign is not worked out here: isIncrease on the formatted line
    // decides, and whatever is not an increase gets the error colour.
    quantity.colour = [unit = item.unit, up = appStatusColorsOf(palette()).success,
                       down = theme.scheme.error](const StockMovement &m) {
        return std::optional<QColor>(stockMovementLine(m, unit).isIncrease ? up : down);
    };
    table.columns = {kind, detail, quantity};
    table.maxActions = 0;
    m_table->configure(std::move(table));
    m_pages->addWidget(m_table);
    layout->addLayout(m_pages, 1);

    // Without a dialog there is no button row, and the content works on its own.
    if (dialog) {
        QPushButton *close = dialog->addAction(QStringLiteral("Close"), ButtonVariant::Plain,
                                               QStringLiteral("close"));
        connect(close, &QPushButton::clicked, dialog, &QDialog::reject);
        QPushButton *adjust = dialog->addAction(QStringLiteral("Adjust stock"),
                                                ButtonVariant::Filled, QStringLiteral("adjust"));
        adjust->setIcon(appIcon(QStringLiteral("tune"), appThemeOf(palette()).scheme.onPrimary));
        // The returned task is not awaited here; QCoro starts it at once and it runs on while the
        // adjustment dialog is open.
        connect(adjust, &QPushButton::clicked, this, [this] { adjustStock(); });
    }
    connect(m_movements, &ProviderWatchBase::changed, this, [this] { rebuild(); });
    // The watch may already hold a value or an error that no later signal would announce, so the
    // first page is chosen by hand.
    rebuild();
}

void StockHistoryDialog::rebuild()
{
    // The error is tested first, so it wins over any value; a missing value without an error then
    // counts as loading.
    if (m_movements->hasError()) {
        m_message->setText(QStringLiteral("Error: ") + m_movements->errorText());
        m_pages->setCurrentIndex(1);
        return;
    }
    const std::vector<StockMovement> *live = m_movements->value();
    if (!live) {
        m_pages->setCurrentIndex(0);
        return;
    }
    // Emptiness is judged on the list derived for this item, not on the raw one, so the message
    // also appears when movements exist but none is left to show.
    const std::vector<StockMovement> shown = stockHistoryMovements(*live, m_item);
    const std::vector<StockMovement> *movements = &shown;
    if (movements->empty()) {
        m_message->setText(QStringLiteral("No stock movements yet."));
        m_pages->setCurrentIndex(1);
        return;
    }
    m_table->setRows(*movements);
    m_pages->setCurrentIndex(2);
}

// The saved-or-not result is dropped, because new movements arrive through the watch and its
// changed signal.
QCoro::Task<> StockHistoryDialog::adjustStock()
{
    co_await showStockAdjustmentDialog(this, m_container, m_item);
}

AppDialog *makeStockHistoryDialog(ProviderContainer &container, const Item &item, QWidget *window)
{
    auto *dialog = new AppDialog(QStringLiteral("Stock history"), window, 620);
    dialog->setObjectName(QStringLiteral("stockHistory"));
    dialog->setContent(new StockHistoryDialog(container, item, dialog, dialog));
    return dialog;
}

QCoro::Task<> showStockHistoryDialog(QWidget *parent, ProviderContainer &container, Item item)
{
    // The builder captures item by reference. That holds because item is a by-value parameter,
    // kept in the coroutine frame until the awaited dialog is done.
    DialogBuilder build = [&container, &item](QWidget *window) {
        return makeStockHistoryDialog(container, item, window);
    };
    co_await showResponsiveDialog(parent, std::move(build));
}

} // namespace tarsin
