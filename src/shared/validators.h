#pragma once

#include <QString>

#include <optional>

namespace tarsin {

// Checks that forms apply before storing a value; each tests the trimmed text.

// One "@", no white space, a dot after the "@" with text on both sides.
bool isValidEmail(const QString &text);

// Exactly ten ASCII digits: no "+91", blanks or dashes.
bool isValidMobile10(const QString &text);

// A handle of letters, digits, ".", "-" and "_", one "@", then a provider of letters only.
bool isValidUpiId(const QString &text);

// An HSN or SAC code as the GST returns take it: 4, 6 or 8 ASCII digits.
bool isValidHsnCode(const QString &text);

// Text a GST document number may hold (CGST Rule 46(b)): ASCII letters, digits, "/" and "-".
// Tests the text as given, blanks included; the empty text passes.
bool hasOnlyDocumentNumberCharacters(const QString &text);

// The trimmed text, or nothing when only blanks remain, so optional columns store NULL.
std::optional<QString> trimToNull(const QString &text);

} // namespace tarsin
