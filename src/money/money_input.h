#pragma once

#include <QString>

#include <cstdint>

namespace tarsin {

// Rupees typed in an account dialog to paise: blanks and "," ignored, halves away from zero;
// anything that is not a finite number gives 0. Never fails, so it can run on every keystroke.
std::int64_t parseRupeesOrZero(const QString &text);

// Four letters, the digit 0, then six letters or digits (either case).
bool isValidIfsc(const QString &text);

} // namespace tarsin
