#pragma once

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace tarsin {

class Connection;

struct FyPartyBalance
{
    QString uuid;
    QString name;
    std::int64_t closingPaise = 0; // positive: the party owes the shop

    bool operator==(const FyPartyBalance &) const = default;
};

struct FyAccountBalance
{
    QString uuid;
    QString name;
    QString kind;
    std::int64_t closingPaise = 0;

    bool operator==(const FyAccountBalance &) const = default;
};

struct FyStockValuation
{
    std::optional<std::int64_t> valuePaise; // none when no item in stock had a purchase price
    std::int64_t unpricedItemCount = 0;
    std::int64_t itemCount = 0;

    bool operator==(const FyStockValuation &) const = default;
};

using ClosingStockTotals = FyStockValuation;

// Where the books stood when a financial year ended, stored with its closure.
struct FyClosingSnapshot
{
    std::int64_t v = 1;
    std::int64_t computedAtMs = 0;
    std::int64_t asOfExclusiveMs = 0;
    std::vector<FyPartyBalance> parties;
    std::vector<FyAccountBalance> accounts;
    FyStockValuation stock;

    bool operator==(const FyClosingSnapshot &) const = default;

    // Compact JSON, keys in a fixed order.
    QString toJson() const;
    // Tolerant of missing members; none for text that is not a JSON object or whose members
    // have the wrong types.
    static std::optional<FyClosingSnapshot> fromJson(const QString &text);
};

// The snapshot as of the end of the year; runs on the worker, inside the caller's transaction
// when it has one.
FyClosingSnapshot computeClosingSnapshot(Connection &connection, const QString &fyLabel,
                                         std::int64_t computedAt);

// The stock on hand before asOf, valued at each item's purchase price.
ClosingStockTotals valueClosingStock(Connection &connection, std::int64_t asOf);

// The statements valueClosingStock and earliestActivityMillis run, for the tests that pin
// their plans.
const QString &closingStockSql();
const QString &earliestActivitySql();

// The date of the earliest live dated record, or none.
std::optional<std::int64_t> earliestActivityMillis(Connection &connection);

// The year of the earliest record, else of the company profile's creation, else none.
std::optional<QString> earliestActivityFyLabel(Connection &connection);

} // namespace tarsin
