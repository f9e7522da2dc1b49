#pragma once

#include "database/tables/party_tables.h"
#include "invoicing/invoice_kind.h"

#include <QString>
#include <QStringView>

namespace tarsin {

// What a bill line does to the item's serial numbers when the bill is saved.
enum class SerialEffect {
    Capture,       // typed numbers become new in-stock units of the bill
    MarkSold,      // picked in-stock units leave with the sale
    ReturnToStock, // picked sold units come back and forget their sale
    MarkReturned,  // picked in-stock units go back to the vendor
};

// Everything that differs between the four bill kinds, in one row per kind, so that saving,
// numbering, deleting, restoring and paying never keep a table of their own.
struct InvoiceKindTraits
{
    InvoiceKind kind;
    QStringView invoiceType; // invoices.invoice_type
    QStringView docType;     // counter doc_type of the number series
    QString CompanyProfileData::*prefix;
    int stockSign;               // +1 stock comes in, -1 it goes out
    QStringView movementType;    // stock_movements.movement_type
    QStringView payingDirection; // payments.direction that settles the bill
    SerialEffect serialEffect;
    QStringView documentWord; // how messages name one: "invoice", "credit note", ...
};

const InvoiceKindTraits &invoiceKindTraits(InvoiceKind kind);
// Nothing for a text that names no bill kind.
const InvoiceKindTraits *invoiceKindTraitsForType(QStringView invoiceType);
const InvoiceKindTraits *invoiceKindTraitsForDocType(QStringView docType);

// The stock a saved line moves: its base quantity when that is set, else its quantity.
std::int64_t lineStockQuantityMilli(std::int64_t baseQuantityMilli, std::int64_t quantityMilli);

} // namespace tarsin
