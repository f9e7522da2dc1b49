#pragma once

#include <QString>

#include <optional>

namespace tarsin {

// The four kinds of bill; returns (credit and debit notes) carry negated amounts.
enum class InvoiceKind {
    Sale,
    SalesReturn,
    Purchase,
    PurchaseReturn,
};

// The invoices.invoice_type text: "sales", "sales_return", "purchase", "purchase_return".
QString invoiceTypeText(InvoiceKind kind);
std::optional<InvoiceKind> invoiceKindFromType(const QString &invoiceType);

// -1 for credit and debit notes, +1 otherwise.
int invoiceKindSign(InvoiceKind kind);

} // namespace tarsin
