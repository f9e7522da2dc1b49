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

// The one reader of figures typed into fields (amounts to paise, quantities to thousandths):
// blanks trimmed, grouping commas dropped ("1,200", "12,000.50", "1,00,000"), then a plain
// decimal number; nothing for empty or unreadable text ("12000O", "abc", "₹1,200"), so a
// figure the user cannot see as typed is never taken as 0. Signs are read; each field decides
// whether a negative figure means anything.
std::optional<std::int64_t> readAmountToPaise(const QString &text);
std::optional<std::int64_t> readQuantityToMilli(const QString &text);

// The same for fields that may be left blank: blank reads as 0.
std::optional<std::int64_t> readAmountOrBlank(const QString &text);
std::optional<std::int64_t> readQuantityOrBlank(const QString &text);

// The refusal of a figure the reader cannot read, naming its field:
// "Sale price “12000O” is not a number."
QString unreadableFigureMessage(const QString &field, const QString &text);

} // namespace tarsin
