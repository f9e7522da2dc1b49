/*
 * Translates pre-sale document kinds and statuses to and from their fixed texts. Two constant
 * tables hold the texts: the kind functions find their row through textsOf, the status functions
 * scan their own table. The FromWire functions scan the same tables the other way, so a text
 * written for a listed value reads back as that value. Nothing here keeps state.
 */
#include "invoicing/pre_sale_doc_type.h"

#include "shared/invalid_argument_error.h"

#include <array>

namespace tarsin {

namespace {

struct TypeTexts
{
    PreSaleDocType type;
    const char16_t *wire;
    const char16_t *prefix;
    const char16_t *label;
    // Camel-case value name that preSaleDocTypeText joins on; it differs from wire in three rows,
    // as in deliveryChallan against delivery_challan.
    const char16_t *name;
};

const std::array<TypeTexts, 5> kTypes = {{
    {PreSaleDocType::Estimate, u"estimate", u"EST", u"Estimate", u"estimate"},
    {PreSaleDocType::Proforma, u"proforma", u"PI", u"Proforma Invoice", u"proforma"},
    {PreSaleDocType::DeliveryChallan, u"delivery_challan", u"DC", u"Delivery Challan",
     u"deliveryChallan"},
    {PreSaleDocType::SaleOrder, u"sale_order", u"SO", u"Sale Order", u"saleOrder"},
    {PreSaleDocType::PurchaseOrder, u"purchase_order", u"PO", u"Purchase Order", u"purchaseOrder"},
}};

struct StatusTexts
{
    PreSaleDocStatus status;
    const char16_t *wire;
};

const std::array<StatusTexts, 3> kStatusesPreSaleDocType = {{
    {PreSaleDocStatus::Open, u"open"},
    {PreSaleDocStatus::Converted, u"converted"},
    {PreSaleDocStatus::Closed, u"closed"},
}};

// Falls back to the first row, Estimate, when no row matches, so a new kind needs its own row in
// kTypes or it would be written as an estimate. The returned reference points into the constant
// table and stays valid.
const TypeTexts &textsOf(PreSaleDocType type)
{
    for (const TypeTexts &texts : kTypes) {
        if (texts.type == type)
            return texts;
    }
    return kTypes.front();
}

} // namespace

QString preSaleDocTypeWire(PreSaleDocType type)
{
    return QString::fromUtf16(textsOf(type).wire);
}

QString preSaleDocTypePrefix(PreSaleDocType type)
{
    return QString::fromUtf16(textsOf(type).prefix);
}

QString preSaleDocTypeLabel(PreSaleDocType type)
{
    return QString::fromUtf16(textsOf(type).label);
}

QString preSaleDocTypeText(PreSaleDocType type)
{
    return QStringLiteral("PreSaleDocType.") + QString::fromUtf16(textsOf(type).name);
}

bool convertsIntoPurchase(PreSaleDocType type)
{
    return type == PreSaleDocType::PurchaseOrder;
}

QString preSaleDocStatusWire(PreSaleDocStatus status)
{
    for (const StatusTexts &texts : kStatusesPreSaleDocType) {
        if (texts.status == status)
            return QString::fromUtf16(texts.wire);
    }
    // A status without a row gives an empty text, unlike a kind, which falls back to Estimate.
    return {};
}

QString preSaleDocStatusText(PreSaleDocStatus status)
{
    return QStringLiteral("PreSaleDocStatus.") + preSaleDocStatusWire(status);
}

PreSaleDocType preSaleDocTypeFromWire(QStringView wire)
{
    for (const TypeTexts &texts : kTypes) {
        if (wire == QStringView(texts.wire))
            return texts.type;
    }
    throw InvalidArgumentError(QStringLiteral("wire"), wire.toString(),
                               QStringLiteral("not a known pre-sale doc_type"));
}

PreSaleDocStatus preSaleDocStatusFromWire(QStringView wire)
{
    for (const StatusTexts &texts : kStatusesPreSaleDocType) {
        if (wire == QStringView(texts.wire))
            return texts.status;
    }
    throw InvalidArgumentError(QStringLiteral("wire"), wire.toString(),
                               QStringLiteral("not a known document status"));
}

QString providerArgumentText(PreSaleDocType type)
{
    return preSaleDocTypeWire(type);
}

} // namespace tarsin
