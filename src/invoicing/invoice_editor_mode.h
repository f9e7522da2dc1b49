#pragma once

#include "invoicing/pre_sale_doc_type.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace tarsin {

// The nine kinds of document the one editor writes.
enum class InvoiceEditorMode {
    Sale,
    CreditNote,
    Purchase,
    DebitNote,
    Estimate,
    Proforma,
    DeliveryChallan,
    SaleOrder,
    PurchaseOrder,
};

// How a line of a serial-tracked item names its units.
enum class SerialCaptureMode {
    CaptureNumbers,
    PickInStock,
    PickSold,
};

// Which parties the party picker offers.
enum class EditorPartyFilter {
    All,
    Vendors,   // type "vendor" or "both"
    Customers, // type "customer" or "both"
};

// The kind-specific fields of the header bar.
enum class EditorHeaderFields {
    None,
    AgainstInvoice,
    SupplierBill,
    ValidUntil,
    VehicleAndTransport,
    DeliveryByAndAdvance,
};

// How a line of a batch-tracked item names its batch: a pick among the item's batches with
// stock, or a typed batch number (created when new) with its expiry.
enum class BatchFieldKind {
    PickExisting,
    EnterNumber,
};

// Which store operation a save of the mode runs.
enum class EditorSaveKind {
    Sale,
    SalesReturn,
    Purchase,
    PurchaseReturn,
    PreSale,
};

// Everything that differs between the modes, as one row of a table.
struct EditorModeTraits
{
    InvoiceEditorMode mode;
    const char16_t *name; // value name in the text form
    const char16_t *newTitle;
    const char16_t *editTitle; // nullptr: the mode has no edit route
    EditorPartyFilter parties;
    SerialCaptureMode serials;
    BatchFieldKind batches;
    EditorHeaderFields header;
    bool purchaseSide;
    bool cashCreditToggle;
    bool clearsChargesOnReset;
    EditorSaveKind saveKind;
    std::optional<PreSaleDocType> preSaleType;
    const char16_t *printRoutePrefix; // + id
    const char16_t *printRouteSuffix;
    const char16_t *saveFailedLog;     // pre-sale kinds only
    const char16_t *saveFailedMessage; // pre-sale kinds only
};

const EditorModeTraits &editorModeTraits(InvoiceEditorMode mode);

// "InvoiceEditorMode." and the value name.
QString editorModeText(InvoiceEditorMode mode);
QString editorModeTitle(InvoiceEditorMode mode, bool editing);
SerialCaptureMode serialCaptureModeFor(InvoiceEditorMode mode);
BatchFieldKind batchFieldKindFor(InvoiceEditorMode mode);
bool isPurchaseSideMode(InvoiceEditorMode mode);
std::optional<PreSaleDocType> preSaleDocTypeForMode(InvoiceEditorMode mode);
// Whether a party of that parties.type is offered in the mode.
bool editorOffersPartyType(InvoiceEditorMode mode, const QString &partyType);
// The page that Save & Print opens for the saved record.
QString editorPrintRoute(InvoiceEditorMode mode, std::int64_t savedId);

// The editor a route pattern opens, and whether its ":id" names a purchase bill or a pre-sale
// document; nothing for every other route.
struct EditorRoute
{
    InvoiceEditorMode mode;
    bool idIsPurchase = false;
    bool idIsDocument = false;
};
std::optional<EditorRoute> editorRouteFor(const QString &pattern);

// "SerialCaptureMode." and the value name.
QString serialCaptureModeText(SerialCaptureMode mode);

} // namespace tarsin
