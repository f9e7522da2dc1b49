/*
 * Gathers what one printed invoice shows into an InvoiceDocument and words two of the texts
 * printed from it. loadInvoiceDocument reads the company profile and the bill first and gives
 * nothing if either is missing. It then fills in the party, custom fields, stock tracking and
 * corrected bill, each looked up from the invoice or lines already held in the document. The two
 * text functions query nothing: they work only from values loaded earlier.
 */
#include "printing/invoice_document.h"

#include "company/company_profile_dao.h"
#include "database/app_database.h"
#include "database/connection.h"
#include "database/table_ops.h"
#include "invoicing/invoices_dao.h"
#include "shared/ist_date.h"

#include <algorithm>

namespace tarsin {

std::optional<Party> printedParty(Connection &connection, std::optional<std::int64_t> partyId)
{
    if (!partyId)
        return std::nullopt;
    return fetchIncludingHidden<PartiesTable>(connection, *partyId);
}

namespace {

// Fills lineTracking in two passes whose order matters: the batch pass assigns a whole entry with
// an empty serial list, so running it second would wipe serials already added. A line with neither
// a batch row nor serials gets no entry.
void loadLineTracking(Connection &connection, InvoiceDocument &document)
{
    for (const InvoiceLine &line : document.lines) {
        if (!line.batchUuid || line.batchUuid->isEmpty())
            continue;
        const std::optional<SqlRow> batch = connection.queryOne(
            QStringLiteral("SELECT batch_no, exp_date_utc_millis FROM item_batches WHERE uuid = ?"),
            {*line.batchUuid});
        if (batch)
            document.lineTracking[line.id] = {
                batch->text("batch_no"), batch->optInt("exp_date_utc_millis"), {}};
    }
    const bool purchase = document.invoice.invoiceType == QLatin1StringView("purchase");
    // A column name cannot be bound as a query parameter, so it is picked from two fixed literals,
    // while the invoice uuid is bound.
    const QString column =
        purchase ? QStringLiteral("source_purchase_uuid") : QStringLiteral("sale_invoice_uuid");
    const std::vector<SqlRow> serials = connection.query(
        QStringLiteral(
            "SELECT item_id, serial_no FROM item_serials WHERE deleted_at IS NULL AND ") +
            column + QStringLiteral(" = ? ORDER BY serial_no"),
        {document.invoice.uuid});
    for (const SqlRow &serial : serials) {
        const std::int64_t itemId = serial.intValue("item_id");
        // Several lines of one item share its numbers: they print under the first.
        const auto line = std::find_if(
            document.lines.begin(), document.lines.end(),
            [itemId](const InvoiceLine &l) { return l.itemId && *l.itemId == itemId; });
        // Indexing creates the entry when the line had no batch, leaving batchNo empty. Serials of
        // an item that no line carries are dropped.
        if (line != document.lines.end())
            document.lineTracking[line->id].serials << serial.text("serial_no");
    }
}

// A note saved against a bill names it in its notes ("Against invoice INV-7").
std::optional<PrintedOriginalBill> loadOriginalBill(Connection &connection, const Invoice &invoice)
{
    const bool credit = invoice.invoiceType == QLatin1StringView("sales_return");
    const bool debit = invoice.invoiceType == QLatin1StringView("purchase_return");
    if (!credit && !debit)
        return std::nullopt;
    const QString prefix =
        credit ? QStringLiteral("Against invoice ") : QStringLiteral("Against purchase ");
    // The match is case-sensitive and must start the notes. Everything after the prefix, trimmed,
    // counts as the number, so "Against invoice INV-7" gives "INV-7".
    const QString notes = invoice.notes.value_or(QString());
    if (!notes.startsWith(prefix))
        return std::nullopt;
    PrintedOriginalBill bill{notes.mid(prefix.size()).trimmed(), std::nullopt};
    if (bill.number.isEmpty())
        return std::nullopt;
    if (credit) {
        const std::optional<SqlRow> row = connection.queryOne(
            QStringLiteral(
                "SELECT invoice_date FROM invoices WHERE invoice_number = ? AND "
                "invoice_type = 'sales' AND deleted_at IS NULL ORDER BY id DESC LIMIT 1"),
            {bill.number});
        // When no bill matches, the number is still returned, just without a date. Among bills
        // sharing a number the highest id wins.
        if (row)
            bill.date = row->optInt("invoice_date");
        return bill;
    }
    // The number typed may be the shop's purchase number or the supplier's own; the shop's
    // number wins when both match.
    const std::optional<SqlRow> row = connection.queryOne(
        QStringLiteral(
            "SELECT invoice_date, supplier_bill_number, supplier_bill_date FROM invoices "
            "WHERE invoice_type = 'purchase' AND deleted_at IS NULL AND "
            "(invoice_number = ?1 OR supplier_bill_number = ?1) "
            "ORDER BY invoice_number = ?1 DESC, id DESC LIMIT 1"),
        {bill.number});
    // The comparison in ORDER BY yields 1 or 0, so descending order puts matches on the shop's
    // number first; id then breaks ties.
    if (row) {
        bill.date = row->optInt("invoice_date");
        // A missing or blank supplier number ends up empty, which makes printedAgainstLine fall
        // back to the note's own text.
        bill.supplierNumber = row->optText("supplier_bill_number").value_or(QString()).trimmed();
        bill.supplierDate = row->optInt("supplier_bill_date");
    }
    return bill;
}

} // namespace

QString printedAgainstLine(const QString &notes, const std::optional<PrintedOriginalBill> &bill)
{
    // Only purchase returns fill supplierNumber, so credit notes take the second return.
    if (bill && !bill->supplierNumber.isEmpty())
        return QStringLiteral("Against bill ") + bill->supplierNumber +
               (bill->supplierDate ? QStringLiteral(" dated ") + formatIstDate(*bill->supplierDate)
                                   : QString());
    return notes + (bill && bill->date ? QStringLiteral(" dated ") + formatIstDate(*bill->date)
                                       : QString());
}

QStringList printedTrackingTexts(const InvoiceDocument &document, const InvoiceLine &line)
{
    // The document is const, so this uses find; indexing would insert an entry.
    const auto found = document.lineTracking.find(line.id);
    if (found == document.lineTracking.end())
        return {};
    const PrintedLineTracking &tracking = found->second;
    QStringList texts;
    if (!tracking.batchNo.isEmpty()) {
        QString batch = QStringLiteral("Batch ") + tracking.batchNo;
        // Skipping three characters drops the day and its slash: 31/03/2027 prints as 03/2027.
        if (tracking.expiryDate) // the month and year of dd/MM/yyyy
            batch += QStringLiteral(" \u00B7 Exp ") + formatIstDate(*tracking.expiryDate).mid(3);
        texts << batch;
    }
    if (!tracking.serials.isEmpty())
        texts << QStringLiteral("S/N: ") + tracking.serials.join(QStringLiteral(", "));
    return texts;
}

std::optional<InvoiceDocument> loadInvoiceDocument(Connection &connection, std::int64_t invoiceId)
{
    auto company = CompanyProfileDao(connection).getCompanyProfile();
    auto bill = InvoicesDao(connection).getInvoiceWithLines(invoiceId);
    if (!company || !bill)
        return std::nullopt;
    // The company and bill are moved from here, so everything below must read them through the
    // document.
    InvoiceDocument document{std::move(*company),    std::move(bill->invoice),
                             std::move(bill->lines), std::move(bill->charges),
                             std::nullopt,           {}};
    document.party = printedParty(connection, document.invoice.partyId);
    std::vector<std::int64_t> itemIds;
    // Collects each item id once, in order of first appearance, and skips lines without an item:
    // items 7, 7, 9 give 7, 9.
    for (const InvoiceLine &line : document.lines) {
        if (line.itemId && std::find(itemIds.begin(), itemIds.end(), *line.itemId) == itemIds.end())
            itemIds.push_back(*line.itemId);
    }
    if (!itemIds.empty())
        document.itemFieldValues = ItemCustomFieldsDao(connection).invoiceFieldsForItems(itemIds);
    loadLineTracking(connection, document);
    document.originalBill = loadOriginalBill(connection, document.invoice);
    return document;
}

QFuture<std::optional<InvoiceDocument>> loadInvoiceDocument(AppDatabase &db, std::int64_t invoiceId)
{
    // The id is captured by value because the work may run after this function has returned.
    return db.run(
        [invoiceId](Connection &connection) { return loadInvoiceDocument(connection, invoiceId); });
}

} // namespace tarsin
