#include "invoicing/editor_record_loader.h"

#include "invoicing/documents_dao.h"
#include "invoicing/invoices_dao.h"
#include "items/item_batches_dao.h"
#include "items/item_serials_dao.h"
#include "items/items_dao.h"
#include "parties/parties_dao.h"

#include <QHash>

namespace tarsin {

namespace {

template <class Line> InvoiceEditorState::LoadedLine loadedLineOf(const Line &line)
{
    InvoiceEditorState::LoadedLine loaded;
    loaded.itemId = line.itemId;
    loaded.description = line.description;
    loaded.hsnCode = line.hsnCode;
    loaded.unit = line.unit;
    loaded.quantityMilli = line.quantityMilli;
    loaded.ratePaise = line.ratePaise;
    loaded.discountPaise = line.discountPaise;
    loaded.taxRateBps = line.taxRateBps;
    loaded.cessRateBps = line.cessRateBps;
    loaded.priceIsInclusive = line.priceIsInclusive;
    return loaded;
}

template <class Charge> InvoiceEditorState::LoadedCharge loadedChargeOf(const Charge &charge)
{
    return {charge.label, charge.amountPaise, charge.taxRateBps, charge.sacCode};
}

std::optional<Party> partyOf(Connection &connection, std::optional<std::int64_t> partyId)
{
    if (!partyId)
        return std::nullopt;
    return PartiesDao(connection).getPartyById(*partyId);
}

} // namespace

std::optional<InvoiceEditorState::LoadedRecord> loadPurchaseRecord(Connection &connection,
                                                                   std::int64_t purchaseId)
{
    const std::optional<InvoiceWithLines> bill =
        InvoicesDao(connection).getInvoiceWithLines(purchaseId);
    if (!bill || bill->invoice.invoiceType != QLatin1String("purchase"))
        return std::nullopt;
    InvoiceEditorState::LoadedRecord record;
    record.party = partyOf(connection, bill->invoice.partyId);
    record.date = bill->invoice.invoiceDate;
    record.billDate = bill->invoice.supplierBillDate;
    record.supplierBillNumber = bill->invoice.supplierBillNumber.value_or(QString());

    QHash<std::int64_t, Item> items;
    for (Item &item : ItemsDao(connection).getActiveItems())
        items.insert(item.id, std::move(item));
    ItemBatchesDao batches(connection);
    ItemSerialsDao serials(connection);
    for (const InvoiceLine &line : bill->lines) {
        InvoiceEditorState::LoadedLine loaded = loadedLineOf(line);
        const auto item = line.itemId ? items.constFind(*line.itemId) : items.constEnd();
        if (item != items.constEnd()) {
            loaded.item = *item;
            if (item->trackBatches && line.batchUuid) {
                if (const auto batch = batches.getBatchByUuid(*line.batchUuid)) {
                    loaded.batchNumber = batch->batchNo;
                    loaded.batchExpiry = batch->expDateUtcMillis;
                }
            }
            if (item->trackSerials) {
                QStringList numbers;
                for (const ItemSerial &serial : serials.serialsOfItem(item->id)) {
                    if (serial.sourcePurchaseUuid == bill->invoice.uuid)
                        numbers.append(serial.serialNo);
                }
                loaded.serialNumbers = numbers.join(QLatin1Char('\n'));
            }
        }
        record.lines.push_back(std::move(loaded));
    }
    for (const InvoiceCharge &charge : bill->charges)
        record.charges.push_back(loadedChargeOf(charge));
    return record;
}

std::optional<InvoiceEditorState::LoadedRecord> loadPreSaleRecord(Connection &connection,
                                                                  std::int64_t documentId)
{
    const std::optional<DocumentWithLines> document =
        DocumentsDao(connection).getDocumentWithLines(documentId);
    if (!document)
        return std::nullopt;
    InvoiceEditorState::LoadedRecord record;
    const Document &header = document->document;
    record.party = partyOf(connection, header.partyId);
    record.date = header.docDate;
    record.validUntil = header.validUntilDate;
    record.vehicleNumber = header.vehicleNumber.value_or(QString());
    record.transportNote = header.transportNote.value_or(QString());
    record.deliveryBy = header.dueDate;
    record.advancePaise = header.advancePaise;
    for (const DocumentLine &line : document->lines)
        record.lines.push_back(loadedLineOf(line));
    for (const DocumentCharge &charge : document->charges)
        record.charges.push_back(loadedChargeOf(charge));
    return record;
}

} // namespace tarsin
