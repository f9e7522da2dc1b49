/*
 * Answers questions about the editor's document kinds from one constant table, so a mode's titles,
 * party filter, capture modes and print route sit together in its row. editorModeTraits picks the
 * row by the enum's numeric value and the small accessors read fields from it, which makes the row
 * order part of the contract. editorRouteFor works the other way, from a route pattern to a mode:
 * fixed patterns first, then patterns built from the pre-sale rows. The table is constant, and no
 * call depends on an earlier one.
 */
#include "invoicing/invoice_editor_mode.h"

#include <array>

namespace tarsin {

namespace {

using M = InvoiceEditorMode;
using P = EditorPartyFilter;
using S = SerialCaptureMode;
using H = EditorHeaderFields;
using K = EditorSaveKind;
using D = PreSaleDocType;
using B = BatchFieldKind;

// One row per mode, in declaration order.
const std::array<EditorModeTraits, 9> kModes = {{
    {M::Sale, u"sale", u"Sales Invoice", nullptr, P::All, S::PickInStock, B::PickExisting, H::None,
     false, true, true, K::Sale, std::nullopt, u"/invoices/", u"/preview", nullptr, nullptr},
    {M::CreditNote, u"creditNote", u"Credit Note", nullptr, P::All, S::PickSold, B::PickExisting,
     H::AgainstInvoice, false, false, true, K::SalesReturn, std::nullopt, u"/invoices/",
     u"/preview", nullptr, nullptr},
    {M::Purchase, u"purchase", u"Purchase Bill", u"Edit Purchase Bill", P::Vendors,
     S::CaptureNumbers, B::EnterNumber, H::SupplierBill, true, false, true, K::Purchase,
     std::nullopt, u"/invoices/", u"/preview", nullptr, nullptr},
    {M::DebitNote, u"debitNote", u"Debit Note", nullptr, P::Vendors, S::PickInStock,
     B::PickExisting, H::AgainstInvoice, true, false, true, K::PurchaseReturn, std::nullopt,
     u"/invoices/", u"/preview", nullptr, nullptr},
    {M::Estimate, u"estimate", u"Quotation / Estimate", u"Edit Estimate", P::Customers,
     S::PickInStock, B::PickExisting, H::ValidUntil, false, false, true, K::PreSale, D::Estimate,
     u"/documents/estimate/", u"/preview", u"Estimate save failed",
     u"Could not save the estimate. (details saved to log)"},
    {M::Proforma, u"proforma", u"Proforma Invoice", u"Edit Proforma Invoice", P::Customers,
     S::PickInStock, B::PickExisting, H::ValidUntil, false, false, true, K::PreSale, D::Proforma,
     u"/documents/proforma/", u"/preview", u"Proforma save failed",
     u"Could not save the proforma. (details saved to log)"},
    {M::DeliveryChallan, u"deliveryChallan", u"Delivery Challan", u"Edit Delivery Challan", P::All,
     S::PickInStock, B::PickExisting, H::VehicleAndTransport, false, false, false, K::PreSale,
     D::DeliveryChallan, u"/documents/delivery_challan/", u"/preview",
     u"Delivery challan save failed", u"Could not save the challan. (details saved to log)"},
    {M::SaleOrder, u"saleOrder", u"Sale Order", u"Edit Sale Order", P::Customers, S::PickInStock,
     B::PickExisting, H::DeliveryByAndAdvance, false, false, false, K::PreSale, D::SaleOrder,
     u"/documents/sale_order/", u"/preview", u"Order save failed",
     u"Could not save the order. (details saved to log)"},
    {M::PurchaseOrder, u"purchaseOrder", u"Purchase Order", u"Edit Purchase Order", P::Vendors,
     S::CaptureNumbers, B::EnterNumber, H::DeliveryByAndAdvance, true, false, false, K::PreSale,
     D::PurchaseOrder, u"/documents/purchase_order/", u"/preview", u"Order save failed",
     u"Could not save the order. (details saved to log)"},
}};

} // namespace

const EditorModeTraits &editorModeTraits(InvoiceEditorMode mode)
{
    // The enum value is the index, with no range check: Sale is 0 and takes the first row,
    // PurchaseOrder is 8 and takes the last of the 9. A new mode needs its row at the same
    // position as its enumerator, or later modes read a neighbour's traits.
    return kModes[static_cast<std::size_t>(mode)];
}

QString editorModeText(InvoiceEditorMode mode)
{
    return QStringLiteral("InvoiceEditorMode.") + QString::fromUtf16(editorModeTraits(mode).name);
}

QString editorModeTitle(InvoiceEditorMode mode, bool editing)
{
    const EditorModeTraits &traits = editorModeTraits(mode);
    // A mode without an edit title shows its new title even when editing, so Sale stays “Sales
    // Invoice” while Purchase turns into “Edit Purchase Bill”.
    return QString::fromUtf16(editing && traits.editTitle ? traits.editTitle : traits.newTitle);
}

SerialCaptureMode serialCaptureModeFor(InvoiceEditorMode mode)
{
    return editorModeTraits(mode).serials;
}

BatchFieldKind batchFieldKindFor(InvoiceEditorMode mode)
{
    return editorModeTraits(mode).batches;
}

bool isPurchaseSideMode(InvoiceEditorMode mode)
{
    return editorModeTraits(mode).purchaseSide;
}

std::optional<PreSaleDocType> preSaleDocTypeForMode(InvoiceEditorMode mode)
{
    return editorModeTraits(mode).preSaleType;
}

bool editorOffersPartyType(InvoiceEditorMode mode, const QString &partyType)
{
    // The comparison is exact and case-sensitive. A party of type “both” passes either filter, and
    // All accepts even a type that is none of the three.
    switch (editorModeTraits(mode).parties) {
    case EditorPartyFilter::All:
        return true;
    case EditorPartyFilter::Vendors:
        return partyType == QLatin1String("vendor") || partyType == QLatin1String("both");
    case EditorPartyFilter::Customers:
        return partyType == QLatin1String("customer") || partyType == QLatin1String("both");
    }
    return false;
}

QString editorPrintRoute(InvoiceEditorMode mode, std::int64_t savedId)
{
    const EditorModeTraits &traits = editorModeTraits(mode);
    // For Sale and id 42 this gives “/invoices/42/preview”; the prefix already ends in a slash and
    // the suffix starts with one.
    return QString::fromUtf16(traits.printRoutePrefix) + QString::number(savedId) +
           QString::fromUtf16(traits.printRouteSuffix);
}

std::optional<EditorRoute> editorRouteFor(const QString &pattern)
{
    // Patterns are compared whole, with the literal “:id” in them; a concrete path such as
    // “/purchases/5/edit” matches nothing.
    if (pattern == QLatin1String("/invoices/new"))
        return EditorRoute{M::Sale};
    if (pattern == QLatin1String("/credit-notes/new"))
        return EditorRoute{M::CreditNote};
    if (pattern == QLatin1String("/debit-notes/new"))
        return EditorRoute{M::DebitNote};
    if (pattern == QLatin1String("/purchases/new"))
        return EditorRoute{M::Purchase};
    // Purchase is the one mode outside the pre-sale kinds with an edit pattern, which agrees with
    // its edit title in the table.
    if (pattern == QLatin1String("/purchases/:id/edit"))
        return EditorRoute{M::Purchase, true, false};
    for (const EditorModeTraits &traits : kModes) {
        // The kinds without a pre-sale type were matched above, and the dereference below needs a
        // value.
        if (!traits.preSaleType)
            continue;
        const QString base =
            QStringLiteral("/documents/") + preSaleDocTypeWire(*traits.preSaleType);
        if (pattern == base + QStringLiteral("/new"))
            return EditorRoute{traits.mode};
        // Here the second flag is set and the first is not, which marks the id as that of a
        // pre-sale document.
        if (pattern == base + QStringLiteral("/:id/edit"))
            return EditorRoute{traits.mode, false, true};
    }
    return std::nullopt;
}

QString serialCaptureModeText(SerialCaptureMode mode)
{
    switch (mode) {
    case SerialCaptureMode::CaptureNumbers:
        return QStringLiteral("SerialCaptureMode.captureNumbers");
    case SerialCaptureMode::PickInStock:
        return QStringLiteral("SerialCaptureMode.pickInStock");
    case SerialCaptureMode::PickSold:
        return QStringLiteral("SerialCaptureMode.pickSold");
    }
    // Reached only by a value outside the enumerators, which gives a null string.
    return {};
}

} // namespace tarsin
