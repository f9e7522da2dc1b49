#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace tarsin {

// Paise as "₹" with Indian digit grouping and exactly two decimals; "-₹" for negatives.
QString formatMoney(std::int64_t paise);

// The money text of printed pages and labels: Indian digit grouping, no currency sign, the
// decimals with trailing zeros dropped (1,180.5 and 1,180, never 1,180.50); "-" for negatives.
QString formatPrintedMoney(std::int64_t paise);

// Thousandths of a unit as units with up to three decimals, no trailing zeros, no grouping.
QString formatQuantity(std::int64_t milli);

// Typed amount text to paise; text that is not a plain decimal number counts as 0.
std::int64_t parseAmountToPaise(const QString &text);

// Typed quantity text to thousandths; text that is not a plain decimal number counts as 0.
std::int64_t parseQuantityToMilli(const QString &text);

// The same readings, with nothing for text that is not a plain decimal number, so a caller can
// tell "0" from unreadable text.
std::optional<std::int64_t> readAmountToPaise(const QString &text);
std::optional<std::int64_t> readQuantityToMilli(const QString &text);

} // namespace tarsin
