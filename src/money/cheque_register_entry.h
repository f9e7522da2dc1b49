#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace tarsin {

// One cheque of the register; a cheque without a status reads as "open".
struct ChequeRegisterEntry
{
    std::int64_t paymentId = 0;
    std::optional<QString> chequeNumber;
    std::int64_t chequeDate = 0; // the payment date when the cheque has none
    std::int64_t amount = 0;
    QString status;
    std::optional<QString> partyName;
    std::optional<QString> invoiceNumber;
    std::optional<QString> depositAccountUuid; // the account it was recorded on, when not cleared
    std::optional<QString> depositAccountName; // that account's name while it is live

    bool operator==(const ChequeRegisterEntry &) const = default;
};

} // namespace tarsin
