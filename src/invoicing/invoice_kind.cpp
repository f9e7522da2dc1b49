/*
 * Maps bill kinds to their stored type text and back through one shared table, so both directions
 * agree, and gives the sign of a kind's amounts.
 */
#include "invoicing/invoice_kind.h"

#include <array>
#include <utility>

namespace tarsin {

namespace {
constexpr std::array<std::pair<InvoiceKind, const char16_t *>, 4> kTypeTexts = {{
    {InvoiceKind::Sale, u"sales"},
    {InvoiceKind::SalesReturn, u"sales_return"},
    {InvoiceKind::Purchase, u"purchase"},
    {InvoiceKind::PurchaseReturn, u"purchase_return"},
}};
} // namespace

QString invoiceTypeText(InvoiceKind kind)
{
    for (const auto &[value, text] : kTypeTexts) {
        if (value == kind)
            return QString::fromUtf16(text);
    }
    // A value with no table row gives a null string.
    return {};
}

// The match is exact and case-sensitive, so "Sales" or an empty text gives nullopt.
std::optional<InvoiceKind> invoiceKindFromType(const QString &invoiceType)
{
    for (const auto &[value, text] : kTypeTexts) {
        if (invoiceType == QStringView(text))
            return value;
    }
    return std::nullopt;
}

int invoiceKindSign(InvoiceKind kind)
{
    return kind == InvoiceKind::SalesReturn || kind == InvoiceKind::PurchaseReturn ? -1 : 1;
}

} // namespace tarsin
