#pragma once

#include <QString>

#include <cstdint>

namespace tarsin {

// Rupees typed in an account dialog to paise: blanks and "," ignored, halves away from zero;
// anything that is not a finite number gives 0. Never fails, so it can run on every keystroke.
std::int64_t parseRupeesOrZero(const QString &text);

// Paise as rupees with exactly two decimals, no grouping and a hyphen when negative, as the
// amount boxes start and the statement files write them ("1500.00", "-25.00").
QString plainRupees(std::int64_t paise);

// Four letters, the digit 0, then six letters or digits (either case).
bool isValidIfsc(const QString &text);

} // namespace tarsin
