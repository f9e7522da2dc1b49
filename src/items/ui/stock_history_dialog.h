#pragma once

#include "database/tables/item_tables.h"

#include <QCoro/QCoroTask>
#include <QWidget>

class QLabel;
class QStackedLayout;

namespace tarsin {

class AppDialog;
class DataTableView;
class ProviderContainer;
template <class T> class ProviderWatch;

// One goods item's stock in one place: the header as the item stood when it opened, its
// batches, serials and stock per location where they apply, and its movements newest first
// (a table painted as it scrolls: the busiest item of a big shop has thousands).
// It only reads; "Adjust stock" opens the adjustment dialog on top.
class StockHistoryDialog final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StockHistoryDialog)

public:
    StockHistoryDialog(ProviderContainer &container, const Item &item, AppDialog *dialog,
                       QWidget *parent = nullptr);

    QCoro::Task<> adjustStock();

private:
    void rebuild();

    ProviderContainer &m_container;
    Item m_item;
    ProviderWatch<std::vector<StockMovement>> *m_movements;
    QStackedLayout *m_pages;
    QLabel *m_message;
    DataTableView *m_table;
};

AppDialog *makeStockHistoryDialog(ProviderContainer &container, const Item &item, QWidget *window);
QCoro::Task<> showStockHistoryDialog(QWidget *parent, ProviderContainer &container, Item item);

} // namespace tarsin
