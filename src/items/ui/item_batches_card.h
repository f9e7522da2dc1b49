#pragma once

#include "database/tables/item_tables.h"
#include "shared/ui/provider_watch.h"

#include <QWidget>

class QVBoxLayout;

namespace tarsin {

// The batches of an item in its stock history: one row per live batch in first-expiry-first
// order (number, expiry badge and date, MRP, quantity), or a hint while there is none.
// Shows nothing while loading or after an error.
class ItemBatchesCard final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ItemBatchesCard)

public:
    ItemBatchesCard(ProviderContainer &container, const Item &item, QWidget *parent = nullptr);

private:
    void rebuild();

    Item m_item;
    LiveValue<std::vector<ItemBatch>> &m_batches;
    QVBoxLayout *m_layout;
};

} // namespace tarsin
