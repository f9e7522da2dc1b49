#pragma once

#include "invoicing/bill_list.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <cstdint>
#include <optional>

class QWidget;

namespace tarsin {

class ProviderContainer;

enum class BillActionOutcome { Done, Declined, Gone, Failed };

// Deleting a bill from a list or its page: a bill dated in a closed year is refused at once,
// else the passcode guard, the question "Delete " + number + "?", then the store. A closed year,
// serials that left stock and a bill already gone are said in a snack bar; nothing else is shown on
// success (the live lists follow by themselves).
QCoro::Task<BillActionOutcome> deleteBillWithConfirm(QWidget *screen, ProviderContainer &container,
                                                     BillSide side, std::int64_t id, QString number,
                                                     std::int64_t billDate);

// Recording a payment against a bill: reads it fresh (a bill deleted meanwhile is said to be
// gone), opens the payment dialog ("in" for sales, "out" for purchases) and says how much is
// still due.
QCoro::Task<BillActionOutcome> recordBillPayment(QWidget *screen, ProviderContainer &container,
                                                 BillSide side, std::int64_t id);

// "This invoice no longer exists." / "This purchase bill no longer exists."
QString billGoneText(BillSide side);

} // namespace tarsin
