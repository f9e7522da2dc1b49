/*
 * Writes the lines and charges of one bill and carries the effects of its lines into stock,
 * batches and serial numbers. Rows are stamped with the bill's id and uuid, and the traits row
 * decides the stock direction, the movement type and what happens to serials. For a line with an
 * item, the batch is settled first, then the row is inserted, then stock moves and serials change.
 * Nothing here opens a transaction, so undoing earlier lines when a later one throws is up to the
 * caller.
 */
#include "invoicing/invoice_line_effects.h"

#include "database/change_set_writer.h"
#include "database/connection.h"
#include "invoicing/invoice_errors.h"
#include "items/item_batches_dao.h"
#include "items/item_serials_dao.h"
#include "items/items_dao.h"
#include "items/stock_ledger.h"

namespace tarsin {

// The connection and the traits row are kept by reference and must outlive this object.
InvoiceLineEffects::InvoiceLineEffects(Connection &connection, const InvoiceKindTraits &traits,
                                       std::int64_t invoiceId, QString invoiceUuid)
    : m_connection(connection)
    , m_traits(traits)
    , m_invoiceId(invoiceId)
    , m_invoiceUuid(std::move(invoiceUuid))
{
}

void InvoiceLineEffects::writeLine(const InvoiceLinesCompanion &line,
                                   const std::optional<LineBatchSelection> &batch,
                                   const std::optional<LineSerialSelection> &serials)
{
    InvoiceLinesCompanion row = line;
    row.invoiceId = m_invoiceId;
    row.invoiceUuid = std::optional<QString>(m_invoiceUuid);
    // An absent item id and a present but null one both mean a line without an item. Such a line
    // is stored with null item and batch links and touches neither stock nor serials.
    const bool hasItem = line.itemId.isPresent() && line.itemId.value().has_value();
    if (!hasItem) {
        row.itemUuid = std::optional<QString>();
        row.batchUuid = std::optional<QString>();
        insert(m_connection, row);
        return;
    }

    const std::int64_t itemId = *line.itemId.value();
    const std::optional<QString> itemUuid = ItemsDao(m_connection).itemUuidById(itemId);
    std::optional<QString> batchUuid;
    if (batch) {
        ItemBatchesDao batches(m_connection);
        // The check comes before the batch is resolved and the row inserted, so a refused line
        // leaves no row of its own.
        refuseUnknownBatch(batches, itemId, *batch);
        const auto resolved = batches.resolveLineBatch(itemId, itemUuid, batch->batchUuid,
                                                       batch->batchNumber, batch->expiryUtcMillis);
        if (resolved)
            batchUuid = resolved->uuid;
    }
    row.itemUuid = itemUuid;
    row.batchUuid = batchUuid;
    insert(m_connection, row);

    // For a sale line of 3000 with no base quantity, qty is 3000 and the stock sign of -1 makes
    // the change -3000. A new line requires a live item, unlike moveSavedLineStock.
    const std::int64_t qty = lineStockQuantityMilli(
        line.baseQuantityMilli.isPresent() ? line.baseQuantityMilli.value() : 0,
        line.quantityMilli.isPresent() ? line.quantityMilli.value() : 0);
    if (qty != 0)
        moveStock(itemId, m_traits.stockSign * qty, batchUuid, true);
    if (serials && !serials->isEmpty())
        applySerials(itemId, itemUuid, *serials);
}

// An empty uuid counts as none, so the trimmed number is then looked up; a blank number passes
// because it names no batch. A non-empty uuid passes without a lookup here.
void InvoiceLineEffects::refuseUnknownBatch(ItemBatchesDao &batches, std::int64_t itemId,
                                            const LineBatchSelection &batch)
{
    // Only a purchase bill brings a batch in; any other bill naming a number the item does not
    // have would make that batch up and move stock it never held.
    if (m_traits.kind == InvoiceKind::Purchase || (batch.batchUuid && !batch.batchUuid->isEmpty()))
        return;
    const QString number = batch.batchNumber.value_or(QString()).trimmed();
    if (number.isEmpty() || batches.findBatchByNumber(itemId, number))
        return;
    const auto item = ItemsDao(m_connection).getByIdAnyState(itemId);
    throw BatchStockException(QStringLiteral("Batch \"") + number + QStringLiteral("\" of \"") +
                              (item ? item->name : QStringLiteral("this item")) +
                              QStringLiteral("\" does not exist — only a purchase bill can bring "
                                             "in a new batch."));
}

void InvoiceLineEffects::writeCharge(const InvoiceChargesCompanion &charge)
{
    InvoiceChargesCompanion row = charge;
    row.invoiceId = m_invoiceId;
    row.invoiceUuid = std::optional<QString>(m_invoiceUuid);
    insert(m_connection, row);
}

// Undoing a sale line of 3000 means passing +1, which gives a change of +3000, still with the
// movement type "sale". Lines without an item or with a zero quantity are skipped.
void InvoiceLineEffects::moveSavedLineStock(const InvoiceLine &line, int sign)
{
    const std::int64_t qty = lineStockQuantityMilli(line.baseQuantityMilli, line.quantityMilli);
    if (!line.itemId || qty == 0)
        return;
    moveStock(*line.itemId, sign * qty, line.batchUuid, false);
}

void InvoiceLineEffects::moveStock(std::int64_t itemId, std::int64_t deltaMilli,
                                   const std::optional<QString> &batchUuid, bool requireLiveItem)
{
    StockChange change;
    change.item = StockItemRef::byId(itemId);
    change.deltaMilli = deltaMilli;
    change.movementType = m_traits.movementType.toString();
    change.requireLiveItem = requireLiveItem;
    change.details.batchUuid = batchUuid;
    change.details.sourceInvoiceUuid = m_invoiceUuid;
    StockLedger(m_connection).apply(change);
}

// Capture reads the typed numbers and trims them, while the other effects read the picked uuids,
// so a selection must fill the list that its bill kind uses.
void InvoiceLineEffects::applySerials(std::int64_t itemId, const std::optional<QString> &itemUuid,
                                      const LineSerialSelection &serials)
{
    ItemSerialsDao dao(m_connection);
    switch (m_traits.serialEffect) {
    case SerialEffect::Capture:
        for (const QString &number : serials.serialNumbers)
            dao.insertSerial(itemId, itemUuid, number.trimmed(), m_invoiceUuid);
        return;
    case SerialEffect::MarkSold:
        for (const QString &uuid : serials.pickedUuids)
            dao.markSerialSold(uuid, m_invoiceUuid);
        return;
    case SerialEffect::ReturnToStock:
        for (const QString &uuid : serials.pickedUuids)
            dao.returnSerialToStock(uuid);
        return;
    case SerialEffect::MarkReturned:
        for (const QString &uuid : serials.pickedUuids)
            dao.markSerialReturned(uuid);
        return;
    }
}

} // namespace tarsin
