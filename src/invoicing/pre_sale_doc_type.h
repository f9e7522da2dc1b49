#pragma once

#include <QString>
#include <QStringView>

namespace tarsin {

// The five pre-sale documents, in this order.
enum class PreSaleDocType {
    Estimate,
    Proforma,
    DeliveryChallan,
    SaleOrder,
    PurchaseOrder,
};

enum class PreSaleDocStatus {
    Open,
    Converted,
    Closed,
};

// documents.doc_type, also the counter doc_type: "estimate", "proforma", "delivery_challan",
// "sale_order", "purchase_order".
QString preSaleDocTypeWire(PreSaleDocType type);
// The fixed number prefix: "EST", "PI", "DC", "SO", "PO".
QString preSaleDocTypePrefix(PreSaleDocType type);
// "Estimate", "Proforma Invoice", "Delivery Challan", "Sale Order", "Purchase Order".
QString preSaleDocTypeLabel(PreSaleDocType type);
// "PreSaleDocType." and the value name.
QString preSaleDocTypeText(PreSaleDocType type);
// A purchase order becomes a purchase bill, every other kind a sales invoice.
bool convertsIntoPurchase(PreSaleDocType type);

QString preSaleDocStatusWire(PreSaleDocStatus status);
QString preSaleDocStatusText(PreSaleDocStatus status);

// Exact, case-sensitive matches of the stored texts; anything else fails with
// InvalidArgumentError named "wire".
PreSaleDocType preSaleDocTypeFromWire(QStringView wire);
PreSaleDocStatus preSaleDocStatusFromWire(QStringView wire);

// For family providers keyed by the kind.
QString providerArgumentText(PreSaleDocType type);

} // namespace tarsin
