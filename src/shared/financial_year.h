#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace tarsin {

// Financial years run from 1 April 00:00 IST and are named "YYYY-YY" by their start year.

// Start year of the financial year that holds the instant.
int fyStartYearForMillis(std::int64_t utcMillis);

QString fyLabelForMillis(std::int64_t utcMillis);
QString fyLabelForStartYear(int startYear);

// The start year of an exact "YYYY-YY" label whose second part follows the first, else nothing.
std::optional<int> tryParseFyLabel(const QString &label);
bool isValidFyLabel(const QString &label);

// These fail with InvalidArgumentError ("label", "not a valid FY label (YYYY-YY)").
int parseFyLabel(const QString &label);
QString nextFyLabel(const QString &label);
// Inclusive start (1 April of the start year) and exclusive end (1 April of the next year).
std::int64_t fyStartMillis(const QString &label);
std::int64_t fyEndMillis(const QString &label);

} // namespace tarsin
