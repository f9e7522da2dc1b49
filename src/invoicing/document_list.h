#pragma once

#include "invoicing/pre_sale_doc_type.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace tarsin {

class Connection;

// Which optional date column a kind's list shows.
enum class ExtraDateColumn { None, DueDate, ValidUntil };

// The fixed description of one kind's list.
struct PreSaleDocTab
{
    PreSaleDocType type;
    QString title;
    QString icon;
    QString emptyText;
    ExtraDateColumn extraDate;
};
const PreSaleDocTab &preSaleDocTab(PreSaleDocType type);

// One row of a documents list: only what the list shows and searches.
struct DocumentListRow
{
    std::int64_t id = 0;
    std::int64_t docDate = 0;
    std::int64_t subtotalPaise = 0;
    std::int64_t taxPaise = 0; // CGST + SGST + IGST; cess is not part of it
    std::int64_t totalPaise = 0;
    std::optional<std::int64_t> extraDate; // valid_until_date or due_date, as the kind shows
    std::optional<std::int64_t> partyId;
    QString docNumber;
    QString partyName; // the live party's name; empty without a party or a live one
    QString status;    // the stored status text
};

// The live documents of one kind, latest date first, then newest id.
std::vector<DocumentListRow> readDocumentList(Connection &connection, PreSaleDocType type);

enum class DocumentStatusFilter { All, Open, Converted, Closed };

// The chip keeps rows whose status text is exactly its own; the search (trimmed, lower-cased)
// looks in the number and the live party's name.
bool documentMatchesFilter(const DocumentListRow &row, DocumentStatusFilter filter,
                           const QString &query);

// "Walk-in" ("No vendor" for purchase orders) without a party; the live party's name; else
// "Party #" and the id.
QString documentPartyLabel(const DocumentListRow &row, PreSaleDocType type);
// The kind's label lower-cased, "s" unless the count is exactly 1.
QString documentNoun(PreSaleDocType type, std::int64_t count);

// The texts that differ between purchase orders and the kinds sold to customers.
QString documentPartyHeader(PreSaleDocType type);  // "Vendor" / "Customer"
QString documentSearchHint(PreSaleDocType type);   // "Search No. or vendor…" / "… customer…"
QString documentConvertLabel(PreSaleDocType type); // "Convert to purchase bill" / "… invoice"
QString documentConvertedLabel(PreSaleDocType type); // "Converted to purchase bill" / "… invoice"
// "Converted to a purchase bill." / "Converted to an invoice."
QString documentConvertedNote(PreSaleDocType type);

// The delete question of the list and the detail page.
QString documentDeleteText();
// The conversion question: title and text.
QString documentConvertTitle(PreSaleDocType type, const QString &number);
QString documentConvertText(PreSaleDocType type);

} // namespace tarsin
