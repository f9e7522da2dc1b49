/*
 * Turns a live list of batches into a dropdown and reports to its owner through two callbacks.
 * Every change of the list and every setChosen runs rebuild, which clears the layout and creates
 * the widgets afresh. Only m_batches and m_chosen carry state from one rebuild to the next, so a
 * pick has to be written to m_chosen to survive.
 */
#include "items/ui/stock_batch_field.h"

#include "items/item_providers.h"
#include "items/ui/items_ui_pieces.h"
#include "shared/money_format.h"
#include "shared/providers/provider_container.h"
#include "shared/ui/form_field.h"
#include "shared/ui/ui_helpers.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace tarsin {

StockBatchField::StockBatchField(ProviderContainer &container, std::int64_t itemId,
                                 std::optional<QString> chosen, Callback onChange,
                                 Callback onDefault, QWidget *parent)
    : QWidget(parent)
    , m_batches(container.read(itemBatchesProvider(itemId)))
    , m_chosen(std::move(chosen))
    , m_onChange(std::move(onChange))
    , m_onDefault(std::move(onDefault))
    , m_layout(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("stockBatchField"));
    m_layout->setContentsMargins(0, 0, 0, 0);
    connect(&m_batches, &LiveValueBase::changed, this, &StockBatchField::rebuild);
    rebuild();
}

void StockBatchField::setChosen(const std::optional<QString> &batchUuid)
{
    m_chosen = batchUuid;
    rebuild();
}

void StockBatchField::rebuild()
{
    m_combo = nullptr;
    clearLayout(m_layout);
    if (m_batches.state() != LiveValueBase::State::Value || !m_batches.value())
        return;
    const std::vector<ItemBatch> &batches = *m_batches.value();
    if (batches.empty()) {
        auto *none = new QLineEdit(QStringLiteral("No batches yet"), this);
        none->setObjectName(QStringLiteral("batchNone"));
        none->setReadOnly(true);
        m_layout->addWidget(makeFormField(QStringLiteral("Batch"), none, this));
        return;
    }
    // Runs on every rebuild that finds batches, even with m_chosen set, so the callback has to
    // cope with repeated calls and decide for itself whether the first batch matters.
    if (m_onDefault)
        m_onDefault(batches.front().uuid);
    m_combo = new QComboBox(this);
    m_combo->setObjectName(QStringLiteral("batchCombo"));
    m_combo->setAccessibleName(QStringLiteral("Batch"));
    for (const ItemBatch &batch : batches) {
        m_combo->addItem(batch.batchNo + QStringLiteral("  \u00b7  ") +
                             formatQuantity(batch.qtyMilli) + QStringLiteral(" on hand"),
                         batch.uuid);
    }
    // findData gives -1 for a uuid that is not in the list, and row 0 is then shown, just as when
    // nothing is chosen.
    const int chosenIndex = m_chosen ? m_combo->findData(*m_chosen) : -1;
    m_combo->setCurrentIndex(chosenIndex >= 0 ? chosenIndex : 0);
    // activated fires for the user's picks only, so the setCurrentIndex above never reaches
    // onChange.
    connect(m_combo, &QComboBox::activated, this, [this](int index) {
        m_chosen = m_combo->itemData(index).toString();
        if (m_onChange)
            m_onChange(*m_chosen);
    });
    m_layout->addWidget(makeFormField(QStringLiteral("Batch"), m_combo, this));
}

} // namespace tarsin
