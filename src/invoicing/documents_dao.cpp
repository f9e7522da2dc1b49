/*
 * Stores pre-sale documents with their lines and charges, and turns an open one into a bill. Each
 * write runs in one transaction: the header goes first, then its rows, which carry both the id and
 * the uuid of the header. An edit or a delete marks old rows as deleted instead of removing them,
 * so the reads here filter on deleted_at. Conversion picks stock for a sales bill, saves it
 * through InvoicesDao, then links the two and changes the status, which closes the document to
 * further edits and conversions.
 */
#include "invoicing/documents_dao.h"

#include "database/app_database.h"
#include "database/change_set_writer.h"
#include "database/table_ops.h"
#include "invoicing/document_numbering.h"
#include "invoicing/invoice_errors.h"
#include "invoicing/invoice_kind_traits.h"
#include "invoicing/invoices_dao.h"
#include "items/item_batches_dao.h"
#include "items/item_serials_dao.h"
#include "items/items_dao.h"
#include "parties/parties_dao.h"
#include "shared/clock.h"
#include "shared/invalid_argument_error.h"
#include "shared/uuid.h"

#include <QSet>

namespace tarsin {

namespace {

// Folds a field that was not set and one set to null into the same "no id".
std::optional<std::int64_t> presentId(const Value<std::optional<std::int64_t>> &id)
{
    return id.isPresent() ? id.value() : std::nullopt;
}

// Marks the live lines and charges of a document deleted at `now`, as an edit that writes them
// anew and a delete both do.
void softDeleteRowsOfDocument(Connection &connection, std::int64_t documentId, std::int64_t now)
{
    // Both tables get the caller's `now`, so the rows carry the same instant as the header's
    // change.
    softDeleteRowsOf(connection, DocumentLinesTable::info(), "document_id", documentId, now);
    softDeleteRowsOf(connection, DocumentChargesTable::info(), "document_id", documentId, now);
}

} // namespace

std::optional<QString> DocumentsDao::partyUuidOf(const std::optional<std::int64_t> &id)
{
    return id ? PartiesDao(connection()).partyUuidById(*id) : std::nullopt;
}

std::optional<QString> DocumentsDao::itemUuidOf(const std::optional<std::int64_t> &id)
{
    return id ? ItemsDao(connection()).itemUuidById(*id) : std::nullopt;
}

// Works on copies of the rows and overwrites their document id and uuid, so a caller cannot attach
// them to another document. It opens no transaction itself and must run inside that of the
// header's write.
void DocumentsDao::insertRows(std::int64_t documentId, const QString &documentUuid,
                              const std::vector<DocumentLinesCompanion> &lines,
                              const std::vector<DocumentChargesCompanion> &charges)
{
    for (const DocumentLinesCompanion &line : lines) {
        DocumentLinesCompanion row = line;
        row.documentId = documentId;
        row.documentUuid = std::optional<QString>(documentUuid);
        // The item's uuid is looked up from its id, replacing what the caller put there; a
        // free-text line without an item gets none.
        row.itemUuid = itemUuidOf(presentId(line.itemId));
        insert(connection(), row);
    }
    for (const DocumentChargesCompanion &charge : charges) {
        DocumentChargesCompanion row = charge;
        row.documentId = documentId;
        row.documentUuid = std::optional<QString>(documentUuid);
        insert(connection(), row);
    }
}

Document DocumentsDao::insertDocument(const DocumentsCompanion &header,
                                      const std::vector<DocumentLinesCompanion> &lines,
                                      const std::vector<DocumentChargesCompanion> &charges)
{
    // Both required fields are checked before the transaction starts, so a bad header does not
    // touch a counter.
    if (!header.docType.isPresent()) {
        throw InvalidArgumentError(QStringLiteral("header.docType"), QStringLiteral("null"),
                                   QStringLiteral("header.docType is required"));
    }
    if (!header.docDate.isPresent()) {
        throw InvalidArgumentError(QStringLiteral("header.docDate"), QStringLiteral("null"),
                                   QStringLiteral("header.docDate is required to allocate a "
                                                  "number"));
    }
    const PreSaleDocType type = preSaleDocTypeFromWire(header.docType.value());
    return connection().transaction([&] {
        DocumentsCompanion row = header;
        // The number is taken in the same transaction as the insert: if a line fails below, the
        // counter step is undone with the header. A number already in the header is replaced.
        row.docNumber =
            DocumentNumbering(connection()).nextFreeDocNumber(type, header.docDate.value());
        row.partyUuid = partyUuidOf(presentId(header.partyId));
        const QString uuid = newUuidV7();
        row.uuid = uuid;
        const std::int64_t id = insert(connection(), row);
        insertRows(id, uuid, lines, charges);
        // Read back so that the caller gets the row as the database holds it. The dereference
        // relies on the insert just above.
        return *fetchIncludingHidden<DocumentsTable>(connection(), id);
    });
}

Document
DocumentsDao::updateDocumentTransaction(std::int64_t id, const DocumentsCompanion &header,
                                        const std::vector<DocumentLinesCompanion> &lines,
                                        const std::vector<DocumentChargesCompanion> &charges)
{
    return connection().transaction([&] {
        // Read inside the transaction, so the status tested here is the one the update below acts
        // on.
        const auto found = fetchLive<DocumentsTable>(connection(), id);
        if (!found)
            throw DocumentStateException(QStringLiteral("Document not found."));
        const Document &stored = *found;
        if (stored.status != QLatin1StringView("open")) {
            throw DocumentStateException(QStringLiteral("Only open documents can be edited. "
                                                        "Status is ") +
                                         stored.status + QLatin1Char('.'));
        }
        const std::int64_t now = nowUtcMillis();
        DocumentsCompanion row = header;
        // An absent value leaves its column out of the UPDATE. This keeps identity, kind, creation
        // time, deletion mark and conversion link as stored, whatever the header carries.
        row.createdAt = Value<std::int64_t>::absent();
        row.deletedAt = Value<std::optional<std::int64_t>>::absent();
        row.uuid = Value<QString>::absent();
        row.id = Value<std::int64_t>::absent();
        row.docType = Value<QString>::absent();
        row.convertedInvoiceUuid = Value<std::optional<QString>>::absent();
        // The number stays even when the new date falls in another financial year; an edit does
        // not allocate.
        row.docNumber = stored.docNumber;
        row.partyUuid = partyUuidOf(presentId(header.partyId));
        row.updatedAt = now;
        update(connection(), row, QStringLiteral("id = ?"), {id});
        // Must come before insertRows: it marks every live row of this document, so in the
        // opposite order the new lines and charges would be deleted too.
        softDeleteRowsOfDocument(connection(), id, now);
        insertRows(id, stored.uuid, lines, charges);
        return *fetchIncludingHidden<DocumentsTable>(connection(), id);
    });
}

std::optional<DocumentWithLines> DocumentsDao::getDocumentWithLines(std::int64_t id)
{
    auto document = fetchLive<DocumentsTable>(connection(), id);
    if (!document)
        return std::nullopt;
    // The bill fields start empty and are filled only by the lookup below.
    DocumentWithLines result{std::move(*document), {}, {}, {}, {}, false};
    result.lines = connection().select<DocumentLinesTable>(
        QStringLiteral("SELECT * FROM document_lines WHERE document_id = ? AND deleted_at IS NULL "
                       "ORDER BY id ASC"),
        {id});
    result.charges = connection().select<DocumentChargesTable>(
        QStringLiteral("SELECT * FROM document_charges WHERE document_id = ? AND deleted_at IS "
                       "NULL ORDER BY sort_order ASC"),
        {id});
    // The link is by uuid and only a live bill counts. If the bill was deleted, the document still
    // says it is converted but the id stays empty, so callers must test convertedBillId before
    // using the number or the purchase flag.
    if (result.document.convertedInvoiceUuid) {
        const auto bill = connection().queryOne(
            QStringLiteral("SELECT id, invoice_number, invoice_type FROM invoices WHERE uuid = ? "
                           "AND deleted_at IS NULL"),
            {*result.document.convertedInvoiceUuid});
        if (bill) {
            result.convertedBillId = bill->intValue(u"id");
            result.convertedBillNumber = bill->text(u"invoice_number");
            result.convertedToPurchase = bill->text(u"invoice_type") == QLatin1String("purchase");
        }
    }
    return result;
}

bool DocumentsDao::deleteDocumentTransaction(std::int64_t id)
{
    return connection().transaction([&] {
        const std::int64_t now = nowUtcMillis();
        // The header decides the result: if it was missing or already deleted, its rows are left
        // alone and keep their earlier deletion time.
        if (!softDelete(connection(), DocumentsTable::info(), id, now))
            return false;
        softDeleteRowsOfDocument(connection(), id, now);
        return true;
    });
}

namespace {

// A sales bill made from a document takes its batches and serials as the bill editor offers
// them: the first batch with stock by earliest expiry (none when no batch holds stock, so the
// line sells from the untracked pool) and the first serials in stock, one per whole unit. A
// purchase bill brings its batches and serials in, which only the purchase editor can type.
InvoiceSideInputs conversionPicks(Connection &connection, const InvoicesCompanion &invoice,
                                  const std::vector<InvoiceLinesCompanion> &lines)
{
    InvoiceSideInputs side;
    // Other bill types get empty lists rather than one entry per line.
    if (!invoice.invoiceType.isPresent() ||
        invoice.invoiceType.value() != QLatin1StringView("sales"))
        return side;
    ItemsDao items(connection);
    ItemBatchesDao batches(connection);
    ItemSerialsDao serials(connection);
    QSet<QString> taken; // one unit is never picked for two lines
    for (const InvoiceLinesCompanion &line : lines) {
        std::optional<LineBatchSelection> batch;
        std::optional<LineSerialSelection> units;
        // A line without an item, or whose item is not found, gets no picks but still takes its
        // place in the lists.
        const auto item = line.itemId.isPresent() && line.itemId.value()
                              ? items.getById(*line.itemId.value())
                              : std::nullopt;
        if (item && !item->isService && item->trackBatches) {
            const std::vector<ItemBatch> sellable = batches.sellableBatchesOfItem(item->id);
            if (!sellable.empty())
                batch = LineBatchSelection{sellable.front().uuid, std::nullopt, std::nullopt};
        }
        if (item && !item->isService && item->trackSerials) {
            // Quantities are in thousandths and the division below drops the remainder: 3000 asks
            // for 3 serials, 2500 for 2 and 999 for none. Unset quantities count as 0.
            const std::int64_t qty = lineStockQuantityMilli(
                line.baseQuantityMilli.isPresent() ? line.baseQuantityMilli.value() : 0,
                line.quantityMilli.isPresent() ? line.quantityMilli.value() : 0);
            LineSerialSelection picked;
            for (const ItemSerial &serial : serials.inStockSerialsOfItem(item->id)) {
                if (picked.pickedUuids.size() >= qty / 1000)
                    break;
                if (taken.contains(serial.uuid))
                    continue;
                // `taken` spans all lines. With serials S1, S2 and S3 in stock and two lines of
                // one unit each, the first line gets S1 and the second S2.
                taken.insert(serial.uuid);
                picked.pickedUuids.append(serial.uuid);
            }
            // Set even when stock ran out early or nothing was picked, so a serial-tracked line
            // differs from an untracked one, which has no selection. A shortage raises no error
            // here.
            units = picked;
        }
        // One entry per line in each list, empty or not, because picks are matched to lines by
        // position; skipping one would shift the later ones.
        side.batches.push_back(batch);
        side.serials.push_back(units);
    }
    return side;
}

} // namespace

ConversionResult DocumentsDao::convertDocumentTransaction(
    const InvoicesCompanion &invoice, const std::vector<InvoiceLinesCompanion> &lines,
    const std::vector<InvoiceChargesCompanion> &charges, const QString &documentUuid)
{
    return connection().transaction([&] {
        // Looked up again by uuid inside the transaction, because the caller's read happened
        // earlier and the document may have been converted or deleted since.
        const auto found = selectOne<DocumentsTable>(
            connection(),
            QStringLiteral("SELECT * FROM documents WHERE uuid = ? AND deleted_at IS NULL"),
            {documentUuid});
        if (!found)
            throw DocumentStateException(QStringLiteral("Source document not found."));
        const Document &document = *found;
        if (document.status != QLatin1StringView("open")) {
            throw DocumentStateException(QStringLiteral("A ") + document.status +
                                         QStringLiteral(" document cannot be converted again."));
        }
        // The bill is saved first because the link and the status update need its uuid. If saving
        // throws, the document stays open and no link is written.
        const Invoice bill = InvoicesDao(connection())
                                 .createInvoice(invoice, lines, charges,
                                                conversionPicks(connection(), invoice, lines));
        DocumentLinksCompanion link;
        link.sourceDocumentUuid = documentUuid;
        link.invoiceUuid = bill.uuid;
        insert(connection(), link);
        // Status and bill uuid change in one statement, so a document is not marked converted
        // without naming its bill.
        connection().execute(QStringLiteral("UPDATE documents SET status = 'converted', "
                                            "converted_invoice_uuid = ?, updated_at = ? WHERE id "
                                            "= ?"),
                             {bill.uuid, nowUtcMillis(), document.id});
        return ConversionResult{bill.id};
    });
}

std::vector<Document> DocumentsDao::documentsOfType(PreSaleDocType type)
{
    // The id breaks ties, so documents of the same date keep a fixed order.
    return connection().select<DocumentsTable>(
        QStringLiteral("SELECT * FROM documents WHERE doc_type = ? AND deleted_at IS NULL ORDER "
                       "BY doc_date DESC, id DESC"),
        {preSaleDocTypeWire(type)});
}

LiveQuery<std::vector<Document>> *
DocumentsDao::watchDocumentsOfType(AppDatabase &db, PreSaleDocType type, QObject *parent)
{
    // The lambda holds only the kind and builds a DAO on the connection it is handed, so the query
    // can run again after this call has returned.
    return db.watch([type](Connection &c) { return DocumentsDao(c).documentsOfType(type); },
                    parent);
}

} // namespace tarsin
