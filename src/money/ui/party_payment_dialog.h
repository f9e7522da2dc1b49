#pragma once

#include "database/tables/money_tables.h"
#include "database/tables/party_tables.h"

#include <QCoro/QCoroTask>

#include <optional>

class QWidget;

namespace tarsin {

class ProviderContainer;

// Records an advance received from or paid to the party, "Paid out" first for a vendor.
// Gives the recorded payment, or nothing when the dialog was closed without recording.
QCoro::Task<std::optional<Payment>>
showPartyPaymentDialog(QWidget *context, ProviderContainer &container, Party party);

} // namespace tarsin
