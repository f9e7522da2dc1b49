#pragma once

#include "database/tables/invoice_tables.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

class QWidget;

namespace tarsin {

class ProviderContainer;

// Records one payment against the invoice in the given direction ("in" for sales, "out" for
// purchases). Gives the invoice as refreshed after the payment, or nothing when the dialog
// was closed without recording.
QCoro::Task<std::optional<Invoice>>
showInvoicePaymentDialog(QWidget *context, ProviderContainer &container, Invoice invoice,
                         QString direction = QStringLiteral("in"));

} // namespace tarsin
