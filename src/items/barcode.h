#pragma once

#include <QString>

#include <functional>
#include <optional>

namespace tarsin {

// The check digit (0-9) of a 12-digit EAN-13 body, by the GS1 rule. Fails with
// InvalidArgumentError ("body") unless the body is exactly 12 ASCII digits.
int ean13CheckDigit(const QString &body);

// An in-store EAN-13 code: "20", ten secure random digits and the check digit. Tries at most
// 50 codes and fails with InvalidStateError when `isTaken` refuses all of them.
QString generateUniqueBarcode(const std::function<bool(const QString &)> &isTaken);

// A typed or scanned code without the trailing carriage returns and line feeds a scanner
// sends, then trimmed; nothing when nothing is left.
std::optional<QString> trimTrailingNewlines(const std::optional<QString> &text);

} // namespace tarsin
