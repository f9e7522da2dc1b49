#pragma once

#include "database/tables/party_tables.h"
#include "money/advance_settlement_types.h"

#include <QCoro/QCoroTask>

#include <optional>

class QWidget;

namespace tarsin {

class ProviderContainer;

// Allocates the advance to the party's open invoices, oldest first as suggested. Gives true
// after a settlement, or nothing when the dialog was closed without settling.
QCoro::Task<std::optional<bool>> showSettleAdvanceDialog(QWidget *context,
                                                         ProviderContainer &container, Party party,
                                                         PartyAdvancePayment advance);

} // namespace tarsin
