#pragma once

#include "database/tables/item_tables.h"
#include "shared/ui/provider_watch.h"

#include <QWidget>

#include <functional>
#include <optional>

class QComboBox;
class QVBoxLayout;

namespace tarsin {

// The batch of a stock adjustment: a "Batch" dropdown of every live batch of the item
// ("number  ·  quantity on hand"), preselecting the first while none is chosen, or a
// read-only "No batches yet". Shows nothing while loading or after an error.
class StockBatchField final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StockBatchField)

public:
    using Callback = std::function<void(const QString &batchUuid)>;

    StockBatchField(ProviderContainer &container, std::int64_t itemId,
                    std::optional<QString> chosen, Callback onChange, Callback onDefault,
                    QWidget *parent = nullptr);

    void setChosen(const std::optional<QString> &batchUuid);

private:
    void rebuild();

    LiveValue<std::vector<ItemBatch>> &m_batches;
    std::optional<QString> m_chosen;
    Callback m_onChange;
    Callback m_onDefault;
    QVBoxLayout *m_layout;
    QComboBox *m_combo = nullptr;
};

} // namespace tarsin
