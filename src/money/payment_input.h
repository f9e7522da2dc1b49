#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace tarsin {

// What a payment dialog hands over; the cheque fields are used only for method "cheque".
struct PaymentInput
{
    QString direction = QStringLiteral("in");
    std::int64_t amountPaise = 0;
    std::int64_t paymentDate = 0;
    QString method = QStringLiteral("cash");
    std::optional<QString> accountUuid;
    std::optional<QString> reference;
    std::optional<QString> notes;
    std::optional<QString> chequeNumber;
    std::optional<std::int64_t> chequeDate;
};

} // namespace tarsin
