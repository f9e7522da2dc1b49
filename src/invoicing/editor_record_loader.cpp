/*
 * Rebuilds the editor's record from a stored purchase bill or pre-sale document: the header fields
 * first, then the lines, then the charges. Both loaders copy lines and charges through the same
 * templates and then attach the item to each line. The purchase loader takes items from one list
 * of active items, the pre-sale loader looks them up by id. Purchases also get batch and serial
 * numbers back; the serials are divided among the lines beforehand and matched to them by
 * position.
 */
#include "invoicing/editor_record_loader.h"

#include "invoicing/documents_dao.h"
#include "invoicing/invoice_kind_traits.h"
#include "invoicing/invoices_dao.h"
#include "items/item_batches_dao.h"
#include "items/item_serials_dao.h"
#include "items/items_dao.h"
#include "parties/parties_dao.h"

#include <QHash>

#include <algorithm>
#include <tuple>

namespace tarsin {

namespace {

// Works for invoice and document lines alike because both use these field names. Only the item id
// is copied; the caller attaches the item itself.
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

// Filled by position, so this order has to follow the fields of LoadedCharge.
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

// Each line of a serial-tracked item gets only its own units back (in capture order, as many
// as it has whole units; the last line takes the rest), so that the bill saves again
// unchanged. Each line lists its numbers by status, then number.
QHash<std::int64_t, std::vector<QStringList>>
serialNumbersPerLine(Connection &connection, const QString &billUuid,
                     const std::vector<InvoiceLine> &lines, const QHash<std::int64_t, Item> &items)
{
    // Item id to the whole units of each of its lines, in bill order. The position in the vector
    // is the only link back to a line.
    QHash<std::int64_t, std::vector<std::int64_t>> unitsPerLine;
    for (const InvoiceLine &line : lines) {
        const auto item = line.itemId ? items.constFind(*line.itemId) : items.constEnd();
        if (item != items.constEnd() && item->trackSerials) {
            const std::int64_t qty =
                lineStockQuantityMilli(line.baseQuantityMilli, line.quantityMilli);
            // 2500 thousandths count as 2 units and a quantity below 0 as none, so the iterator
            // below never moves backwards.
            unitsPerLine[item->id].push_back(qty > 0 ? qty / 1000 : 0);
        }
    }
    QHash<std::int64_t, std::vector<QStringList>> texts;
    ItemSerialsDao serials(connection);
    for (auto entry = unitsPerLine.cbegin(); entry != unitsPerLine.cend(); ++entry) {
        const std::vector<ItemSerial> captured = serials.serialsOfPurchase(entry.key(), billUuid);
        std::vector<QStringList> &perLine = texts[entry.key()];
        auto next = captured.begin();
        for (std::size_t j = 0; j < entry.value().size(); ++j) {
            const bool last = j + 1 == entry.value().size();
            const auto left = static_cast<std::int64_t>(captured.end() - next);
            // With 5 captured units and two lines of 2, the first gets 2 and the last the other 3.
            // The minimum with what is left keeps the iterator within the list when fewer were
            // captured than billed.
            const auto end = last ? captured.end() : next + std::min(entry.value()[j], left);
            // Pointers are sorted instead of the captured list, whose order still decides what the
            // next line gets.
            std::vector<const ItemSerial *> own;
            for (; next != end; ++next)
                own.push_back(&*next);
            std::sort(own.begin(), own.end(), [](const ItemSerial *a, const ItemSerial *b) {
                return std::tie(a->status, a->serialNo, a->id) <
                       std::tie(b->status, b->serialNo, b->id);
            });
            QStringList numbers;
            for (const ItemSerial *serial : own)
                numbers.append(serial->serialNo);
            // Pushed even when empty, so that the positions still match the lines.
            perLine.push_back(numbers);
        }
    }
    return texts;
}

} // namespace

std::optional<InvoiceEditorState::LoadedRecord> loadPurchaseRecord(Connection &connection,
                                                                   std::int64_t purchaseId)
{
    const std::optional<InvoiceWithLines> bill =
        InvoicesDao(connection).getInvoiceWithLines(purchaseId);
    // The id alone does not prove a purchase, so an invoice of another type gives nothing as well.
    if (!bill || bill->invoice.invoiceType != QLatin1String("purchase"))
        return std::nullopt;
    InvoiceEditorState::LoadedRecord record;
    record.party = partyOf(connection, bill->invoice.partyId);
    record.date = bill->invoice.invoiceDate;
    record.billDate = bill->invoice.supplierBillDate;
    record.supplierBillNumber = bill->invoice.supplierBillNumber.value_or(QString());

    // Loaded once for all lines. A line whose item is not among the active ones keeps its item id
    // and description but gets no item, batch or serials.
    QHash<std::int64_t, Item> items;
    for (Item &item : ItemsDao(connection).getActiveItems())
        items.insert(item.id, std::move(item));
    ItemBatchesDao batches(connection);
    // Shared out before the loop, since a line's part depends on the other lines of its item.
    const QHash<std::int64_t, std::vector<QStringList>> serialTexts =
        serialNumbersPerLine(connection, bill->invoice.uuid, bill->lines, items);
    // Counts the serial-tracked lines met so far per item: for lines A, B, A the two A lines take
    // positions 0 and 1.
    QHash<std::int64_t, std::size_t> nextOfItem;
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
                const std::vector<QStringList> texts = serialTexts.value(item->id);
                // Must advance under the same condition as in serialNumbersPerLine, item found and
                // trackSerials set, or later lines would take another line's numbers.
                const std::size_t index = nextOfItem[item->id]++;
                if (index < texts.size())
                    loaded.serialNumbers = texts[index].join(QLatin1Char('\n'));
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
    // The lines carry their items from the book: the editor's own list of items may not have
    // arrived when the record does, and a line left without its item would save without it.
    ItemsDao items(connection);
    // Remembers misses too: an id that was not found is stored as nullopt and is not looked up
    // again for a later line.
    QHash<std::int64_t, std::optional<Item>> itemOf;
    for (const DocumentLine &line : document->lines) {
        InvoiceEditorState::LoadedLine loaded = loadedLineOf(line);
        if (line.itemId) {
            auto found = itemOf.find(*line.itemId);
            if (found == itemOf.end())
                found = itemOf.insert(*line.itemId, items.getById(*line.itemId));
            if (*found)
                loaded.item = **found;
        }
        record.lines.push_back(std::move(loaded));
    }
    for (const DocumentCharge &charge : document->charges)
        record.charges.push_back(loadedChargeOf(charge));
    return record;
}

} // namespace tarsin
