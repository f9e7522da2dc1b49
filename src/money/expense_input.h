#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace tarsin {

// What the expense editor saves; texts arrive trimmed (blank as none), the GSTIN validated.
struct ExpenseInput
{
    std::int64_t amountPaise = 0;
    std::optional<QString> billNumber;
    std::int64_t categoryId = 0;
    std::int64_t expenseDate = 0;
    std::optional<std::int64_t> gstRateBps;
    bool itcClaimed = false;
    std::optional<QString> notes;
    QString paymentMethod = QStringLiteral("cash");
    std::optional<QString> vendorGstin;
};

// The GST contained in a GST-inclusive amount at the rate, rounded to the nearest paisa with
// halves up; 0 unless both are positive.
std::int64_t gstIncludedPaise(std::int64_t amountPaise, std::int64_t rateBps);

} // namespace tarsin
