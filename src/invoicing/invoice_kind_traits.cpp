/*
 * Holds one fixed row per bill kind and finds it by kind, by stored invoice type or by counter
 * document type; it also picks the quantity a line moves in stock.
 */
#include "invoicing/invoice_kind_traits.h"

#include <array>

namespace tarsin {

namespace {

const std::array<InvoiceKindTraits, 4> kTraits = {{
    {InvoiceKind::Sale, u"sales", u"invoice", &CompanyProfileData::invoicePrefix, -1, u"sale",
     u"in", SerialEffect::MarkSold, u"invoice"},
    {InvoiceKind::SalesReturn, u"sales_return", u"credit_note",
     &CompanyProfileData::creditNotePrefix, +1, u"sale", u"in", SerialEffect::ReturnToStock,
     u"credit note"},
    {InvoiceKind::Purchase, u"purchase", u"purchase", &CompanyProfileData::purchasePrefix, +1,
     u"purchase", u"out", SerialEffect::Capture, u"purchase"},
    {InvoiceKind::PurchaseReturn, u"purchase_return", u"debit_note",
     &CompanyProfileData::debitNotePrefix, -1, u"purchase", u"out", SerialEffect::MarkReturned,
     u"debit note"},
}};

} // namespace

const InvoiceKindTraits &invoiceKindTraits(InvoiceKind kind)
{
    for (const InvoiceKindTraits &traits : kTraits) {
        if (traits.kind == kind)
            return traits;
    }
    // A kind without a row gets the sale row, so a new kind needs its own entry in kTraits.
    return kTraits.front();
}

const InvoiceKindTraits *invoiceKindTraitsForType(QStringView invoiceType)
{
    for (const InvoiceKindTraits &traits : kTraits) {
        if (traits.invoiceType == invoiceType)
            return &traits;
    }
    return nullptr;
}

// Document types differ from invoice types: "credit_note" finds the sales return row here, while
// "sales_return" finds nothing.
const InvoiceKindTraits *invoiceKindTraitsForDocType(QStringView docType)
{
    for (const InvoiceKindTraits &traits : kTraits) {
        if (traits.docType == docType)
            return &traits;
    }
    return nullptr;
}

// A base of 12000 with a quantity of 1000 gives 12000; a base of 0 with 2500 gives 2500.
std::int64_t lineStockQuantityMilli(std::int64_t baseQuantityMilli, std::int64_t quantityMilli)
{
    return baseQuantityMilli != 0 ? baseQuantityMilli : quantityMilli;
}

} // namespace tarsin
