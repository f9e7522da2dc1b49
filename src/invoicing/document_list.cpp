/*
 * Supplies the lists of pre-sale documents: the fixed description of each tab, the query behind
 * it, the filter over its rows, and the wording of its labels and dialogs. A document type selects
 * its tab by enumerator value, and the tab in turn decides which date column the query returns.
 * Most wording depends on one question, whether the type is a purchase order, since that is the
 * type dealing with a vendor instead of a customer.
 */
#include "invoicing/document_list.h"

#include "database/connection.h"
#include "database/result_shape.h"

#include <array>

namespace tarsin {

namespace {

const std::array<PreSaleDocTab, 5> &tabs()
{
    // The entries must stand in the order of the PreSaleDocType enumerators, because preSaleDocTab
    // indexes by the enumerator's value. A type inserted in the middle of the enum needs its entry
    // at the same place here, and the array size has to grow with it.
    static const std::array<PreSaleDocTab, 5> all = {{
        {PreSaleDocType::Estimate, QStringLiteral("Estimates"), QStringLiteral("quote"),
         QStringLiteral("Quote a price to a customer — convert it to an invoice when they accept."),
         ExtraDateColumn::ValidUntil},
        {PreSaleDocType::Proforma, QStringLiteral("Proforma Invoices"), QStringLiteral("document"),
         QStringLiteral(
             "Send a pre-invoice for advance or commitment — convert it once confirmed."),
         ExtraDateColumn::ValidUntil},
        {PreSaleDocType::DeliveryChallan, QStringLiteral("Delivery Challans"),
         QStringLiteral("truck"),
         QStringLiteral(
             "Record goods dispatched before billing — convert to an invoice when you bill."),
         ExtraDateColumn::None},
        {PreSaleDocType::SaleOrder, QStringLiteral("Sale Orders"), QStringLiteral("assignment"),
         QStringLiteral(
             "Record a confirmed customer order — convert it to an invoice on delivery."),
         ExtraDateColumn::DueDate},
        {PreSaleDocType::PurchaseOrder, QStringLiteral("Purchase Orders"),
         QStringLiteral("assignmentReturn"),
         QStringLiteral(
             "Record an order placed on a supplier — convert it to a purchase bill on receipt."),
         ExtraDateColumn::DueDate},
    }};
    return all;
}

// Lists the ten result columns with the names and in the order of the SELECT in readDocumentList.
// A column added to the query belongs here and in DocumentListRow as well.
const ColumnInfo kDocumentColumns[] = {
    resultShape::column<&DocumentListRow::id>("id"),
    resultShape::column<&DocumentListRow::docDate>("doc_date"),
    resultShape::column<&DocumentListRow::subtotalPaise>("subtotal_paise"),
    resultShape::column<&DocumentListRow::taxPaise>("tax_paise"),
    resultShape::column<&DocumentListRow::totalPaise>("total_paise"),
    resultShape::column<&DocumentListRow::extraDate>("extra_date"),
    resultShape::column<&DocumentListRow::partyId>("party_id"),
    resultShape::column<&DocumentListRow::docNumber>("doc_number"),
    resultShape::column<&DocumentListRow::partyName>("party_name"),
    resultShape::column<&DocumentListRow::status>("status"),
};
const TableInfo kDocumentShape{"document_list", "DocumentListRow", nullptr, kDocumentColumns, {}};

bool isPurchaseOrder(PreSaleDocType type)
{
    return type == PreSaleDocType::PurchaseOrder;
}

} // namespace

const PreSaleDocTab &preSaleDocTab(PreSaleDocType type)
{
    // There is no range check, so the type must be one of the five in the table. The reference
    // points into a static array and stays valid after the call.
    return tabs()[std::size_t(type)];
}

std::vector<DocumentListRow> readDocumentList(Connection &connection, PreSaleDocType type)
{
    // Only the extra date differs between types, and a column name cannot be bound as a parameter,
    // so it is put into the text while the type is bound to the question mark. The test for a
    // deleted party sits in the join condition: in the WHERE clause it would drop the documents of
    // deleted parties, whereas here they stay with an empty name.
    static const QString shape = QStringLiteral(
        "SELECT d.id, d.doc_date, d.subtotal_paise, "
        "d.cgst_paise + d.sgst_paise + d.igst_paise AS tax_paise, d.total_paise, "
        "%1 AS extra_date, d.party_id, d.doc_number, COALESCE(p.name, '') AS party_name, "
        "d.status FROM documents d LEFT JOIN parties p "
        "ON p.id = d.party_id AND p.deleted_at IS NULL "
        "WHERE d.doc_type = ? AND d.deleted_at IS NULL ORDER BY d.doc_date DESC, d.id DESC");
    // NULL keeps the column in place for types without an extra date, so the one shape in
    // kDocumentShape fits all three texts.
    static const QString none = shape.arg(QStringLiteral("NULL"));
    static const QString due = shape.arg(QStringLiteral("d.due_date"));
    static const QString validUntil = shape.arg(QStringLiteral("d.valid_until_date"));
    const ExtraDateColumn extra = preSaleDocTab(type).extraDate;
    // Binds to one of the three static texts without a copy. For an estimate the tab says
    // ValidUntil, so extra_date is read from valid_until_date.
    const QString &text = extra == ExtraDateColumn::DueDate      ? due
                          : extra == ExtraDateColumn::ValidUntil ? validUntil
                                                                 : none;
    return resultShape::read<DocumentListRow>(connection, text, {preSaleDocTypeWire(type)},
                                              kDocumentShape);
}

bool documentMatchesFilter(const DocumentListRow &row, DocumentStatusFilter filter,
                           const QString &query)
{
    // A row whose status is none of the three texts passes All and no other choice. The comparison
    // is exact, case included.
    switch (filter) {
    case DocumentStatusFilter::All:
        break;
    case DocumentStatusFilter::Open:
        if (row.status != QLatin1StringView("open"))
            return false;
        break;
    case DocumentStatusFilter::Converted:
        if (row.status != QLatin1StringView("converted"))
            return false;
        break;
    case DocumentStatusFilter::Closed:
        if (row.status != QLatin1StringView("closed"))
            return false;
        break;
    }
    // The status has already matched here, so the search only narrows the result further. It looks
    // in the stored number and name, not in the label from documentPartyLabel, so typing "Walk-in"
    // does not find documents without a party.
    if (query.isEmpty())
        return true;
    return row.docNumber.contains(query, Qt::CaseInsensitive) ||
           row.partyName.contains(query, Qt::CaseInsensitive);
}

QString documentPartyLabel(const DocumentListRow &row, PreSaleDocType type)
{
    // Two cases must be kept apart: no party at all, and a party id whose name came back empty
    // because the party was deleted. The second shows the id, for example "Party #12", for
    // purchase orders too.
    if (!row.partyId)
        return isPurchaseOrder(type) ? QStringLiteral("No vendor") : QStringLiteral("Walk-in");
    if (!row.partyName.isEmpty())
        return row.partyName;
    return QStringLiteral("Party #") + QString::number(*row.partyId);
}

QString documentNoun(PreSaleDocType type, std::int64_t count)
{
    // The "s" goes at the end of the whole lower-cased label for every count but 1, zero included.
    return preSaleDocTypeLabel(type).toLower() + (count == 1 ? QString() : QStringLiteral("s"));
}

QString documentPartyHeader(PreSaleDocType type)
{
    return isPurchaseOrder(type) ? QStringLiteral("Vendor") : QStringLiteral("Customer");
}

QString documentSearchHint(PreSaleDocType type)
{
    return isPurchaseOrder(type) ? QStringLiteral("Search No. or vendor…")
                                 : QStringLiteral("Search No. or customer…");
}

QString documentConvertLabel(PreSaleDocType type)
{
    return isPurchaseOrder(type) ? QStringLiteral("Convert to purchase bill")
                                 : QStringLiteral("Convert to invoice");
}

QString documentConvertedLabel(PreSaleDocType type)
{
    return isPurchaseOrder(type) ? QStringLiteral("Converted to purchase bill")
                                 : QStringLiteral("Converted to invoice");
}

QString documentConvertedNote(PreSaleDocType type)
{
    return isPurchaseOrder(type) ? QStringLiteral("Converted to a purchase bill.")
                                 : QStringLiteral("Converted to an invoice.");
}

QString documentDeleteText()
{
    return QStringLiteral("The document is removed from your records. Its number is not reused, "
                          "so your numbering stays gap-free.");
}

QString documentConvertTitle(PreSaleDocType type, const QString &number)
{
    // The number is inserted as it is: a sale order numbered SO-7 gives "Convert SO-7 to an
    // invoice?".
    return QStringLiteral("Convert ") + number +
           (isPurchaseOrder(type) ? QStringLiteral(" to a purchase bill?")
                                  : QStringLiteral(" to an invoice?"));
}

QString documentConvertText(PreSaleDocType type)
{
    // Two separate choices meet in this sentence: what is created depends on isPurchaseOrder,
    // while the document being marked is named by its own type label.
    return QStringLiteral("This creates a real ") +
           (isPurchaseOrder(type) ? QStringLiteral("purchase bill") : QStringLiteral("invoice")) +
           QStringLiteral(" — with its own number and stock movement — and marks the ") +
           preSaleDocTypeLabel(type).toLower() + QStringLiteral(" converted.");
}

} // namespace tarsin
