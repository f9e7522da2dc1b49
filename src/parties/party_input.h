#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace tarsin {

// The twelve values the party editor saves; every one is written, so a null clears a column.
struct PartyInput
{
    QString name;
    QString type = QStringLiteral("customer");
    std::optional<QString> gstin;
    std::optional<QString> stateCode;
    std::optional<QString> phone;
    std::optional<QString> email;
    std::optional<QString> billingAddress;
    std::optional<QString> shippingAddress;
    std::int64_t openingBalancePaise = 0;
    QString balanceType = QStringLiteral("receivable");
    std::optional<QString> groupUuid;
    std::optional<std::int64_t> creditLimitPaise;
};

// One row of a parties CSV file, already validated by the import screen.
struct PartyImportRow
{
    QString name;
    QString type = QStringLiteral("customer");
    std::optional<QString> gstin;
    std::optional<QString> stateCode;
    std::optional<QString> phone;
    std::optional<QString> email;
    std::optional<QString> address;
    std::int64_t openingBalancePaise = 0;
    QString balanceType = QStringLiteral("receivable");
};

} // namespace tarsin
